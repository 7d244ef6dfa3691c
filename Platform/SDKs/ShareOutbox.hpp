#pragma once
// Where the share SDK stand-ins deliver: each share that goes out is written to <home>/Outbox as the
// image bytes and a JSON description, and kept in memory for tests. It also reads the scenario's
// answers for the share apps: which are installed ("apps") and whether a send succeeds ("share").

#include <optional>
#include <string>
#include <vector>

struct ShareRecord {
    std::string target;        // "wechat", "qq" or "qzone"
    std::optional<int> scene;  // WeChat only: 0 chat, 1 timeline
    std::string title;
    std::string description;
    std::string text;  // a WeChat text message
    std::size_t thumbnailSize = 0;
    std::size_t imageSize = 0;
    std::size_t imageCount = 0;  // QQ's list of images
    std::string imagePath;       // empty when no image went out
    std::string descriptionPath;
    double time = 0;  // seconds since 1970 on the main run loop's clock
};

class ShareOutbox {
public:
    // Writes the image (when not empty) and then its description, each atomically. False, with
    // nothing left behind, when the outbox cannot be written.
    static bool record(ShareRecord record, const std::string& imageData);

    // Tests: the shares recorded since the last clear, in order.
    static std::vector<ShareRecord> recorded();
    static void clear();
    static std::string outboxPath();

    // The scenario's "apps" section, in the form the application's URL check reads:
    // {"apps": {"weixin": true, "mqq": false}} or {"apps": {"schemes": ["weixin"]}}. Absent: not installed.
    static bool isAppInstalled(const std::string& scheme);
    // The scenario's "share" section: {"share": {"wechat": "success" | "failed", "qq": …, "qzone": …}};
    // "qzone" falls back to "qq"; a send succeeds when its target is absent or "success", and any
    // other answer (a misspelling too) fails it.
    static bool sendSucceeds(const std::string& target);
};
