#pragma once
// What the AVFoundation stand-in shares internally about FFmpeg: the hidden parts of pixel buffers,
// sample buffers and format descriptions, time and matrix conversions, frame conversion and errors.
// Internal to Platform/AVFoundation.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <string>
#include <vector>

#include "AVFoundation/AVMetadataItem.hpp"
#include "AVFoundation/CMSampleBuffer.hpp"
#include "AVFoundation/CMTime.hpp"
#include "AVFoundation/CVPixelBuffer.hpp"
#include "AVFoundation/FFmpegHolders.hpp"
#include "Foundation/CGGeometry.hpp"
#include "Foundation/NSError.hpp"

struct CVPixelBuffer::Impl {
    CGImageRef image;                 // BGRA storage
    std::vector<std::uint8_t> bytes;  // ARGB storage
    avf::FramePtr frame;              // decoded planar frame, converted on first access
};

struct CMSampleBuffer::Impl {
    avf::PacketPtr packet;  // compressed sample (passthrough)
};

struct CMFormatDescription::Codec {
    avf::CodecParametersPtr parameters;
    AVRational timeBase{1, 1};
};

namespace avf {

std::string errorText(int averror);
NSError makeError(long code, const std::string& description);

CMTime timeFromAV(std::int64_t ts, AVRational timeBase);
// AV_NOPTS_VALUE for a time that is not numeric.
std::int64_t timeToAV(CMTime time, AVRational timeBase);

// Display matrices are stored as the QuickTime track matrix: {a, b, u, c, d, v, tx, ty, w}, 16.16
// except u, v, w (2.30).
CGAffineTransform transformFromDisplayMatrix(const std::int32_t* matrix);
void displayMatrixFromTransform(const CGAffineTransform& t, std::int32_t matrix[9]);

// A pixel buffer over a decoded frame, which it keeps.
CVPixelBufferRef pixelBufferFromFrame(FramePtr frame, OSType format);
// A bi-planar 4:2:0 video-range pixel buffer with the frame's picture: its values in video range, its
// matrix kept (and declared). nullptr when the frame cannot be converted.
CVPixelBufferRef pixelBuffer420vFromFrame(const AVFrame* frame);

// The JPEG pixel formats are full range by definition; swscale wants their plain twins plus the range.
// Sets *full for a JPEG format and leaves it as it is for any other.
AVPixelFormat plainFormat(AVPixelFormat format, bool* full);

// Writes BGRA pixels (rows `stride` bytes apart) into a 4:2:0 frame of at least width x height with
// 8-bit planes (BT.601, limited range); chroma is the mean of each 2x2 block, an odd last column or row
// counting twice. Only the frame's rows and columns inside width x height (rounded up for chroma) are
// written.
void bgraToYuv420p(const std::uint8_t* bgra, std::size_t stride, int width, int height, AVFrame* frame);

// Writes a 4:2:0 frame with 8-bit planes as opaque BGRA rows (`stride` bytes apart) of the frame's
// size. matrix is {crv, cbu, cgu, cgv} as swscale's coefficient tables give them (16.16); fullRange
// says the frame's luma spans 0..255 rather than 16..235. Within a level or two of swscale.
void yuv420pToBgra(const AVFrame* frame, const int matrix[4], bool fullRange, std::uint8_t* bgra,
                   std::size_t stride);

// Converts a pixel buffer into a frame of the given pixel format and size. An odd width or height is
// padded to even with the last column/row repeated when padToEven is set. The frame's pixels may be
// shared with the buffer (a decoded frame of that format and size passes through untouched).
class FrameConverter {
public:
    FramePtr convert(const CVPixelBufferRef& buffer, AVPixelFormat format, int width, int height,
                     bool padToEven);

private:
    SwsContextPtr sws_;
};

// Scales/converts one frame into BGRA (premultiplied = opaque for video) stored in a CGImage.
// A limited-range YUV frame with matrix (swscale coefficients) is converted with that matrix instead
// of swscale's default.
CGImageRef imageFromFrame(const AVFrame* frame, const int* matrix = nullptr);

// Draws an image through a transform into a new image of the given size (Cairo, bilinear filter).
CGImageRef transformImage(const CGImageRef& source, const CGAffineTransform& t, int width, int height);

// The codec parameters wrapped as a format description of a source track.
CMFormatDescriptionRef formatDescriptionFromParameters(const AVCodecParameters* par, AVRational timeBase,
                                                       const std::string& mediaType);

std::string fourccText(std::uint32_t tag);

// The rate a video stream is meant to play at. Where the demuxer indexed every sample (QuickTime and
// MP4), it is the one of the commonest spacing between samples, so that a longer last sample, a gap
// or a late sample does not move it; elsewhere the rate the stream declares (or averages), then the
// demuxer's guess. {0, 1} when none is known.
AVRational nominalFrameRate(AVStream* stream);
// The shortest spacing between two samples of a video stream whose demuxer indexed every sample, in
// seconds; {0, 1} (not valid) elsewhere.
AVRational minimumFrameDuration(AVStream* stream);

// The error of a movie whose picture is beyond the pixel budget (Graphics/PixelBudget.hpp).
inline constexpr int kAVErrorPixelBudget = AVERROR(ERANGE);

// Opens a local movie file for demuxing and reads its stream information: only the file protocol,
// whatever the path looks like; a path that is no regular file (a FIFO, a device, a folder) is never
// handed to the demuxer; a movie with a video stream beyond the pixel budget is refused
// (kAVErrorPixelBudget), before any of its frames is decoded where the header gives the size. 0 or an
// AVERROR; context is empty on failure.
int openInput(const std::string& path, InputFormatPtr& context);
// Reads the stream information of an opened input with the pixel budget applied: checked on the
// header's sizes, in the probing decoders, and on the sizes found. 0 or an AVERROR.
int findStreamInfo(AVFormatContext* context);
// 0, or kAVErrorPixelBudget when a video stream's size is beyond the pixel budget.
int checkPixelBudget(const AVFormatContext* context);
// Makes a decoder refuse any frame beyond the pixel budget (a stream may change its size midway),
// counted as the decoder counts it (the width rounded up to its stride alignment), so that every frame
// of the size the codec context holds, when within the budget, is decoded. Call after the context took
// the stream's parameters and before avcodec_open2.
void limitDecoderPixels(AVCodecContext* codec);
// Opens a local file for writing through the file protocol only.
int openOutput(const std::string& path, AVIOContext** io);

// Threads the decoders and encoders use.
int workerThreads();

}  // namespace avf
