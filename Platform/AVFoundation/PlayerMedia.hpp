#pragma once
// The opened media of a player item, shared by the item's loader and the player's decoding thread.
// Internal to Platform/AVFoundation.

#include <atomic>
#include <string>

#include "AVFoundation/FFmpegSupport.hpp"

struct PlayerMedia {
    avf::InputFormatPtr format;
    int videoStream = -1;
    int audioStream = -1;
    // Media time 0 in seconds of the streams' timestamps (the container's start time).
    double startOffset = 0;
    double duration = 0;
    // How the stored picture is turned upright, and the upright size.
    CGAffineTransform transform = CGAffineTransformIdentity;
    int uprightWidth = 0;
    int uprightHeight = 0;

    // Loading cancelled: every blocking read gives up.
    std::atomic<bool> cancelled{false};
    // The decoding thread is stopping: its current read gives up.
    std::atomic<bool> stopReading{false};
    // Whether a decoder has read from the file since it was opened (a fresh file needs no seek to 0).
    bool readSinceOpen = false;
    // A read was interrupted: the input's state is unknown and it is opened afresh before more reads.
    bool needsReopen = false;
    std::string url;

    // Opens url into format (closing what was open); 0 or an AVERROR.
    int open();

    static int interruptCallback(void* opaque) {
        auto* media = static_cast<PlayerMedia*>(opaque);
        return media->cancelled.load() || media->stopReading.load() ? 1 : 0;
    }
};
