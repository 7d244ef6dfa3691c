#pragma once
// One template of the template list: its names, the addresses of its package, cover and preview, its
// id (the name of its unpacked folder) and the use-count text drawn when it is parsed.

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class TemDesModel;
using TemDesModelPtr = std::shared_ptr<TemDesModel>;

class TemDesModel {
public:
    // Each field is the text form of its key's value ("(null)" for a missing key, "<null>" for null,
    // a number's digits); useNumStr is "使用次数:%d万次" with 10 to 18.
    static TemDesModelPtr initWithSRC(const nlohmann::json& src);

    // The templates of a list answer, in answer order: "data"."list" when "data" is an object; only
    // the templates that can be installed safely (isListable) are kept.
    static std::vector<TemDesModelPtr> modelsFromAnswer(const nlohmann::json& answer);
    // The package address is an http(s) address and the id a plain name of TempleDes.
    bool isListable() const;
    // 1 to 64 letters, digits, "-", "_" or ".", not starting with ".", and not the name of the composed
    // movie kept in the same folder.
    static bool isPlainTemplateId(const std::string& videoId);
    static bool isWebAddress(const std::string& url);

    std::string videoName;
    std::string videoType;
    std::string videoSrc;
    std::string videoImg;
    std::string videoId;
    std::string videoPreviewUrl;
    std::string useNumStr;

    // The use-count text with a count of 10 to 18 (thousands of uses, in the tens of thousands unit).
    static std::string randomUseNumStr();
};
