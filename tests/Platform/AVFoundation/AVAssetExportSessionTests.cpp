// Exports of file assets and compositions.

#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "AVFoundation/AVAssetExportSession.hpp"
#include "AVFoundation/AVError.hpp"
#include "Support/MediaFixtures.hpp"
#include "Support/TestSupport.hpp"

namespace {

using media_fixtures::ClipSettings;

// Runs real exports of one small clip with sound, or of compositions built from it, and checks the
// final status, the error and what is left on disk. The temporary directory and the source clip
// are made once and shared; tests write their outputs beside it under different names. An export
// test sets up its session completely, hands it to the blocking helper run(), and only then reads
// the status or probes the output. The last test exports nothing: it validates a video composition
// and records what the delegate is told.
class AVAssetExportSessionTests : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The directory has to exist before the first call to path(), which dereferences dir_.
        dir_ = new TempDir();
        ClipSettings wide;
        wide.width = 640;
        wide.height = 360;
        wide.audio = true;
        // makeClip answers with an empty string on success, so a failure prints its message in the
        // assertion.
        ASSERT_EQ(media_fixtures::makeClip(path("wide.mp4"), wide), "");
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static std::string path(const std::string& name) { return (*dir_ / name).string(); }

    // Turns the asynchronous export into a blocking call: the completion handler fulfils the
    // promise and the future wakes the test. This works even if the handler runs before the call
    // returns, because the promise keeps its result. A second call of the handler would make
    // set_value throw, so one completion per export is assumed.
    static AVAssetExportSessionStatus run(const AVAssetExportSessionPtr& session) {
        std::promise<void> done;
        session->exportAsynchronouslyWithCompletionHandler([&] { done.set_value(); });
        EXPECT_EQ(done.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
        return session->status();
    }
    static TempDir* dir_;
};
TempDir* AVAssetExportSessionTests::dir_ = nullptr;

TEST_F(AVAssetExportSessionTests, PresetFitsThePictureAndKeepsTheSound) {
    auto session = AVAssetExportSession::exportSessionWithAsset(AVURLAsset::URLAssetWithURL(path("wide.mp4")),
                                                                AVAssetExportPresetLowQuality);
    ASSERT_TRUE(session);
    session->outputURL = "file://" + path("low.mp4");
    session->outputFileType = AVFileTypeMPEG4;
    // The second value is a duration, not an end: the export takes 0.25 s to 0.75 s of the clip,
    // which is why the file should last 0.5 s.
    session->timeRange = {CMTimeMake(1, 4), CMTimeMake(1, 2)};
    ASSERT_EQ(run(session), AVAssetExportSessionStatus::Completed);
    EXPECT_EQ(session->progress(), 1.0f);
    auto probe = media_fixtures::ffprobeJSON(path("low.mp4"));
    // Asserted before the streams are indexed. The checks below also fix their order, picture
    // first and sound second.
    ASSERT_EQ(probe["streams"].size(), 2u);
    // 640x360 is halved to 320x180, so the 16:9 shape survives.
    EXPECT_EQ(probe["streams"][0]["width"], 320);
    EXPECT_EQ(probe["streams"][0]["height"], 180);
    EXPECT_EQ(probe["streams"][1]["codec_name"], "aac");
    // ffprobe writes the duration as text, hence the conversion. The tolerance leaves room for
    // sound being stored in whole AAC packets.
    EXPECT_NEAR(std::stod(probe["format"]["duration"].get<std::string>()), 0.5, 0.06);
}

TEST_F(AVAssetExportSessionTests, APictureThatGivesNoFrameFailsTheExport) {
    // The picture's file is gone by the time the export reads it; the sound is still there. A file of
    // sound alone is no export of this composition.
    std::filesystem::copy_file(path("wide.mp4"), path("gone.mp4"),
                               std::filesystem::copy_options::overwrite_existing);
    auto picture = AVURLAsset::URLAssetWithURL(path("gone.mp4"));
    auto sound = AVURLAsset::URLAssetWithURL(path("wide.mp4"));
    auto composition = AVMutableComposition::composition();
    auto video = composition->addMutableTrackWithMediaType(AVMediaTypeVideo);
    auto audio = composition->addMutableTrackWithMediaType(AVMediaTypeAudio);
    const CMTimeRange range{kCMTimeZero, CMTimeMake(1, 2)};
    ASSERT_TRUE(video->insertTimeRange(range, picture->tracksWithMediaType(AVMediaTypeVideo)[0], kCMTimeZero));
    ASSERT_TRUE(audio->insertTimeRange(range, sound->tracksWithMediaType(AVMediaTypeAudio)[0], kCMTimeZero));
    // The file goes only after both insertions have succeeded. Removed earlier, it could not
    // supply the track, and the test would stop before reaching the export.
    std::filesystem::remove(path("gone.mp4"));
    auto session = AVAssetExportSession::exportSessionWithAsset(composition, AVAssetExportPreset960x540);
    ASSERT_TRUE(session);
    session->outputURL = path("nopicture.mp4");
    session->outputFileType = AVFileTypeMPEG4;
    EXPECT_EQ(run(session), AVAssetExportSessionStatus::Failed);
    ASSERT_TRUE(session->error());
    EXPECT_EQ(session->error()->code, AVErrorDecodeFailed);
    // A failed export must not leave a partial file behind.
    EXPECT_FALSE(std::filesystem::exists(path("nopicture.mp4")));
}

TEST_F(AVAssetExportSessionTests, SoundOnlyExportOfAMixedComposition) {
    auto source = AVURLAsset::URLAssetWithURL(path("wide.mp4"));
    auto composition = AVMutableComposition::composition();
    auto a = composition->addMutableTrackWithMediaType(AVMediaTypeAudio);
    auto b = composition->addMutableTrackWithMediaType(AVMediaTypeAudio);
    const auto sound = source->tracksWithMediaType(AVMediaTypeAudio)[0];
    ASSERT_TRUE(a->insertTimeRange({kCMTimeZero, CMTimeMake(1, 2)}, sound, kCMTimeZero));
    // An invalid start time means the end of the track. Track b is still empty, so this piece
    // lands at zero and the next one at 0.5 s.
    ASSERT_TRUE(b->insertTimeRange({kCMTimeZero, CMTimeMake(1, 2)}, sound, kCMTimeInvalid));
    ASSERT_TRUE(b->insertTimeRange({kCMTimeZero, CMTimeMake(1, 4)}, sound, kCMTimeInvalid));  // appended
    // The composition lasts as long as its longest track: a ends at 0.5 s, b at 0.5 + 0.25 = 0.75
    // s.
    EXPECT_NEAR(CMTimeGetSeconds(composition->duration()), 0.75, 1e-6);
    // A picture track cannot go into a sound track. The refusal is a false return, and the
    // composition stays usable for the export below.
    EXPECT_FALSE(a->insertTimeRange({kCMTimeZero, CMTimeMake(1, 2)},
                                    source->tracksWithMediaType(AVMediaTypeVideo)[0], kCMTimeZero));
    auto mix = std::make_shared<AVMutableAudioMix>();
    // Each track needs its own parameters, since an entry applies to the track it was made with.
    for (const auto& t : {a, b}) {
        auto p = AVMutableAudioMixInputParameters::audioMixInputParametersWithTrack(t);
        p->setVolume(0.8f, kCMTimeZero);
        mix->inputParameters.push_back(p);
    }
    auto session = AVAssetExportSession::exportSessionWithAsset(composition, AVAssetExportPresetAppleM4A);
    EXPECT_EQ(session->supportedFileTypes(), std::vector<AVFileType>{AVFileTypeAppleM4A});
    session->outputURL = path("mix.m4a");
    session->outputFileType = AVFileTypeAppleM4A;
    session->audioMix = mix;
    ASSERT_EQ(run(session), AVAssetExportSessionStatus::Completed);
    auto probe = media_fixtures::ffprobeJSON(path("mix.m4a"));
    // The two overlapping tracks are mixed into one stream, not written side by side.
    ASSERT_EQ(probe["streams"].size(), 1u);
    EXPECT_EQ(probe["streams"][0]["codec_type"], "audio");
    EXPECT_NEAR(std::stod(probe["format"]["duration"].get<std::string>()), 0.75, 0.05);
}

TEST_F(AVAssetExportSessionTests, ExistingFilesUnknownPresetsAndCancellation) {
    auto asset = AVURLAsset::URLAssetWithURL(path("wide.mp4"));
    // An unknown preset gives no session at all, whereas the bad settings below surface only when
    // the export runs.
    EXPECT_EQ(AVAssetExportSession::exportSessionWithAsset(asset, "NoSuchPreset"), nullptr);

    writeFile(*dir_ / "taken.mov", "keep");
    auto refused = AVAssetExportSession::exportSessionWithAsset(asset, AVAssetExportPresetMediumQuality);
    refused->outputURL = path("taken.mov");
    refused->outputFileType = AVFileTypeQuickTimeMovie;
    EXPECT_EQ(run(refused), AVAssetExportSessionStatus::Failed);
    EXPECT_TRUE(refused->error());
    // Failing is not enough: the file that was already there must keep its contents.
    EXPECT_EQ(readFile(*dir_ / "taken.mov"), "keep");

    auto wrongType = AVAssetExportSession::exportSessionWithAsset(asset, AVAssetExportPresetMediumQuality);
    wrongType->outputURL = path("wrong.m4a");
    // This preset is used on an asset with a picture, and the sound-only file type is refused for
    // it. The assignment itself is accepted; the failure comes from the export.
    wrongType->outputFileType = AVFileTypeAppleM4A;
    EXPECT_EQ(run(wrongType), AVAssetExportSessionStatus::Failed);

    auto cancelled = AVAssetExportSession::exportSessionWithAsset(asset, AVAssetExportPresetHighestQuality);
    cancelled->outputURL = path("cancelled.mov");
    cancelled->outputFileType = AVFileTypeQuickTimeMovie;
    // Cancelling before the start must be remembered. The later export still has to call its
    // handler, or run() would wait out its 60 seconds.
    cancelled->cancelExport();
    EXPECT_EQ(run(cancelled), AVAssetExportSessionStatus::Cancelled);
    EXPECT_FALSE(std::filesystem::exists(path("cancelled.mov")));
    EXPECT_FALSE(std::filesystem::exists(path("wrong.m4a")));
}

TEST_F(AVAssetExportSessionTests, ValidationReportsEachFindingToItsDelegate) {
    // Every callback returns true so that validation goes on after a finding; one call can then
    // collect all three kinds in order.
    struct Recorder : AVVideoCompositionValidationHandling {
        std::vector<std::string> findings;
        bool shouldContinueValidatingAfterFindingInvalidValueForKey(const AVVideoComposition&,
                                                                    const std::string& key) override {
            findings.push_back("value:" + key);
            return true;
        }
        bool shouldContinueValidatingAfterFindingEmptyTimeRange(const AVVideoComposition&,
                                                                CMTimeRange) override {
            findings.push_back("empty");
            return true;
        }
        bool shouldContinueValidatingAfterFindingInvalidTrackIDInInstruction(
            const AVVideoComposition&, const AVMutableVideoCompositionInstruction&,
            const AVMutableVideoCompositionLayerInstruction&, const AVAssetPtr&) override {
            findings.push_back("track");
            return true;
        }
    } recorder;
    auto composition = AVMutableComposition::composition();
    auto v = composition->addMutableTrackWithMediaType(AVMediaTypeVideo);
    v->insertTimeRange(
        {kCMTimeZero, CMTimeMake(1, 1)},
        AVURLAsset::URLAssetWithURL(path("wide.mp4"))->tracksWithMediaType(AVMediaTypeVideo)[0], kCMTimeZero);
    // renderSize is left as the factory made it, which yields the first finding. The frame
    // duration is set so that it does not add another.
    auto video = AVMutableVideoCompositionMake();
    video->frameDuration = CMTimeMake(1, 30);
    auto instruction = std::make_shared<AVMutableVideoCompositionInstruction>();
    // The instruction covers 0.5 s to 1 s of a one-second range, leaving the first half second
    // empty.
    instruction->timeRange = {CMTimeMake(1, 2), CMTimeMake(1, 2)};
    auto layer = std::make_shared<AVMutableVideoCompositionLayerInstruction>();
    // No track of the composition has this ID.
    layer->trackID = 99;
    instruction->layerInstructions.push_back(layer);
    video->instructions = {instruction};
    // Telling the validator to continue does not excuse a finding; the overall answer is still
    // false.
    EXPECT_FALSE(video->isValidForAsset(composition, {kCMTimeZero, CMTimeMake(1, 1)}, &recorder));
    EXPECT_EQ(recorder.findings, (std::vector<std::string>{"value:renderSize", "empty", "track"}));
}

}  // namespace
