/*
 * Drives the photo library through change blocks and reads the result back through fetches, index
 * records and the files on disk. A test writes source files, makes creation requests inside a
 * change block and gets an outcome with success, error and the place where the answer arrived.
 * Fetches then show what was added, and a listing of the asset folder shows whether a refused
 * change left files behind. Access comes from the scenario set beforehand and is remembered, so
 * tests that vary it set up a fresh home for each case.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "LivePhotoFixtures.hpp"
#include "Photos/PHAsset.hpp"
#include "Photos/PHAssetCollection.hpp"
#include "Photos/PHAssetResource.hpp"
#include "PhotosTestSupport.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A still and a movie form a Live Photo only when both carry the same identifier. The tests write
// this one into both files, or into one of them to make a mismatch.
const std::string kIdentifier = "6A1C2B3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";

// The error code argument turns a folder that does not exist into an empty result instead of an
// exception, so a check that nothing was stored also works when the asset folder was never
// created. Directories themselves are not listed.
std::vector<fs::path> filesUnder(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
        if (entry.is_regular_file()) found.push_back(entry.path());
    return found;
}

class PhotoLibraryTest : public PhotosTest {
protected:
    fs::path assetFolder() const { return fs::path(AppContainer::photoLibraryPath()) / "DCIM"; }

    // The request is made inside the block because creationRequestForAsset gives null outside one.
    // The path is captured by value, so the block does not depend on this function's locals.
    ChangeOutcome addPhoto(const std::string& bytes, const std::string& name = "photo.jpg") {
        const auto path = write(name, bytes);
        return change([path] {
            PHAssetCreationRequest::creationRequestForAsset()->addResourceWithType(
                PHAssetResourceTypePhoto, NSURL::fileURLWithPath(path));
        });
    }
    // The source is clip.mov on each call, so a second video overwrites the first source. That
    // does no harm, as the library holds its own copy by then.
    ChangeOutcome addVideo(const std::string& bytes) {
        const auto path = write("clip.mov", bytes);
        return change([path] {
            PHAssetChangeRequest::creationRequestForAssetFromVideoAtFileURL(NSURL::fileURLWithPath(path));
        });
    }
};

// A scenario that says nothing about photos grants access, while an access word that is not known,
// such as "maybe", counts as denied.
TEST_F(PhotoLibraryTest, TheFirstRequestTakesTheScenarioAnswerOffTheMainQueueAndRemembersIt) {
    const struct {
        json scenario;
        PHAuthorizationStatus answer;
    } cases[] = {
        {json::object(), PHAuthorizationStatusAuthorized},
        {{{"photos", {{"access", "granted"}}}}, PHAuthorizationStatusAuthorized},
        {{{"photos", {{"access", "denied"}}}}, PHAuthorizationStatusDenied},
        {{{"photos", {{"access", "limited"}}}}, PHAuthorizationStatusLimited},
        {{{"photos", {{"access", "restricted"}}}}, PHAuthorizationStatusRestricted},
        {{{"photos", {{"access", "maybe"}}}}, PHAuthorizationStatusDenied},
    };
    for (const auto& c : cases) {
        // The answer is remembered, so without a new home the first case would decide all the
        // later ones.
        TempDir freshHome;
        ASSERT_TRUE(AppContainer::setup(freshHome.path().string()));
        Scenario::set(c.scenario);
        const auto before = PHPhotoLibrary::authorizationStatus();
        // Restricted access is known without asking. The other answers stay undetermined until the
        // first request, even though the scenario already holds them.
        EXPECT_EQ(before, c.answer == PHAuthorizationStatusRestricted ? PHAuthorizationStatusRestricted
                                                                      : PHAuthorizationStatusNotDetermined)
            << c.scenario;

        std::promise<AnswerPlace> place;
        std::promise<PHAuthorizationStatus> answer;
        // The callback runs on another thread and hands its results over through the promises.
        // Both get calls below wait for it, which keeps the captured references valid while it
        // writes them.
        PHPhotoLibrary::requestAuthorization([&](PHAuthorizationStatus status) {
            place.set_value(AnswerPlace::here());
            answer.set_value(status);
        });
        EXPECT_EQ(answer.get_future().get(), c.answer) << c.scenario;
        const auto where = place.get_future().get();
        EXPECT_FALSE(where.mainThread);
        EXPECT_EQ(where.queueLabel, PHPhotoLibrary::kQueueLabel);

        // Remembered: a later scenario does not change it, nor does a new library object (a restart).
        Scenario::set(
            {{"photos", {{"access", c.answer == PHAuthorizationStatusDenied ? "granted" : "denied"}}}});
        // The scenario now contradicts the first answer: a denied case is switched to granted and
        // the others to denied. Getting the same answer again therefore proves that it was not
        // read from the scenario.
        EXPECT_EQ(requestAccess(), c.answer);
        PHPhotoLibrary::resetSharedPhotoLibrary();
        EXPECT_EQ(PHPhotoLibrary::authorizationStatus(), c.answer) << c.scenario;
    }
}

// With "asked" set, the status is denied at once, without any call to requestAuthorization.
TEST_F(PhotoLibraryTest, AScenarioMaySayThePromptWasAnsweredBefore) {
    Scenario::set({{"photos", {{"access", "denied"}, {"asked", true}}}});
    EXPECT_EQ(PHPhotoLibrary::authorizationStatus(), PHAuthorizationStatusDenied);
}

TEST_F(PhotoLibraryTest, ALivePhotoPairBecomesOneAssetHoldingBothFiles) {
    const std::string still = fixtures::jpeg(kIdentifier);
    const std::string movie = fixtures::movie(kIdentifier);
    const auto outcome = addPair(write("IMG.JPG", still), write("IMG.MOV", movie));
    ASSERT_TRUE(outcome.success) << (outcome.error ? outcome.error->localizedDescription : "");
    EXPECT_FALSE(outcome.place.mainThread);
    EXPECT_EQ(outcome.place.queueLabel, PHPhotoLibrary::kQueueLabel);

    const auto assets = PHAsset::fetchAssetsWithOptions(std::nullopt);
    ASSERT_EQ(assets.count(), 1u);
    const auto asset = assets.firstObject();
    EXPECT_EQ(asset->mediaType(), PHAssetMediaTypeImage);
    // Masking tests the Live Photo bit alone, so other subtype bits would not fail the check.
    EXPECT_EQ(asset->mediaSubtypes() & PHAssetMediaSubtypePhotoLive, PHAssetMediaSubtypePhotoLive);
    EXPECT_EQ(asset->pixelWidth(), 8u);
    EXPECT_EQ(asset->pixelHeight(), 6u);
    EXPECT_EQ(asset->record().contentIdentifier, kIdentifier);
    // Comparing whole contents shows that both files are stored byte for byte, without being
    // encoded again.
    EXPECT_EQ(readFile(asset->photoFilePath()), still);
    EXPECT_EQ(readFile(asset->videoFilePath()), movie);
    // The two stored files share a base name and differ in their extension.
    EXPECT_EQ(fs::path(asset->photoFilePath()).stem(), fs::path(asset->videoFilePath()).stem());

    const auto resources = PHAssetResource::assetResourcesForAsset(asset);
    ASSERT_EQ(resources.size(), 2u);
    // The photo is listed first although addPair adds the paired video first, so the resource
    // order does not follow the order of adding.
    EXPECT_EQ(resources[0].type, PHAssetResourceTypePhoto);
    EXPECT_EQ(resources[0].originalFilename, "IMG.JPG");
    EXPECT_EQ(resources[1].type, PHAssetResourceTypePairedVideo);
    EXPECT_EQ(resources[1].uniformTypeIdentifier, "com.apple.quicktime-movie");

    // The source files are copied, not taken.
    EXPECT_TRUE(fs::exists(files / "IMG.JPG"));
    EXPECT_TRUE(fs::exists(files / "IMG.MOV"));
}

TEST_F(PhotoLibraryTest, PairsThatAreNoLivePhotoAreRefusedAndLeaveNothing) {
    // Starts from a movie that would match the still and lets the case alter one option. A refusal
    // can then be put down to that option alone.
    auto movieWith = [](auto change) {
        fixtures::MovieOptions o;
        o.identifier = kIdentifier;
        change(o);
        return fixtures::movie(o);
    };
    const struct {
        const char* name;
        std::string still;
        std::string movie;
    } cases[] = {
        {"different identifiers", fixtures::jpeg(kIdentifier), fixtures::movie(std::string("B-OTHER"))},
        {"still without identifier", fixtures::jpeg(std::nullopt), fixtures::movie(kIdentifier)},
        {"movie without identifier", fixtures::jpeg(kIdentifier), fixtures::movie(std::nullopt)},
        {"no still-image-time track", fixtures::jpeg(kIdentifier),
         movieWith([](auto& o) { o.stillImageTimeTrack = false; })},
        {"identifier in the ISO meta form", fixtures::jpeg(kIdentifier),
         movieWith([](auto& o) { o.isoMeta = true; })},
        {"movie without video", fixtures::jpeg(kIdentifier),
         movieWith([](auto& o) { o.videoTrack = false; })},
        {"still that is no image", "not an image", fixtures::movie(kIdentifier)},
        {"movie that is no movie", fixtures::jpeg(kIdentifier), "not a movie"},
    };
    for (const auto& c : cases) {
        // The same two source names are overwritten in each case. They lie outside the asset
        // folder, so they do not disturb the check for leftovers at the end.
        const auto outcome = addPair(write("IMG.JPG", c.still), write("IMG.MOV", c.movie));
        EXPECT_FALSE(outcome.success) << c.name;
        // This has to stop the test when no error came, because the next lines read through the
        // optional.
        ASSERT_TRUE(outcome.error) << c.name;
        EXPECT_EQ(outcome.error->domain, PHPhotosErrorDomain) << c.name;
        EXPECT_EQ(outcome.error->code, PHPhotosErrorInvalidResource) << c.name;
        EXPECT_FALSE(outcome.place.mainThread);
    }
    // Checked once after all the cases, so a leftover from any of them shows up. Both sides count:
    // an index entry without files would fail the first check, and files without an entry the
    // second.
    EXPECT_EQ(PHAsset::fetchAssetsWithOptions(std::nullopt).count(), 0u);
    EXPECT_TRUE(filesUnder(assetFolder()).empty());
}

TEST_F(PhotoLibraryTest, ResourceSetsThatMakeNoAssetAreRefused) {
    const auto still = write("IMG.JPG", fixtures::jpeg(kIdentifier));
    const auto movie = write("IMG.MOV", fixtures::movie(kIdentifier));
    // Resources are kept in a vector because the order of adding is part of the case, as the photo
    // before its paired video shows.
    const struct {
        const char* name;
        std::vector<std::pair<PHAssetResourceType, std::string>> resources;
    } cases[] = {
        {"nothing", {}},
        {"paired video alone", {{PHAssetResourceTypePairedVideo, movie}}},
        {"two photos", {{PHAssetResourceTypePhoto, still}, {PHAssetResourceTypePhoto, still}}},
        {"photo and plain video", {{PHAssetResourceTypePhoto, still}, {PHAssetResourceTypeVideo, movie}}},
        // The paired video then the photo (addPair) makes a Live Photo; the other order does not.
        {"photo before its paired video",
         {{PHAssetResourceTypePhoto, still}, {PHAssetResourceTypePairedVideo, movie}}},
        {"adjustment data", {{PHAssetResourceTypeAdjustmentData, still}}},
        {"missing file", {{PHAssetResourceTypePhoto, (files / "absent.jpg").string()}}},
    };
    for (const auto& c : cases) {
        // Holding the case by reference works because change returns an outcome, and so has run
        // the block, before the loop moves on.
        const auto outcome = change([&c] {
            auto request = PHAssetCreationRequest::creationRequestForAsset();
            for (const auto& [type, path] : c.resources)
                request->addResourceWithType(type, NSURL::fileURLWithPath(path));
        });
        EXPECT_FALSE(outcome.success) << c.name;
        // The 0 stands for no error at all, so a missing error fails the comparison instead of
        // reading an empty optional.
        EXPECT_EQ(outcome.error ? outcome.error->code : 0, PHPhotosErrorInvalidResource) << c.name;
    }
    // One bad request fails the whole change: the good one in the same block is not added either.
    const auto mixed = change([&] {
        PHAssetChangeRequest::creationRequestForAssetFromImageAtFileURL(NSURL::fileURLWithPath(still));
        PHAssetCreationRequest::creationRequestForAsset()->addResourceWithType(PHAssetResourceTypePairedVideo,
                                                                               NSURL::fileURLWithPath(movie));
    });
    // The second request is a paired video without a photo, which was refused on its own above.
    // The image requested before it must not reach the index or the asset folder.
    EXPECT_FALSE(mixed.success);
    EXPECT_EQ(PHAsset::fetchAssetsWithOptions(std::nullopt).count(), 0u);
    EXPECT_TRUE(filesUnder(assetFolder()).empty());
    // Requests exist only within a change block. Callers elsewhere get null and must not use the
    // result unchecked.
    EXPECT_EQ(PHAssetCreationRequest::creationRequestForAsset(), nullptr) << "outside a change block";
}

// The two refusals carry different error codes, so a caller can tell the user's own denial from a
// restriction. Limited access is enough for adding.
TEST_F(PhotoLibraryTest, OnlyAuthorisedOrLimitedAccessAddsAssets) {
    const struct {
        const char* access;
        bool added;
        long code;
    } cases[] = {
        {"granted", true, 0},
        {"limited", true, 0},
        {"denied", false, PHPhotosErrorAccessUserDenied},
        {"restricted", false, PHPhotosErrorAccessRestricted},
    };
    for (const auto& c : cases) {
        TempDir freshHome;
        ASSERT_TRUE(AppContainer::setup(freshHome.path().string()));
        Scenario::set({{"photos", {{"access", c.access}}}});
        // Not asked yet: the change asks first, as the platform's prompt does.
        const auto outcome = addPhoto(fixtures::jpeg(std::nullopt));
        EXPECT_EQ(outcome.success, c.added) << c.access;
        EXPECT_EQ(outcome.error ? outcome.error->code : 0, c.code) << c.access;
        // Counts in the store itself, which shows what was written whatever the fetches below
        // choose to reveal.
        EXPECT_EQ(PHPhotoLibrary::sharedPhotoLibrary()->store().count({}), c.added ? 1u : 0u) << c.access;
        // Without access the library shows nothing, even what is there.
        EXPECT_EQ(PHAsset::fetchAssetsWithOptions(std::nullopt).count(), c.added ? 1u : 0u) << c.access;
        // Without access even the user library album is missing from the result. An empty album in
        // its place would give a count of 1.
        EXPECT_EQ(
            PHAssetCollection::fetchAssetCollectionsWithType(
                PHAssetCollectionTypeSmartAlbum, PHAssetCollectionSubtypeSmartAlbumUserLibrary, std::nullopt)
                .count(),
            c.added ? 1u : 0u);
    }
}

TEST_F(PhotoLibraryTest, TheIndexSurvivesARestart) {
    ASSERT_TRUE(addPhoto(fixtures::jpeg(std::nullopt)).success);
    // Moves the clock so that the assets get different creation dates. The order of the records,
    // which the comparison by index relies on, is then fixed.
    advance(60);
    ASSERT_TRUE(
        addPair(write("IMG.JPG", fixtures::jpeg(kIdentifier)), write("IMG.MOV", fixtures::movie(kIdentifier)))
            .success);
    advance(60);
    ASSERT_TRUE(addVideo(fixtures::movie(std::nullopt)).success);
    const auto before = PHPhotoLibrary::sharedPhotoLibrary()->fetchAssetRecords({});
    ASSERT_EQ(before.size(), 3u);

    // The shared library is dropped before a second object opens the same folder, so the records
    // below have to come from disk and not from memory.
    PHPhotoLibrary::resetSharedPhotoLibrary();
    auto restarted = std::make_shared<PHPhotoLibrary>(AppContainer::photoLibraryPath());
    const auto after = restarted->fetchAssetRecords({});
    ASSERT_EQ(after.size(), 3u);
    // Both lists come from the same query without options, so equal positions must hold equal
    // assets.
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].localIdentifier, before[i].localIdentifier);
        EXPECT_EQ(after[i].mediaType, before[i].mediaType);
        EXPECT_EQ(after[i].mediaSubtypes, before[i].mediaSubtypes);
        EXPECT_DOUBLE_EQ(after[i].creationDate, before[i].creationDate);
        EXPECT_EQ(after[i].photoFile, before[i].photoFile);
        EXPECT_EQ(after[i].videoFile, before[i].videoFile);
    }
    // Records come oldest first: the photo at 0 seconds, the pair at 60 and the video at 120. The
    // first gap is therefore 60 and the last record is the video.
    EXPECT_DOUBLE_EQ(after[1].creationDate - after[0].creationDate, 60);
    EXPECT_EQ(after[2].mediaType, PHAssetMediaTypeVideo);
    EXPECT_DOUBLE_EQ(after[2].duration, 1.0);

    // Adding after the restart goes on with new file names.
    ASSERT_TRUE(change(restarted, [path = write("more.jpg", fixtures::jpeg(std::nullopt))] {
                    PHAssetChangeRequest::creationRequestForAssetFromImageAtFileURL(
                        NSURL::fileURLWithPath(path));
                }).success);
    // One photo, two files of the pair, one video and the new photo make 5. A file name used again
    // after the restart would overwrite an older file and leave only 4.
    EXPECT_EQ(filesUnder(assetFolder()).size(), 5u);
}

// The assets are added one second apart: a photo at 0, a video at 1, a Live Photo at 2 and another
// video at 3. The expected orders and counts below follow from this timeline.
TEST_F(PhotoLibraryTest, FetchesFilterByMediaTypeSortNewestFirstAndWalkSmartAlbums) {
    ASSERT_TRUE(addPhoto(fixtures::jpeg(std::nullopt)).success);
    advance(1);
    ASSERT_TRUE(addVideo(fixtures::movie(std::nullopt)).success);
    advance(1);
    ASSERT_TRUE(
        addPair(write("IMG.JPG", fixtures::jpeg(kIdentifier)), write("IMG.MOV", fixtures::movie(kIdentifier)))
            .success);
    advance(1);
    ASSERT_TRUE(addVideo(fixtures::movie(std::nullopt)).success);

    PHFetchOptions newestImages = PHFetchOptions::withMediaType(PHAssetMediaTypeImage);
    // The false asks for descending order, so the latest creation date comes first.
    newestImages.sortDescriptors = {NSSortDescriptor::sortDescriptorWithKey("creationDate", false)};
    const auto images = PHAsset::fetchAssetsWithOptions(newestImages);
    ASSERT_EQ(images.count(), 2u);
    // The Live Photo counts as an image. Added at second 2, it comes before the plain photo from
    // second 0.
    EXPECT_EQ(images.objectAtIndex(0)->mediaSubtypes(), PHAssetMediaSubtypePhotoLive);
    EXPECT_EQ(images.objectAtIndex(1)->mediaSubtypes(), PHAssetMediaSubtypeNone);
    // An index past the end gives null rather than an error.
    EXPECT_EQ(images.objectAtIndex(2), nullptr);

    const auto oldestFirst = PHAsset::fetchAssetsWithOptions(std::nullopt);
    ASSERT_EQ(oldestFirst.count(), 4u);
    // Without options the order is by creation date, oldest first.
    EXPECT_LT(oldestFirst.firstObject()->creationDate(), oldestFirst.lastObject()->creationDate());

    // Every smart album for the regular-album subtype; the user library alone for 209.
    const auto all = PHAssetCollection::fetchAssetCollectionsWithType(
        PHAssetCollectionTypeSmartAlbum, PHAssetCollectionSubtypeAlbumRegular, std::nullopt);
    std::vector<long> subtypes;
    for (const auto& album : all) subtypes.push_back(album->assetCollectionSubtype());
    // The order matters as well as the content, because the checks below pick the videos album at
    // index 1 and the Live Photos album at index 2.
    EXPECT_EQ(subtypes, (std::vector<long>{209, 202, 213}));
    const auto library = PHAssetCollection::fetchAssetCollectionsWithType(
        PHAssetCollectionTypeSmartAlbum, PHAssetCollectionSubtypeSmartAlbumUserLibrary, std::nullopt);
    ASSERT_EQ(library.count(), 1u);
    // The album does not offer a number up front. A caller who needs one has to fetch the assets
    // and count them.
    EXPECT_EQ(library.firstObject()->estimatedAssetCount(), NSNotFound);
    EXPECT_EQ(PHAssetCollection::fetchAssetCollectionsWithType(
                  PHAssetCollectionTypeAlbum, PHAssetCollectionSubtypeAlbumRegular, std::nullopt)
                  .count(),
              0u);

    PHFetchOptions newestVideos = PHFetchOptions::withMediaType(PHAssetMediaTypeVideo);
    newestVideos.sortDescriptors = {NSSortDescriptor::sortDescriptorWithKey("creationDate", false)};
    const auto videos = PHAsset::fetchAssetsInAssetCollection(library.firstObject(), newestVideos);
    ASSERT_EQ(videos.count(), 2u);
    // The album fetch applies the options too: the video from second 3 comes before the one from
    // second 1, and both images are left out.
    EXPECT_GT(videos.objectAtIndex(0)->creationDate(), videos.objectAtIndex(1)->creationDate());
    EXPECT_EQ(PHAsset::fetchAssetsInAssetCollection(all.objectAtIndex(2), std::nullopt).count(), 1u)
        << "Live Photos";
    EXPECT_EQ(PHAsset::fetchAssetsInAssetCollection(all.objectAtIndex(1), std::nullopt).count(), 2u)
        << "videos";
    EXPECT_EQ(
        PHAsset::fetchAssetsWithLocalIdentifiers({videos.firstObject()->localIdentifier()}, std::nullopt)
            .count(),
        1u);
}

TEST_F(PhotoLibraryTest, MovedFilesLeaveTheirSourceOnlyOnSuccess) {
    const auto still = write("IMG.JPG", fixtures::jpeg(kIdentifier));
    // The movie starts with an identifier that does not match the still, so the first attempt is
    // refused.
    const auto movie = write("IMG.MOV", fixtures::movie(std::string("OTHER")));
    auto addMoving = [&] {
        return change([&] {
            PHAssetResourceCreationOptions move;
            move.shouldMoveFile = true;
            auto request = PHAssetCreationRequest::creationRequestForAsset();
            // The paired video goes in before the photo, the order that makes a Live Photo. Both
            // carry the move option, so both sources are at stake.
            request->addResourceWithType(PHAssetResourceTypePairedVideo, NSURL::fileURLWithPath(movie), move);
            request->addResourceWithType(PHAssetResourceTypePhoto, NSURL::fileURLWithPath(still), move);
        });
    };
    EXPECT_FALSE(addMoving().success);
    // A refused change must not cost the caller the source files, even though a move was asked
    // for.
    EXPECT_TRUE(fs::exists(still) && fs::exists(movie));

    // The matching movie replaces the old one at the same path, so the same lambda can be run
    // again and now succeeds.
    writeFile(movie, fixtures::movie(kIdentifier));
    EXPECT_TRUE(addMoving().success);
    // Neither source may remain. The two files now found in the asset folder are the moved ones.
    EXPECT_FALSE(fs::exists(still) || fs::exists(movie));
    EXPECT_EQ(filesUnder(assetFolder()).size(), 2u);
}

TEST_F(PhotoLibraryTest, ADamagedIndexIsSetAsideAndANewOneStarted) {
    const fs::path folder = AppContainer::photoLibraryPath();
    fs::create_directories(folder);
    // An SQLite database starts with a fixed header text, so a file filled with the letter x
    // cannot be opened as one. It has to be there before the library object is made, as that is
    // what opens the index.
    writeFile(folder / "Photos.sqlite", std::string(4096, 'x'));
    auto library = std::make_shared<PHPhotoLibrary>(folder.string());
    ASSERT_TRUE(library->store().isOpen()) << library->store().openError();
    // A successful add proves that the new index can be written to, which an open store alone
    // would not show.
    EXPECT_TRUE(change(library, [path = write("a.jpg", fixtures::jpeg(std::nullopt))] {
                    PHAssetChangeRequest::creationRequestForAssetFromImageAtFileURL(
                        NSURL::fileURLWithPath(path));
                }).success);
    // The damaged file is looked for by the start of its name, since the text after the prefix is
    // not fixed here. Its content is compared as well, so an index that was emptied or rewritten
    // before being renamed would fail.
    bool setAside = false;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind("Photos.sqlite.damaged-", 0) == 0)
            setAside = readFile(entry.path()) == std::string(4096, 'x');
    EXPECT_TRUE(setAside);
}

}  // namespace
