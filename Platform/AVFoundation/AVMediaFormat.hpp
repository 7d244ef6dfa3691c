#pragma once
// Media types, file types, export presets and the output settings of readers and writers, with the
// platform's names. Settings are one plain struct; a reader or writer given no settings passes samples
// through unchanged.

#include <cstdint>
#include <string>

inline const std::string AVMediaTypeVideo = "vide";
inline const std::string AVMediaTypeAudio = "soun";
inline const std::string AVMediaTypeMetadata = "meta";
inline const std::string AVMediaTypeText = "text";

using AVFileType = std::string;
inline const AVFileType AVFileTypeQuickTimeMovie = "com.apple.quicktime-movie";
inline const AVFileType AVFileTypeMPEG4 = "public.mpeg-4";
inline const AVFileType AVFileTypeAppleM4A = "com.apple.m4a-audio";

// Export presets. Video presets encode H.264 (libx264) and AAC with the settings of AVEncoderSettings;
// the sized ones fit the picture inside their box (either orientation), never enlarging it.
inline const std::string AVAssetExportPresetLowQuality = "AVAssetExportPresetLowQuality";
inline const std::string AVAssetExportPresetMediumQuality = "AVAssetExportPresetMediumQuality";
inline const std::string AVAssetExportPresetHighestQuality = "AVAssetExportPresetHighestQuality";
inline const std::string AVAssetExportPreset640x480 = "AVAssetExportPreset640x480";
inline const std::string AVAssetExportPreset960x540 = "AVAssetExportPreset960x540";
inline const std::string AVAssetExportPreset1280x720 = "AVAssetExportPreset1280x720";
inline const std::string AVAssetExportPreset1920x1080 = "AVAssetExportPreset1920x1080";
inline const std::string AVAssetExportPresetAppleM4A = "AVAssetExportPresetAppleM4A";
inline const std::string AVAssetExportPresetPassthrough = "AVAssetExportPresetPassthrough";

using OSType = std::uint32_t;
using AudioFormatID = std::uint32_t;
constexpr OSType kCVPixelFormatType_32ARGB = 0x00000020;
constexpr OSType kCVPixelFormatType_32BGRA = 0x42475241;     // 'BGRA'
// Bi-planar 4:2:0, video range: a luma plane, then one plane of interleaved Cb, Cr at half size.
constexpr OSType kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange = 0x34323076;  // '420v'
constexpr AudioFormatID kAudioFormatLinearPCM = 0x6C70636D;  // 'lpcm'
constexpr AudioFormatID kAudioFormatMPEG4AAC = 0x61616320;   // 'aac '

inline const std::string AVVideoCodecTypeH264 = "avc1";
inline const std::string& AVVideoCodecH264 = AVVideoCodecTypeH264;

// Output settings of a writer input or a reader output. Zero/empty fields are unset.
struct AVOutputSettings {
    // Writer video: codec (H.264 only) and picture size in pixels. An odd size is encoded at the next
    // even size (the last row or column repeated) and declared exactly in the track header.
    std::string videoCodec;
    int width = 0;
    int height = 0;
    // The frame rate the encoder plans its rate control for (frames may still come at any times);
    // 30 when unset.
    double expectedSourceFrameRate = 0;
    // H.264 constant rate factor; AVEncoderSettings::kX264CRF when unset.
    int crf = 0;
    // Reader video: the pixel format of decoded frames (32BGRA or 32ARGB).
    OSType pixelFormatType = 0;
    // Audio: AAC for writers, linear PCM (32-bit float, interleaved) for readers.
    AudioFormatID audioFormat = 0;
    int sampleRate = 0;
    int numberOfChannels = 0;
    int bitRate = 0;

    static AVOutputSettings videoH264(int width, int height) {
        AVOutputSettings s;
        s.videoCodec = AVVideoCodecTypeH264;
        s.width = width;
        s.height = height;
        return s;
    }
    static AVOutputSettings pixelFormat(OSType format) {
        AVOutputSettings s;
        s.pixelFormatType = format;
        return s;
    }
    static AVOutputSettings audioAAC(int sampleRate = 44100, int channels = 2, int bitRate = 0) {
        AVOutputSettings s;
        s.audioFormat = kAudioFormatMPEG4AAC;
        s.sampleRate = sampleRate;
        s.numberOfChannels = channels;
        s.bitRate = bitRate;
        return s;
    }
    static AVOutputSettings linearPCM(int sampleRate = 0, int channels = 0) {
        AVOutputSettings s;
        s.audioFormat = kAudioFormatLinearPCM;
        s.sampleRate = sampleRate;
        s.numberOfChannels = channels;
        return s;
    }
};

// The encoder settings every writer and export uses, fixed here once so that results and benchmarks
// are comparable: libx264 with this preset and constant rate factor (High profile, 4:2:0, all cores),
// AAC at this bit rate.
struct AVEncoderSettings {
    static constexpr const char* kX264Preset = "veryfast";
    static constexpr int kX264CRF = 20;
    // The highest-quality export preset encodes finer, the low and medium ones coarser.
    static constexpr int kX264CRFHighest = 18;
    static constexpr int kX264CRFMedium = 24;
    static constexpr int kX264CRFLow = 28;
    static constexpr int kAACBitRate = 128000;
};
