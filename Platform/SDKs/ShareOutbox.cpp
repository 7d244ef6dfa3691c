/*
 * Turns a share into files and a list entry: the record gets its time and size, the image is
 * written, then the JSON that names it, and only after that does the record join the list under
 * the mutex. A failed step logs a line and returns false, so the list holds just shares that
 * reached the disk. The two scenario questions stand apart from this path; record() does not ask
 * them, so a sender has to do so first, as WXApi does.
 */
#include "SDKs/ShareOutbox.hpp"

#include <cmath>
#include <mutex>

#include "Foundation/AppContainer.hpp"
#include "Foundation/NSFileManager.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Foundation/NSUUID.hpp"
#include "Foundation/RunLoop.hpp"
#include "Foundation/Scenario.hpp"
#include "Foundation/SystemLog.hpp"

namespace {

// Guards gRecords alone. Files are written outside the lock, so two simultaneous shares may be
// listed in another order than their times.
std::mutex gMutex;
std::vector<ShareRecord> gRecords;

// The extension the bytes deserve; the outbox never trusts a name from outside.
std::string extensionFor(const std::string& bytes) {
    // rfind from position 0 can match only at the start, which makes this a prefix test; bytes
    // shorter than the signature fall through to "dat".
    if (bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0) return "png";
    if (bytes.rfind("\xff\xd8\xff", 0) == 0) return "jpg";
    return "dat";
}

// "<target>-<milliseconds since 1970>-<8 hex digits>": only letters, digits and dashes, unique even
// for two shares at the same instant of the manual clock.
std::string generatedName(const std::string& target, double time) {
    // A "qq" share at 1.5 seconds becomes "qq-1500-" plus the first eight characters of the UUID.
    const std::string uuid = lowercaseString(NSUUID::UUIDString());
    return target + "-" + std::to_string(static_cast<long long>(std::llround(time * 1000))) + "-" +
           uuid.substr(0, 8);
}

nlohmann::json describe(const ShareRecord& record, const std::string& imageFile) {
    nlohmann::json line = {
        {"target", record.target},           {"title", record.title},
        {"description", record.description}, {"thumbnailSize", record.thumbnailSize},
        {"imageSize", record.imageSize},     {"time", record.time},
    };
    // Scene 0 is a real value, so the test is whether a scene was set, not whether it is non-zero.
    if (record.scene) line["scene"] = *record.scene;
    if (!record.text.empty()) line["text"] = record.text;
    if (record.target != "wechat") line["imageCount"] = record.imageCount;
    line["imageFile"] = imageFile.empty() ? nlohmann::json(nullptr) : nlohmann::json(imageFile);
    return line;
}

}  // namespace

std::string ShareOutbox::outboxPath() {
    return stringByAppendingPathComponent(AppContainer::home(), "Outbox");
}

bool ShareOutbox::record(ShareRecord record, const std::string& imageData) {
    // Overwrites whatever time the caller set, and must come before generatedName, which builds
    // the file name from it.
    record.time = RunLoop::main().now();
    record.imageSize = imageData.size();
    const std::string folder = outboxPath();
    NSError error;
    if (!NSFileManager::defaultManager().createDirectoryAtPath(folder, true, &error)) {
        SystemLog::write("ShareOutbox: cannot create the outbox: " + error.localizedDescription);
        return false;
    }
    const std::string name = generatedName(record.target, record.time);
    std::string imageFile;
    if (!imageData.empty()) {
        imageFile = name + "." + extensionFor(imageData);
        record.imagePath = stringByAppendingPathComponent(folder, imageFile);
        // The image goes first so that a description, once present, never names an image still to
        // be written.
        if (!writeFileAtomically(record.imagePath, imageData, &error)) {
            SystemLog::write("ShareOutbox: cannot write " + imageFile + ": " + error.localizedDescription);
            return false;
        }
    }
    record.descriptionPath = stringByAppendingPathComponent(folder, name + ".json");
    // Titles come from the caller; invalid UTF-8 must not make the description unreadable.
    const std::string text =
        describe(record, imageFile).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    if (!writeFileAtomically(record.descriptionPath, text, &error)) {
        SystemLog::write("ShareOutbox: cannot write " + name + ".json: " + error.localizedDescription);
        if (!record.imagePath.empty()) NSFileManager::defaultManager().removeItemAtPath(record.imagePath);
        return false;
    }
    std::lock_guard lock(gMutex);
    gRecords.push_back(std::move(record));
    return true;
}

std::vector<ShareRecord> ShareOutbox::recorded() {
    std::lock_guard lock(gMutex);
    return gRecords;
}

// Empties the list in memory; the files in the outbox stay.
void ShareOutbox::clear() {
    std::lock_guard lock(gMutex);
    gRecords.clear();
}

bool ShareOutbox::isAppInstalled(const std::string& scheme) {
    const std::string wanted = lowercaseString(scheme);
    // Kept in a local because items() refers to the JSON it was called on, which has to outlive
    // the loop.
    const nlohmann::json apps = Scenario::section("apps");
    for (const auto& [key, value] : apps.items())
        if (lowercaseString(key) == wanted && value.is_boolean()) return value.get<bool>();
    // Reached only when no boolean key matched, so an explicit answer wins: {"weixin": false,
    // "schemes": ["weixin"]} reports false.
    if (auto it = apps.find("schemes"); it != apps.end() && it->is_array())
        for (const auto& listed : *it)
            if (listed.is_string() && lowercaseString(listed.get<std::string>()) == wanted) return true;
    return false;
}

bool ShareOutbox::sendSucceeds(const std::string& target) {
    const nlohmann::json share = Scenario::section("share");
    auto it = share.find(target);
    // The fallback needs the "qzone" key to be missing; with "qzone": "failed" and "qq": "success"
    // a qzone send still fails.
    if (it == share.end() && target == "qzone") it = share.find("qq");
    if (it == share.end()) return true;
    return it->is_string() && lowercaseString(it->get<std::string>()) == "success";
}
