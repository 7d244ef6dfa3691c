#pragma once
// Hands incoming URLs from another process to the running application: `wallpaper --open-url URL`
// drops the URL as a file into the installation's "IncomingURLs" folder, and the running application
// polls that folder on its run loop and delivers each URL, oldest first — an http(s) address as a
// universal link (a web-browsing user activity), anything else as an opened URL.

#include <memory>
#include <optional>
#include <string>

#include "Foundation/NSTimer.hpp"

class IncomingURLInbox {
public:
    static constexpr double kPollInterval = 0.5;
    static constexpr std::size_t kMaxURLLength = 4096;

    // The folder under the installation set up now.
    static std::string folder();
    // Writes one URL for the running application (atomically, under a unique name). False with a reason
    // for an empty, over-long or multi-line URL or a write failure.
    static bool drop(const std::string& url, std::string* error = nullptr);
    // Delivers every dropped URL now, oldest first, removing each file; answers how many.
    static int deliverPending();
    // Polls on the main run loop while the returned timer lives.
    static NSTimerPtr startPolling();
    static bool isUniversalLink(const std::string& url);
};
