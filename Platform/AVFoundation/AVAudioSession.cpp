/*
 * Keeps one category string and one active flag for the whole process. Every read and write of
 * either goes through the same mutex, so callers on different threads see whole values, and
 * nothing here starts or stops any sound.
 */
#include "AVFoundation/AVAudioSession.hpp"

#include <array>
#include <string_view>

AVAudioSession& AVAudioSession::sharedInstance() {
    static auto* session = new AVAudioSession();  // never destroyed: players may ask during exit
    return *session;
}

bool AVAudioSession::setCategory(const std::string& category, std::optional<NSError>* error) {
    static constexpr std::array<std::string_view, 5> known{
        AVAudioSessionCategoryAmbient, AVAudioSessionCategorySoloAmbient, AVAudioSessionCategoryPlayback,
        AVAudioSessionCategoryRecord, AVAudioSessionCategoryPlayAndRecord};
    // The match is on the full text. An unlisted name falls out of the loop without touching the
    // stored category.
    for (auto name : known) {
        if (name != category) continue;
        std::lock_guard lock(mutex_);
        category_ = category;
        return true;
    }
    if (error) *error = NSError("NSOSStatusErrorDomain", -50, "unknown audio session category " + category);
    return false;
}

bool AVAudioSession::setActive(bool active, std::optional<NSError>* error) {
    std::lock_guard lock(mutex_);
    active_ = active;
    return true;
}

// Returns a copy made under the lock, so a later setCategory cannot change the string a caller
// holds.
std::string AVAudioSession::category() const {
    std::lock_guard lock(mutex_);
    return category_;
}

bool AVAudioSession::isActive() const {
    std::lock_guard lock(mutex_);
    return active_;
}

void AVAudioSession::reset() {
    std::lock_guard lock(mutex_);
    category_ = AVAudioSessionCategorySoloAmbient;
    active_ = false;
}
