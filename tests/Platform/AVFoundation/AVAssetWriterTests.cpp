// Movie writing, checked with our own reader and with ffprobe and exiftool.

#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <sstream>

#include "AVFoundation/AVAsset.hpp"
#include "AVFoundation/AVAssetImageGenerator.hpp"
#include "AVFoundation/AVAssetReader.hpp"
#include "AVFoundation/AVAssetWriter.hpp"
#include "AVFoundation/QuickTimeFile.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Support/MediaFixtures.hpp"
#include "Support/TestSupport.hpp"

namespace {

// A solid frame of a colour.
CVPixelBufferRef solidFrame(int w, int h, double r, double g, double b) {
    // The frame is painted through the surface of the buffer's own image and nothing is copied
    // back, so the colour reaches the returned buffer only because the two share their pixels.
    auto buffer = CVPixelBuffer::create(w, h, kCVPixelFormatType_32BGRA);
    cairo_t* cr = cairo_create(buffer->asCGImage()->surface());
    cairo_set_source_rgb(cr, r, g, b);
    cairo_paint(cr);
    cairo_destroy(cr);
    return buffer;
}

// Writes `frames` frames at 10 fps through an adaptor, synchronously.
AVAssetWriterPtr writeFrames(const std::string& path, const AVFileType& type, int w, int h, int frames,
                             const std::function<void(AVAssetWriter&)>& configure = nullptr) {
    // The result comes back in the writer's status rather than as a return value: the caller gets
    // the same writer whether the write completed, failed or never started. Frame i is stamped
    // i/10 s, so 5 frames sit at 0 to 0.4 s.
    auto writer = AVAssetWriter::assetWriterWithURL(path, type);
    auto input = AVAssetWriterInput::assetWriterInputWithMediaType(AVMediaTypeVideo,
                                                                   AVOutputSettings::videoH264(w, h));
    writer->addInput(input);
    // Runs after the input is added and before startWriting, so that whatever it sets on the
    // writer is in place when writing begins.
    if (configure) configure(*writer);
    auto adaptor =
        AVAssetWriterInputPixelBufferAdaptor::assetWriterInputPixelBufferAdaptorWithAssetWriterInput(input);
    // A refused start ends here with no session and no frames, and the caller reads the refusal
    // from status().
    if (!writer->startWriting()) return writer;
    writer->startSessionAtSourceTime(kCMTimeZero);
    // With `frames` at 0 nothing is appended, and finishWriting then meets a session that has no
    // samples. The empty.mov check relies on this.
    for (int i = 0; i < frames; ++i)
        adaptor->appendPixelBuffer(solidFrame(w, h, 0.1, 0.8, 0.2), CMTimeMake(i, 10));
    writer->finishWriting();
    return writer;
}

// One stream's packets as ffprobe reads them: presentation time and duration in seconds, in
// presentation order.
struct ProbedPacket {
    double pts = 0;
    double duration = 0;
};
std::vector<ProbedPacket> probePackets(const std::string& path, const std::string& stream) {
    // ffprobe prints one line for a packet, and p=0 drops the section name, so the time is the
    // first field and the duration the second. `stream` is an ffprobe specifier such as "v:0". The
    // path is quoted because the command goes through a shell.
    const std::string out = media_fixtures::run("ffprobe -v error -select_streams " + stream +
                                                " -show_entries packet=pts_time,duration_time -of csv=p=0 " +
                                                media_fixtures::shellQuote(path) + " 2>/dev/null");
    std::vector<ProbedPacket> packets;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const auto comma = line.find(',');
        // A line without a comma, such as an empty one, holds no pair of numbers, and std::stod
        // would throw on empty text.
        if (comma == std::string::npos) continue;
        packets.push_back({std::stod(line.substr(0, comma)), std::stod(line.substr(comma + 1))});
    }
    // ffprobe lists packets in decode order, which differs from presentation order once there are
    // B-frames. Sorting makes back() the last frame shown and lets two files be compared index by
    // index.
    std::sort(packets.begin(), packets.end(),
              [](const ProbedPacket& a, const ProbedPacket& b) { return a.pts < b.pts; });
    return packets;
}

// gtest builds a new fixture for each test, so each has its own dir_. File names need to differ
// only within one test, and a listing of the directory shows that test's files alone.
class AVAssetWriterTests : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    TempDir dir_;
};

// Chroma in 4:2:0 has half the width and height of the picture, so 63x111 is coded as 64x112 while
// the track header keeps the size that was asked for. The test reads both numbers, each with a
// tool that reports that one.
TEST_F(AVAssetWriterTests, OddSizesAreEncodedEvenAndDeclaredExactly) {
    const std::string out = path("odd.mov");
    // Five frames at 10 fps start at 0, 0.1, 0.2, 0.3 and 0.4 s. The stream lasts 0.5 s only if
    // the last one is given a step of 0.1 s as well.
    auto writer = writeFrames(out, AVFileTypeQuickTimeMovie, 63, 111, 5);
    ASSERT_EQ(writer->status(), AVAssetWriterStatus::Completed);
    // Our reader and exiftool read the track header; ffprobe shows the coded size.
    auto asset = AVURLAsset::URLAssetWithURL(out);
    EXPECT_EQ(asset->tracksWithMediaType(AVMediaTypeVideo)[0]->naturalSize, CGSizeMake(63, 111));
    auto generator = AVAssetImageGenerator::assetImageGeneratorWithAsset(asset);
    // The decoded still must also have the declared size, so the column and row added to make the
    // coded picture even may not show in it.
    CGImageRef frame = generator->copyCGImageAtTime(kCMTimeZero);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width(), 63);
    EXPECT_EQ(frame->height(), 111);
    auto exif = media_fixtures::exiftoolJSON(out, {"ImageWidth", "ImageHeight"});
    // The default of 0 turns a missing tag into a plain mismatch instead of an exception.
    EXPECT_EQ(exif.value("ImageWidth", 0), 63);
    EXPECT_EQ(exif.value("ImageHeight", 0), 111);
    auto probe = media_fixtures::ffprobeJSON(out);
    ASSERT_EQ(probe["streams"].size(), 1u);
    EXPECT_EQ(probe["streams"][0]["width"], 64);
    EXPECT_EQ(probe["streams"][0]["height"], 112);
    // The last frame lasts one frame step, as the earlier ones.
    EXPECT_NEAR(std::stod(probe["streams"][0]["duration"].get<std::string>()), 0.5, 1e-3);
}

// Two kinds of metadata go into one movie: `id` describes the whole movie and is set on the
// writer, while `still` has a time range and goes through an adaptor into a track of its own. Both
// are then read back by our reader, exiftool and ffprobe.
TEST_F(AVAssetWriterTests, MovieAndTimedMetadataInTheQuickTimeLayout) {
    const std::string out = path("meta.mov");
    AVMetadataItem id;
    id.key = "com.apple.quicktime.content.identifier";
    id.keySpace = AVMetadataKeySpaceQuickTimeMetadata;
    id.dataType = kCMMetadataBaseDataType_UTF8;
    id.value = std::string("0F4A1B6C-2D3E-4F50-8A9B-0C1D2E3F4A5B");
    AVMetadataItem still;
    still.key = "com.apple.quicktime.still-image-time";
    still.keySpace = AVMetadataKeySpaceQuickTimeMetadata;
    still.dataType = kCMMetadataBaseDataType_SInt8;
    // The item holds a wide integer, while dataType asks for a signed byte in the file.
    still.value = 0LL;
    auto w2 = AVAssetWriter::assetWriterWithURL(out, AVFileTypeQuickTimeMovie);
    auto video = AVAssetWriterInput::assetWriterInputWithMediaType(AVMediaTypeVideo,
                                                                   AVOutputSettings::videoH264(64, 112));
    // The metadata input has no output settings, so its format description has to declare
    // beforehand which identifier and data type the track carries: here those of `still`.
    auto meta = AVAssetWriterInput::assetWriterInputWithMediaType(
        AVMediaTypeMetadata, std::nullopt,
        CMFormatDescription::createBoxedMetadata({{still.identifier(), kCMMetadataBaseDataType_SInt8}}));
    w2->addInput(video);
    w2->addInput(meta);
    // Set before startWriting, like the inputs, so the writer knows the movie's own metadata from
    // the start.
    w2->metadata = {id};
    auto pixels =
        AVAssetWriterInputPixelBufferAdaptor::assetWriterInputPixelBufferAdaptorWithAssetWriterInput(video);
    auto group = AVAssetWriterInputMetadataAdaptor::assetWriterInputMetadataAdaptorWithAssetWriterInput(meta);
    ASSERT_TRUE(w2->startWriting());
    w2->startSessionAtSourceTime(kCMTimeZero);
    // Text under a data type of SInt8 must be refused by the append. The valid group appended
    // right after it shows that the refusal does not fail the writer.
    AVMetadataItem wrongType = still;
    wrongType.value = std::string("zero");
    EXPECT_FALSE(group->appendTimedMetadataGroup({{wrongType}, {kCMTimeZero, CMTimeMake(1, 15)}}));
    // The start and the duration have different timescales on purpose. 200/3000 s is 1/15 s, which
    // is what the duration read back is compared with, by value and not by its fields.
    EXPECT_TRUE(group->appendTimedMetadataGroup({{still}, {CMTimeMake(0, 1000), CMTimeMake(200, 3000)}}));
    for (int i = 0; i < 10; ++i) pixels->appendPixelBuffer(solidFrame(64, 112, 1, 1, 1), CMTimeMake(i, 10));
    ASSERT_TRUE(w2->finishWriting());

    // Our reader.
    auto asset = AVURLAsset::URLAssetWithURL(out);
    // Exactly one item: the timed one must not appear among the movie's own.
    ASSERT_EQ(asset->metadata().size(), 1u);
    EXPECT_EQ(asset->metadata()[0].stringValue(), id.stringValue());
    EXPECT_EQ(asset->metadata()[0].keySpace, "mdta");
    auto timed = asset->timedMetadataItems();
    // One item again, which also shows that the refused group left no sample behind.
    ASSERT_EQ(timed.size(), 1u);
    EXPECT_EQ(timed[0].key, still.key);
    EXPECT_EQ(timed[0].numberValue(), 0);
    EXPECT_EQ(CMTimeCompare(timed[0].duration, CMTimeMake(1, 15)), 0);
    ASSERT_EQ(asset->tracks().size(), 2u);
    // Tracks come in the order their inputs were added, the video first. The look at the second
    // ffprobe stream below counts on the same order.
    EXPECT_EQ(asset->tracks()[1]->mediaType, AVMediaTypeMetadata);
    // moov/meta in the QuickTime form: no version and flags before its handler.
    auto moov = qtfile::readMovieAtom(out);
    ASSERT_TRUE(moov);
    const qtfile::Atom* metaAtom = moov->find("meta");
    ASSERT_TRUE(metaAtom);
    EXPECT_TRUE(metaAtom->prefix.empty());
    EXPECT_EQ(metaAtom->children.front().type, "hdlr");
    // The independent readers.
    auto exif = media_fixtures::exiftoolJSON(out, {"ContentIdentifier", "StillImageTime"}, true);
    EXPECT_EQ(exif.value("ContentIdentifier", ""), "0F4A1B6C-2D3E-4F50-8A9B-0C1D2E3F4A5B");
    // The expected value is 0, so the default has to be something else, or a missing tag would
    // pass as a match.
    EXPECT_EQ(exif.value("StillImageTime", -1), 0);
    auto probe = media_fixtures::ffprobeJSON(out);
    ASSERT_EQ(probe["streams"].size(), 2u);
    // mebx is the sample description type of boxed timed metadata in QuickTime files.
    EXPECT_EQ(probe["streams"][1]["codec_tag_string"], "mebx");
}

// With moov ahead of mdat a player can begin before it has the whole file. The chunk offsets
// inside moov count from the start of the file, so they must allow for the room moov takes in
// front of the media. That is why the test decodes frames as well as looking at the order of
// atoms.
TEST_F(AVAssetWriterTests, NetworkOptimisedFilesPutTheMovieFirst) {
    const std::string out = path("fast.mp4");
    auto writer = writeFrames(out, AVFileTypeMPEG4, 63, 111, 10,
                              [](AVAssetWriter& w) { w.shouldOptimizeForNetworkUse = true; });
    ASSERT_EQ(writer->status(), AVAssetWriterStatus::Completed);
    auto atoms = qtfile::listTopLevelAtoms(out);
    ASSERT_TRUE(atoms);
    std::vector<std::string> order;
    for (const auto& a : *atoms) order.push_back(a.type);
    const auto moov = std::find(order.begin(), order.end(), "moov");
    const auto mdat = std::find(order.begin(), order.end(), "mdat");
    ASSERT_NE(moov, order.end());
    // Both iterators point into the same list, so the smaller one is the atom nearer the start of
    // the file.
    EXPECT_LT(moov, mdat);
    // Every frame still decodes where the moved offsets point.
    EXPECT_EQ(media_fixtures::ffprobeVideoFrameTimes(out).size(), 10u);
    auto asset = AVURLAsset::URLAssetWithURL(out);
    auto reader = AVAssetReader::assetReaderWithAsset(asset);
    auto output = AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(
        asset->tracksWithMediaType(AVMediaTypeVideo)[0],
        AVOutputSettings::pixelFormat(kCVPixelFormatType_32BGRA));
    reader->addOutput(output);
    reader->startReading();
    int frames = 0;
    // copyNextSampleBuffer gives null when the track has no more samples, which ends the loop. The
    // frame count after it catches a track that ends too early.
    while (auto s = output->copyNextSampleBuffer()) {
        std::uint8_t rgba[4];
        s->imageBuffer->asCGImage()->pixelRGBA(30, 50, rgba);
        // The frames were painted with green at 0.8, about 204 of 255. The limit of 150 leaves
        // room for the loss in encoding and colour conversion, yet a black or misread frame falls
        // below it.
        EXPECT_GT(rgba[1], 150);
        ++frames;
    }
    EXPECT_EQ(frames, 10);
}

// Four writes go wrong in different ways: the target exists, the codec is refused, the write is
// cancelled, and no sample arrives. Each one's status is checked as it happens, and the directory
// listing at the end shows that none of them left a file.
TEST_F(AVAssetWriterTests, FailedOrCancelledWritesLeaveNothing) {
    // An existing file is never replaced.
    writeFile(dir_ / "taken.mov", "keep me");
    auto refused = writeFrames(path("taken.mov"), AVFileTypeQuickTimeMovie, 64, 64, 3);
    EXPECT_EQ(refused->status(), AVAssetWriterStatus::Failed);
    // The content is compared as well as the status, since a writer could report failure after it
    // had already emptied the file.
    EXPECT_EQ(readFile(dir_ / "taken.mov"), "keep me");
    // Sound that the container cannot hold fails at the start.
    media_fixtures::ClipSettings opus;
    opus.audio = true;
    opus.audioEncoder = "libopus";
    opus.audioRate = 48000;
    // makeClip returns an empty string on success. The rest of the test needs this clip, so a
    // failure stops it here.
    ASSERT_EQ(media_fixtures::makeClip(path("opus.mkv"), opus), "");
    auto source = AVURLAsset::URLAssetWithURL(path("opus.mkv"));
    auto sound = source->tracksWithMediaType(AVMediaTypeAudio)[0];
    auto writer = AVAssetWriter::assetWriterWithURL(path("opus.mov"), AVFileTypeQuickTimeMovie);
    // With no output settings the Opus samples would be passed through as they are. The source's
    // format description tells the writer the codec before any sample arrives, which is what lets
    // startWriting refuse it.
    writer->addInput(AVAssetWriterInput::assetWriterInputWithMediaType(AVMediaTypeAudio, std::nullopt,
                                                                       sound->formatDescriptions.front()));
    EXPECT_FALSE(writer->startWriting());
    EXPECT_EQ(writer->status(), AVAssetWriterStatus::Failed);
    EXPECT_TRUE(writer->error());
    // A cancelled write and a write with no samples.
    auto cancelled = AVAssetWriter::assetWriterWithURL(path("cancelled.mov"), AVFileTypeQuickTimeMovie);
    auto input = AVAssetWriterInput::assetWriterInputWithMediaType(AVMediaTypeVideo,
                                                                   AVOutputSettings::videoH264(64, 64));
    cancelled->addInput(input);
    ASSERT_TRUE(cancelled->startWriting());
    cancelled->startSessionAtSourceTime(kCMTimeZero);
    // One frame is handed over before the cancel, so there is already something to throw away. The
    // invalid duration means that the frame brings no length of its own.
    input->appendSampleBuffer(
        CMSampleBuffer::withImageBuffer(solidFrame(64, 64, 0, 0, 0), kCMTimeZero, kCMTimeInvalid));
    cancelled->cancelWriting();
    EXPECT_EQ(cancelled->status(), AVAssetWriterStatus::Cancelled);
    auto empty = writeFrames(path("empty.mov"), AVFileTypeQuickTimeMovie, 64, 64, 0);
    EXPECT_EQ(empty->status(), AVAssetWriterStatus::Failed);
    std::vector<std::string> left;
    // The iterator lists hidden and temporary files too, so a leftover under another name would
    // also show. Its order is unspecified, hence the sort before comparing.
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    // What remains is the source clip and the file that was there before. opus.mov, cancelled.mov
    // and empty.mov must be absent.
    EXPECT_EQ(left, (std::vector<std::string>{"opus.mkv", "taken.mov"}));
}

TEST_F(AVAssetWriterTests, ASessionEndGivenAfterTheInputDrainedStillEndsTheTrack) {
    // The input is finished and its encoder has taken every frame before the session end is given:
    // the end still decides how long the last frame lasts, as it does when given first.
    struct Case {
        const char* name;
        std::vector<double> frames;  // seconds
        double end;
        // True gives the session end before markAsFinished, false gives it after the encoder has
        // gone idle. The results must be the same.
        bool endFirst;
    };
    const Case cases[] = {
        {"one.mov", {0}, 0.5, false},
        {"three.mov", {0, 0.1, 0.2}, 1.0, false},
        {"first.mov", {0, 0.1, 0.2}, 1.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto writer = AVAssetWriter::assetWriterWithURL(path(c.name), AVFileTypeQuickTimeMovie);
        auto input = AVAssetWriterInput::assetWriterInputWithMediaType(AVMediaTypeVideo,
                                                                       AVOutputSettings::videoH264(32, 32));
        writer->addInput(input);
        ASSERT_TRUE(writer->startWriting());
        writer->startSessionAtSourceTime(kCMTimeZero);
        // The frames carry no duration, so the last one's length can come only from the session
        // end. A timescale of 600 holds these times exactly: 0.1 s is 60 ticks and 0.2 s is 120.
        for (double t : c.frames)
            ASSERT_TRUE(input->appendSampleBuffer(CMSampleBuffer::withImageBuffer(
                solidFrame(32, 32, 0, 0, 1), CMTimeMakeWithSeconds(t, 600), kCMTimeInvalid)));
        if (c.endFirst) writer->endSessionAtSourceTime(CMTimeMakeWithSeconds(c.end, 600));
        input->markAsFinished();
        // Without this wait the encoder might still hold frames when the end is given, and the
        // late case would be tested only by chance.
        input->waitUntilEncoderIdle();
        if (!c.endFirst) writer->endSessionAtSourceTime(CMTimeMakeWithSeconds(c.end, 600));
        ASSERT_TRUE(writer->finishWriting());
        const auto packets = probePackets(path(c.name), "v:0");
        // This stops the test on a wrong count, because back() on an empty list is undefined.
        ASSERT_EQ(packets.size(), c.frames.size());
        EXPECT_NEAR(packets.back().pts, c.frames.back(), 1e-3);
        // For three.mov the last frame starts at 0.2 s and the session ends at 1.0 s, so it must
        // last 0.8 s. The single frame of one.mov must last the whole 0.5 s.
        EXPECT_NEAR(packets.back().duration, c.end - c.frames.back(), 1e-3);
        // The movie as a whole must reach the session end too, not just its last packet.
        EXPECT_NEAR(CMTimeGetSeconds(AVURLAsset::URLAssetWithURL(path(c.name))->duration()), c.end, 2e-3);
    }
}

// Here the input asks for samples instead of being pushed. The block appends while the input is
// ready and returns when it is not, to be called again later, so the position has to outlive a
// single call.
TEST_F(AVAssetWriterTests, RequestLoopFeedsAnInputUntilItIsFinished) {
    auto writer = AVAssetWriter::assetWriterWithURL(path("loop.mp4"), AVFileTypeMPEG4);
    auto input = AVAssetWriterInput::assetWriterInputWithMediaType(AVMediaTypeVideo,
                                                                   AVOutputSettings::videoH264(32, 32));
    writer->addInput(input);
    ASSERT_TRUE(writer->startWriting());
    writer->startSessionAtSourceTime(kCMTimeZero);
    // The block holds its own copy of this pointer, so the count carries on from one call to the
    // next.
    auto next = std::make_shared<int>(0);
    DispatchSemaphore done;
    // The writer, the input and the semaphore are captured by reference. They live in this test's
    // frame, and the wait below keeps that frame in place until the completion handler has
    // signalled.
    input->requestMediaDataWhenReadyOnQueue(DispatchQueue::serial("test.feed"), [&, next] {
        while (input->isReadyForMoreMediaData()) {
            // Frames 0 to 24 have been appended by now, one second at 25 fps. The input is marked
            // as finished before the writer is told to finish, and the return leaves the loop
            // without asking the input again.
            if (*next == 25) {
                input->markAsFinished();
                writer->finishWritingWithCompletionHandler([&] { done.signal(); });
                return;
            }
            input->appendSampleBuffer(CMSampleBuffer::withImageBuffer(
                solidFrame(32, 32, 0, 0, 1), CMTimeMake((*next)++, 25), kCMTimeInvalid));
        }
    });
    // The wait is bounded, so a feed that stalls fails the test instead of hanging it.
    ASSERT_TRUE(done.wait(30));
    EXPECT_EQ(writer->status(), AVAssetWriterStatus::Completed);
    EXPECT_EQ(media_fixtures::ffprobeVideoFrameTimes(path("loop.mp4")).size(), 25u);
}

TEST_F(AVAssetWriterTests, PassthroughKeepsEverySamplesTiming) {
    // 15 frames at 10 fps with B-frames, and AAC sound; also the same samples in a movie with a phone
    // recording's 600 timescale, where FFmpeg's demuxer guesses packet durations of one tick. The
    // copy must keep each sample's time and duration, the last one's included, and last as long.
    media_fixtures::ClipSettings clip;
    clip.seconds = 1.5;
    clip.fps = 10;
    clip.audio = true;
    ASSERT_EQ(media_fixtures::makeClip(path("source.mp4"), clip), "");
    // -c copy keeps the encoded samples and -map 0 takes both streams, so only the container and
    // the video timescale change.
    media_fixtures::run("ffmpeg -v error -i " + media_fixtures::shellQuote(path("source.mp4")) +
                        " -map 0 -c copy -video_track_timescale 600 " +
                        media_fixtures::shellQuote(path("source600.mov")) + " 2>/dev/null");
    // The output of the ffmpeg command is not looked at, so this check is what notices that it
    // failed.
    ASSERT_TRUE(std::filesystem::exists(path("source600.mov")));
    struct Case {
        const char* source;
        const char* name;
        AVFileType type;
        bool withHint;  // without one, each stream is declared by its first sample
    };
    for (const Case& c : {Case{"source.mp4", "copy.mp4", AVFileTypeMPEG4, true},
                          Case{"source600.mov", "copy600.mp4", AVFileTypeMPEG4, true},
                          Case{"source600.mov", "copy600.mov", AVFileTypeQuickTimeMovie, false}}) {
        SCOPED_TRACE(c.name);
        const std::string source = path(c.source);
        auto asset = AVURLAsset::URLAssetWithURL(source);
        auto reader = AVAssetReader::assetReaderWithAsset(asset);
        auto writer = AVAssetWriter::assetWriterWithURL(path(c.name), c.type);
        ASSERT_TRUE(reader && writer);
        std::vector<std::pair<AVAssetReaderTrackOutputPtr, AVAssetWriterInputPtr>> copies;
        for (const auto& track : asset->tracks()) {
            // Without output settings the reader hands out the stored, still compressed samples,
            // and an input without settings writes them unchanged.
            auto output = AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(track, std::nullopt);
            auto input = AVAssetWriterInput::assetWriterInputWithMediaType(
                track->mediaType, std::nullopt, c.withHint ? track->formatDescriptions.front() : nullptr);
            reader->addOutput(output);
            writer->addInput(input);
            copies.emplace_back(output, input);
        }
        ASSERT_EQ(copies.size(), 2u);
        ASSERT_TRUE(reader->startReading());
        ASSERT_TRUE(writer->startWriting());
        writer->startSessionAtSourceTime(kCMTimeZero);
        // Whichever track is behind goes next, as a copying loop interleaves them.
        std::vector<CMSampleBufferRef> next;
        for (auto& [output, input] : copies) next.push_back(output->copyNextSampleBuffer());
        while (true) {
            // Picks the waiting sample with the lowest decode time; on a tie the earlier track
            // wins. With video waiting at 0.1 s and audio at 0.09 s, audio goes next. Decode times
            // are used because they rise steadily within a track, while presentation times jump
            // back and forth with B-frames.
            int pick = -1;
            for (int i = 0; i < static_cast<int>(next.size()); ++i)
                if (next[i] &&
                    (pick < 0 || CMTimeCompare(next[i]->decodeTimeStamp, next[pick]->decodeTimeStamp) < 0))
                    pick = i;
            // `pick` stays at -1 only when all entries are null, that is, when both tracks are
            // drained.
            if (pick < 0) break;
            ASSERT_TRUE(copies[pick].second->appendSampleBuffer(next[pick]));
            next[pick] = copies[pick].first->copyNextSampleBuffer();
        }
        // A null sample alone does not tell the end of a track from a read that broke off, so the
        // status is checked as well.
        EXPECT_EQ(reader->status(), AVAssetReaderStatus::Completed);
        ASSERT_TRUE(writer->finishWriting());

        const auto sourceProbe = media_fixtures::ffprobeJSON(source);
        const auto copyProbe = media_fixtures::ffprobeJSON(path(c.name));
        ASSERT_EQ(copyProbe["streams"].size(), 2u);
        for (const char* stream : {"v:0", "a:0"}) {
            SCOPED_TRACE(stream);
            const auto expected = probePackets(source, stream);
            const auto copied = probePackets(path(c.name), stream);
            // The loop below indexes both lists by the length of the first, so they must be
            // equally long.
            ASSERT_EQ(copied.size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i) {
                EXPECT_NEAR(copied[i].pts, expected[i].pts, 1e-4) << "packet " << i;
                // ffprobe reads the source's video durations as FFmpeg guesses them; each frame
                // lasts one frame step.
                const double duration = stream[0] == 'v' ? 1.0 / clip.fps : expected[i].duration;
                EXPECT_NEAR(copied[i].duration, duration, 1e-4) << "packet " << i;
            }
        }
        // Streams are paired by type and not by index, so the copy may order them differently.
        for (const auto& want : sourceProbe["streams"]) {
            for (const auto& got : copyProbe["streams"]) {
                if (got["codec_type"] != want["codec_type"]) continue;
                SCOPED_TRACE(want["codec_type"].get<std::string>());
                EXPECT_EQ(got["nb_frames"], want["nb_frames"]);
                // ffprobe writes durations as strings in its JSON, hence the conversion before
                // comparing them with a tolerance.
                EXPECT_NEAR(std::stod(got["duration"].get<std::string>()),
                            std::stod(want["duration"].get<std::string>()), 1e-4);
            }
        }
        EXPECT_NEAR(std::stod(copyProbe["format"]["duration"].get<std::string>()),
                    std::stod(sourceProbe["format"]["duration"].get<std::string>()), 1e-4);
    }
}

}  // namespace
