/*
 * Turns the server's list answer into template models and drops the entries that fail the address
 * or id check. An answer of an unexpected shape gives an empty list, not an error.
 */
#include "Creation/TemDesModel.hpp"

#include <random>

#include "Common/FileToolMgr.hpp"
#include "Foundation/JSONText.hpp"
#include "Foundation/NSStringUtils.hpp"

TemDesModelPtr TemDesModel::initWithSRC(const nlohmann::json& src) {
    auto model = std::make_shared<TemDesModel>();
    model->videoName = jsonTextForKey(src, "nameCn");
    model->videoType = jsonTextForKey(src, "nameEn");
    model->videoSrc = jsonTextForKey(src, "url");
    model->videoImg = jsonTextForKey(src, "logUrl");
    model->videoId = jsonTextForKey(src, "param1");
    model->videoPreviewUrl = jsonTextForKey(src, "param2");
    model->useNumStr = randomUseNumStr();
    return model;
}

std::vector<TemDesModelPtr> TemDesModel::modelsFromAnswer(const nlohmann::json& answer) {
    std::vector<TemDesModelPtr> models;
    if (!answer.is_object()) return models;
    const auto data = answer.find("data");
    if (data == answer.end() || !data->is_object()) return models;
    const auto list = data->find("list");
    if (list == data->end() || !list->is_array()) return models;
    for (const auto& item : *list) {
        auto model = initWithSRC(item);
        // A missing address arrives as the text "(null)", which has no web scheme, so such an
        // entry is dropped here.
        if (model->isListable()) models.push_back(std::move(model));
    }
    return models;
}

bool TemDesModel::isListable() const {
    return isWebAddress(videoSrc) && isPlainTemplateId(videoId);
}

bool TemDesModel::isPlainTemplateId(const std::string& videoId) {
    // The id names the template's folder beside the composed movie in the same folder.
    if (videoId.size() > 64 || !isPlainFileName(videoId, {FileToolMgr::kTempleDesExportFileName})) return false;
    // Works on bytes, so each byte of a non-ASCII letter falls outside the ranges and the id is
    // refused. An empty id or a leading dot would pass this loop; those cases rest on the
    // isPlainFileName call above.
    for (const unsigned char c : videoId) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

bool TemDesModel::isWebAddress(const std::string& url) {
    auto startsWith = [&](const char* scheme) {
        const std::string s = scheme;
        if (url.size() <= s.size()) return false;
        for (std::size_t i = 0; i < s.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != s[i]) return false;
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

std::string TemDesModel::randomUseNumStr() {
    static thread_local std::mt19937 generator{std::random_device{}()};
    // The remainder runs from 0 to 8, so the count runs from 10 to 18. One generator per thread
    // avoids the need for a lock.
    const int count = static_cast<int>(generator() % 9) + 10;
    return "使用次数:" + std::to_string(count) + "万次";
}
