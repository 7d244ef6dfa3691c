#pragma once
// Writes a short MP4 clip with the FFmpeg libraries: H.264 video of drawn frames and, when a sound
// source is given, an AAC track, with the index at the front so players can start while it loads.

#include <functional>
#include <string>

#include "Graphics/CGImage.hpp"

class ClipEncoder {
public:
    struct Settings {
        int width = 360;
        int height = 640;
        int fps = 24;
        int frameCount = 48;
        int sampleRate = 44100;
        int crf = 28;
    };
    // Paints frame index (0-based) over the whole canvas, which has settings' size and is reused.
    using FrameSource = std::function<void(int index, CGImage& canvas)>;
    // One mono sample in [-1, 1] at a sample index.
    using SoundSource = std::function<float(long sample, int sampleRate)>;

    // Writes under a temporary name and renames it into place. sound may be empty for a silent clip
    // (no audio track).
    static bool write(const std::string& path, const Settings& settings, const FrameSource& frames,
                      const SoundSource& sound, std::string* error = nullptr);
};
