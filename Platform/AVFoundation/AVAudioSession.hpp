#pragma once
// The process's audio session: its category and whether it is active. Players sound whatever the
// category; the session only keeps what the application asked for.

#include <mutex>
#include <optional>
#include <string>

#include "Foundation/NSError.hpp"

inline constexpr const char* AVAudioSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";
inline constexpr const char* AVAudioSessionCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
inline constexpr const char* AVAudioSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";
inline constexpr const char* AVAudioSessionCategoryRecord = "AVAudioSessionCategoryRecord";
inline constexpr const char* AVAudioSessionCategoryPlayAndRecord = "AVAudioSessionCategoryPlayAndRecord";

class AVAudioSession {
public:
    static AVAudioSession& sharedInstance();

    // False (with error set) for a category the platform does not know; the category stays.
    bool setCategory(const std::string& category, std::optional<NSError>* error = nullptr);
    bool setActive(bool active, std::optional<NSError>* error = nullptr);
    std::string category() const;
    bool isActive() const;

    // Back to a new process's state: solo ambient, inactive (tests).
    void reset();

private:
    AVAudioSession() = default;
    mutable std::mutex mutex_;
    std::string category_ = AVAudioSessionCategorySoloAmbient;
    bool active_ = false;
};
