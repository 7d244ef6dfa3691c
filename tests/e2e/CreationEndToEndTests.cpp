// The template studio against wallpaper-backend on a loopback port, driven by taps as a user would:
// make tab → the server's template → its preview (the package downloaded and unpacked) → photo import
// through the system picker → export → save. The saved Live Photo's still and movie are paired by
// exiftool; the movie is kept in "MyMake" and, reopened from my makes, saved once more.

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "AVFoundation/AudioOutput.hpp"
#include "BuildSettingsTable.hpp"
#include "Common/FileToolMgr.hpp"
#include "Common/UIBaseNavigationController.hpp"
#include "Creation/ExportVideoAndPlayViewController.hpp"
#include "Creation/FourTabBarViewController.hpp"
#include "Creation/MyMakeVideoViewController.hpp"
#include "Creation/TempleDesMakeViewController.hpp"
#include "Creation/TemplePlayVideoViewController.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/Scenario.hpp"
#include "Graphics/UIImage.hpp"
#include "LocalBackend/BackendServer.hpp"
#include "Media/AVPlayerManager.hpp"
#include "Photos/PHAsset.hpp"
#include "Photos/PHAssetCreationRequest.hpp"
#include "Photos/PHPhotoLibrary.hpp"
#include "Support/MediaFixtures.hpp"
#include "Support/ShellTestSupport.hpp"
#include "UIKit/UICollectionView.hpp"
#include "UIKit/UIImagePickerController.hpp"
#include "UIKit/UITableView.hpp"

namespace {

namespace fs = std::filesystem;

// Everything runs in the test process: the backend server, the photo library and the real view
// controllers, with synthetic touches moving from screen to screen. The server and the media
// writers need real time while the interface follows a manual clock, so waits for them go through
// until(), which gives both a slice on each turn. Views are looked up by text or accessibility
// identifier in the visible windows, controllers by casting the top of the navigation stack. The
// single test is one chain in which a stage needs what the earlier ones left: the unpacked
// template, the chosen photo, the kept movie and the number of Live Photos.
std::string sharedContentDirectory() {
    const char* home = std::getenv("XDG_DATA_HOME");
    const std::string base = home && *home ? home : fs::temp_directory_path().string();
    // An unset or empty XDG_DATA_HOME falls back to the temporary directory. The format number
    // ends the folder's name, so content of one format is not mixed with that of another.
    return base + "/local-backend-tests/content-" + std::to_string(ContentGenerator::kFormat);
}

// Searches depth first and tests a view before its children, so an outer match wins over an inner
// one. A hidden view ends the search of its whole branch, even if a subview below it would match.
// The result is a bare pointer that lasts only as long as the hierarchy keeps the view.
UIView* findIn(UIView* view, const std::function<bool(UIView&)>& match) {
    if (!view || view->isHidden()) return nullptr;
    if (match(*view)) return view;
    for (const auto& sub : view->subviews())
        if (UIView* found = findIn(sub.get(), match)) return found;
    return nullptr;
}

class CreationEndToEndTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        AudioOutput::setDeviceAllowed(false);
        // Photo access is granted and ads end in none, so that neither a permission question nor
        // an ad comes between the taps.
        Scenario::set({{"photos", {{"access", "granted"}}}, {"ads", {{"default", {{"outcome", "none"}}}}}});
        PHPhotoLibrary::resetSharedPhotoLibrary();
        BackendServer::Options options;
        // The server's own data lives in this test's temporary folder, while the content folder is
        // shared by runs in the same environment.
        options.dataDirectory = data.path().string();
        options.keysDirectory = std::string(wp_generated::kLocalSettingsDir);
        options.contentDirectory = sharedContentDirectory();
        options.content = ContentGenerator::Options::compact();
        options.quiet = true;
        server = std::make_unique<BackendServer>(options);
        std::string error;
        ASSERT_TRUE(server->start(&error)) << error;
        // The address is read after start() has succeeded and before the test builds a screen, so
        // the first requests already go to this server.
        BuildSettings::setBackendOverride(server->baseURL());
    }
    // The order matters: windows are hidden and the screens and players released first, then the
    // clock and the main loop run once more so that pending callbacks finish while the server
    // still exists. The null check on the server covers a SetUp that failed before creating it.
    void TearDown() override {
        for (UIWindow* w : UIWindow::visibleWindowsFrontToBack()) w->setHidden(true);
        navigation.reset();
        AVPlayerManager::shareManager().removeAllPlayers();
        advance(1);
        RunLoop::main().drain();
        if (server) server->stop();
        server.reset();
        PHPhotoLibrary::resetSharedPhotoLibrary();
        Scenario::clear();
        ShellTest::TearDown();
    }

    // Real time for the server and the media writers; manual time for the rest.
    void until(const std::function<bool()>& condition, double clockStep = 0.1) {
        // At most 2400 turns of 0.025 s, about 60 s of real time; with the default step the manual
        // clock moves up to 240 s meanwhile. The condition is tested many times, so it must bear
        // repetition, and one that already holds costs no turn.
        for (int i = 0; i < 2400 && !condition(); ++i) {
            RunLoop::main().waitFor(condition, 0.025);
            advance(clockStep);
        }
        // A failed ASSERT returns from this helper only. The calling test goes on and must check
        // for itself whatever it needs next.
        ASSERT_TRUE(condition());
    }
    // Layout comes first so that the frame is current. The touch goes to the centre in window
    // coordinates: a frame at (100, 200) of size 80 by 40 is touched at (140, 220). It is
    // delivered to the frontmost window and not to the view itself, so a window lying on top
    // receives it instead. The last advance gives transitions started by the tap time to run.
    void tapView(UIView* view) {
        ASSERT_TRUE(view);
        window->layoutIfNeeded();
        const CGRect frame = view->convertRectToView(view->bounds(), nullptr);
        const CGPoint p{CGRectGetMidX(frame), CGRectGetMidY(frame)};
        UIWindow* front = UIWindow::visibleWindowsFrontToBack().front();
        front->handleTouch(UITouchPhase::Began, p, now());
        front->handleTouch(UITouchPhase::Ended, p, now());
        advance(1);
    }
    // Windows are searched front to back and the text must match exactly, so a text present in two
    // windows gives the one in front. A miss returns null, which tapView() reports as a failure.
    UIView* viewWithText(const std::string& text) {
        for (UIWindow* w : UIWindow::visibleWindowsFrontToBack())
            if (UIView* v = findIn(w, [&](UIView& v) { return v.displayedText() == text; })) return v;
        return nullptr;
    }
    UIView* viewWithId(const std::string& id) {
        for (UIWindow* w : UIWindow::visibleWindowsFrontToBack())
            if (UIView* v = findIn(w, [&](UIView& v) { return v.accessibilityIdentifier == id; })) return v;
        return nullptr;
    }
    template <class T>
    std::shared_ptr<T> topAs() {
        // The cast gives null when another kind of screen is on top, so asserting the result also
        // checks that the last tap led where it should.
        return std::dynamic_pointer_cast<T>(navigation->topViewController());
    }
    void seedPhoto() {
        CGImageRef image = CGImage::create(600, 800);
        // Rows are found through the stride, because a row in memory may be longer than 600 pixels
        // of 4 bytes. The halves meet at row 400.
        for (int y = 0; y < 800; ++y)
            for (int x = 0; x < 600; ++x)
                reinterpret_cast<std::uint32_t*>(image->data() + y * image->stride())[x] =
                    y < 400 ? 0xFF20A0E0u : 0xFFE0A020u;
        image->markDirty();
        const std::string path = (data / "photo.jpg").string();
        writeFile(path, *encodeJPEG(image, 90));
        // The promise turns the completion callback into a blocking wait. The main loop does not
        // run during get(), so the callback has to come from elsewhere or the wait would not end.
        // Capturing the promise by reference works because this function stays until the value is
        // set.
        std::promise<bool> done;
        PHPhotoLibrary::sharedPhotoLibrary()->performChanges(
            [path] {
                PHAssetCreationRequest::creationRequestForAsset()->addResourceWithType(
                    PHAssetResourceTypePhoto, NSURL::fileURLWithPath(path), {});
            },
            [&done](bool ok, const std::optional<NSError>&) { done.set_value(ok); });
        ASSERT_TRUE(done.get_future().get());
    }
    // Subtypes are bit flags, hence the mask. The seeded plain photo is filtered out, so the count
    // starts at 0, and the test reads index 0 as the first save and index 1 as the second, relying
    // on the fetch order.
    std::vector<PHAssetPtr> liveAssets() {
        std::vector<PHAssetPtr> out;
        const auto all = PHAsset::fetchAssetsWithOptions(std::nullopt);
        for (NSUInteger i = 0; i < all.count(); ++i)
            if (all.objectAtIndex(i)->mediaSubtypes() & PHAssetMediaSubtypePhotoLive)
                out.push_back(all.objectAtIndex(i));
        return out;
    }
    // exiftool joins the still and the movie by their identifier.
    void expectPairedByExiftool(const PHAssetPtr& asset) {
        const std::string identifier = media_fixtures::exiftool(asset->photoFilePath(), "MediaGroupUUID");
        // A UUID in text form has 36 characters: 32 hex digits and 4 hyphens. Without this check
        // two missing tags would compare as equal empty strings and pass as a pair.
        EXPECT_EQ(identifier.size(), 36u);
        EXPECT_EQ(media_fixtures::exiftool(asset->videoFilePath(), "ContentIdentifier"), identifier);
        EXPECT_EQ(asset->record().contentIdentifier, identifier);
    }
    // The count is the total of Live Photos expected in the library afterwards, not the number
    // added: 1 for the first save, 2 for the second.
    void saveAndWait(const std::shared_ptr<ExportVideoAndPlayViewController>& screen, std::size_t count) {
        until([&] { return screen->mainView->saveAlbumBtn->isEnabled() && !screen->isProcessingLivePhoto; });
        tapView(screen->mainView->saveAlbumBtn.get());
        until([&] { return liveAssets().size() == count; });
        // A step of 0 holds the manual clock still, so the message cannot time out before it is
        // seen; the advance after it lets time go on.
        until([&] { return viewWithText(ExportVideoAndPlayViewController::kSavedText) != nullptr; }, 0);
        advance(2);
    }

    // Members are destroyed in reverse order, so the folder declared first outlives the server
    // that works in it.
    TempDir data;
    std::unique_ptr<BackendServer> server;
    UINavigationControllerPtr navigation;
};

TEST_F(CreationEndToEndTest, TemplateToASavedLivePhotoKeptAndReopenedFromMyMakes) {
    // The photo must be in the library before the picker opens, or its grid would have no cell to
    // tap.
    seedPhoto();
    auto tab = std::make_shared<FourTabBarViewController>();
    navigation = UIBaseNavigationController::initWithRootViewController(tab);
    show(navigation);
    until([&] { return !tab->paperMakeNewV->listDataArr.empty(); });
    const TemDesModelPtr model = tab->paperMakeNewV->listDataArr.front();

    // The template's cell (item 0), then the preview installs its package.
    auto& grid = *tab->paperMakeNewV->listCollectionView;
    // A collection view has cells only for items laid out on screen, so the grid is laid out,
    // scrolled without animation and laid out again before the cell is asked for. Item 0 belongs
    // to the model taken from the front of the list above.
    grid.layoutIfNeeded();
    grid.scrollToItemAtIndexPath(NSIndexPath::indexPathForItem(0, 0), UICollectionViewScrollPosition::None,
                                 false);
    grid.layoutIfNeeded();
    tapView(grid.cellForItemAtIndexPath(NSIndexPath::indexPathForItem(0, 0)).get());
    auto preview = topAs<TemplePlayVideoViewController>();
    ASSERT_TRUE(preview);
    // The make button's existence is the sign that the package is installed: the three files are
    // checked right after it with no further wait.
    until([&] { return preview->nowMakeBtn != nullptr; });
    const std::string folder = FileToolMgr::getTempleDesSavePathInDocument() + "/" + model->videoId;
    for (const char* name : {"mvRGB.mp4", "mvAlpha.mp4", "mvJson.json"})
        EXPECT_TRUE(fs::is_regular_file(fs::path(folder) / name)) << name;

    // "制作同款" → the photo import → the system picker with its square crop.
    tapView(viewWithText("制作同款"));
    auto import = topAs<TempleDesMakeViewController>();
    ASSERT_TRUE(import);
    tapView(import->templeDesMCV->selectAlbumBtn.get());
    until([&] { return viewWithId("picker.albums") != nullptr; });
    auto albums = dynamic_cast<UITableView*>(viewWithId("picker.albums"));
    ASSERT_TRUE(albums);
    // The condition does the layout itself, since albums may arrive on any turn and cells come
    // into being only when the table is laid out. The photo grid below is awaited in the same way.
    until([&] {
        window->layoutIfNeeded();
        albums->layoutIfNeeded();
        return !albums->visibleCells().empty();
    });
    tapView(albums->visibleCells().at(0).get());
    until([&] { return viewWithId("picker.grid") != nullptr; });
    auto photos = dynamic_cast<UICollectionView*>(viewWithId("picker.grid"));
    until([&] {
        window->layoutIfNeeded();
        photos->layoutIfNeeded();
        return !photos->visibleCells().empty();
    });
    advance(1);  // the grid's push has ended
    tapView(photos->visibleCells().at(0).get());
    until([&] { return viewWithId("picker.choose") != nullptr; });
    advance(1);
    tapView(viewWithId("picker.choose"));
    // Both parts are needed: the cropped picture has come back, and the button tapped next is
    // visible, as the search by text skips hidden views.
    until([&] { return import->selectImgFromAlbum && !import->templeDesMCV->nowMakeBtn->isHidden(); });

    // "制作Live Photo" → the export composes, keeps the movie and builds the pair; save.
    tapView(viewWithText("制作Live Photo"));
    auto exportVC = topAs<ExportVideoAndPlayViewController>();
    ASSERT_TRUE(exportVC);
    // The back button is enabled once the composition has ended, well or badly. Only the save
    // button tells the two apart, so it is asserted and not awaited.
    until([&] { return exportVC->mainView->backBtn->isEnabled(); });
    ASSERT_TRUE(exportVC->mainView->saveAlbumBtn->isEnabled()) << "the composition failed";
    const std::string made = FileToolMgr::getTempleDesSavePathInDocument() + "/dodoradaduExport.mp4";
    const std::string kept = FileToolMgr::getMyMakeSavePathInDoc() + "/dodoradaduExport.mp4";
    ASSERT_TRUE(fs::is_regular_file(kept));
    // Comparing the bytes shows that the kept movie is a full copy of the export and not merely a
    // file of that name.
    EXPECT_EQ(readFile(kept), readFile(made));
    EXPECT_NE(media_fixtures::ffprobeStreams(kept, "codec_type").find("audio"), std::string::npos)
        << "the template's sound is in the movie";
    saveAndWait(exportVC, 1);
    expectPairedByExiftool(liveAssets()[0]);

    // My makes (the mine tab's "我的制作" pushes it) lists the kept movie and reopens it.
    navigation->popToRootViewControllerAnimated(false);
    advance(1);
    auto makes = std::make_shared<MyMakeVideoViewController>();
    navigation->pushViewController(makes, false);
    advance(1);
    // The list screen is created after the export, so it finds exactly the one movie kept above.
    ASSERT_EQ(makes->listDataMuArr.size(), 1u);
    EXPECT_EQ(makes->listDataMuArr[0]->videoPath, kept);
    makes->myMakeV->listCollectionView->layoutIfNeeded();
    tapView(makes->myMakeV->listCollectionView->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(0, 0))
                .get());
    auto again = topAs<ExportVideoAndPlayViewController>();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isAleradyMaked);
    // The first Live Photo is still in the library, so the second save brings the total to 2 and
    // the new pair is read at index 1.
    saveAndWait(again, 2);
    expectPairedByExiftool(liveAssets()[1]);
    EXPECT_EQ(fs::directory_iterator(FileToolMgr::getMyMakeSavePathInDoc())->path(), fs::path(kept))
        << "reopening keeps nothing new";
}

}  // namespace
