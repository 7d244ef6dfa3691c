/*
 * Passes URLs between processes through files, one URL per file. drop checks the text and writes
 * it under a name that sorts by time; deliverPending, run by the timer from startPolling, reads
 * the folder in name order and hands each URL to the application. The folder is the only link
 * between the two sides, so the name format and the length limit must stay the same for both.
 */
#include "Common/IncomingURLInbox.hpp"

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

#include "Foundation/AppContainer.hpp"
#include "Foundation/NSFileManager.hpp"
#include "UIKit/UIApplication.hpp"

std::string IncomingURLInbox::folder() {
    return AppContainer::home() + "/IncomingURLs";
}

bool IncomingURLInbox::isUniversalLink(const std::string& url) {
    // Searching backwards from position 0 can match only at the very start, so an address inside a
    // longer text does not count.
    return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
}

bool IncomingURLInbox::drop(const std::string& url, std::string* error) {
    auto fail = [error](const std::string& reason) {
        if (error) *error = reason;
        return false;
    };
    if (url.empty()) return fail("the URL is empty");
    if (url.size() > kMaxURLLength) return fail("the URL is longer than 4096 bytes");
    if (url.find_first_of("\r\n", 0) != std::string::npos || url.find('\0') != std::string::npos)
        return fail("the URL holds a line break");
    auto& files = NSFileManager::defaultManager();
    if (!files.createDirectoryAtPath(folder(), true)) return fail("cannot create " + folder());
    // The time is zero-padded to 20 digits, so sorting names as text also sorts them by time.
    // Process id and counter keep names apart when two drops share the same nanosecond.
    static std::atomic<unsigned> sequence{0};
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    char name[96];
    std::snprintf(name, sizeof name, "%020lld-%d-%u.url", static_cast<long long>(nanos),
                  static_cast<int>(getpid()), sequence++);
    NSError writeError;
    // The atomic write keeps the polling side from picking up a half-written URL.
    if (!writeFileAtomically(folder() + "/" + name, url, &writeError))
        return fail("cannot write the URL: " + writeError.localizedDescription);
    return true;
}

int IncomingURLInbox::deliverPending() {
    auto& files = NSFileManager::defaultManager();
    std::vector<std::string> names = files.contentsOfDirectoryAtPath(folder());
    std::sort(names.begin(), names.end());
    int delivered = 0;
    for (const auto& name : names) {
        // Other files are passed over and stay in the folder.
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".url") != 0) continue;
        const std::string path = folder() + "/" + name;
        auto contents = files.contentsAtPath(path);
        // Removed before the checks and the delivery: an unusable file is not met again at each
        // poll, and a handler that gets back here finds the URL already gone.
        files.removeItemAtPath(path);
        if (!contents || contents->empty() || contents->size() > kMaxURLLength) continue;
        auto& application = UIApplication::sharedApplication();
        if (isUniversalLink(*contents)) {
            NSUserActivity activity;
            activity.activityType = NSUserActivityTypeBrowsingWeb;
            activity.webpageURL = *contents;
            application.deliverUserActivity(activity);
        } else {
            application.deliverOpenURL(*contents, {});
        }
        ++delivered;
    }
    return delivered;
}

NSTimerPtr IncomingURLInbox::startPolling() {
    return NSTimer::scheduledTimer(kPollInterval, true, [](NSTimer&) { deliverPending(); });
}
