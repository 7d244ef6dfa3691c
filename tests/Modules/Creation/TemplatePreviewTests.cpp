// The template preview (installing the package when missing) and the photo import screen.

#include <filesystem>

#include <gtest/gtest.h>

#include "Backend/NetDataMgr.hpp"
#include "Common/FileToolMgr.hpp"
#include "Creation/ExportVideoAndPlayViewController.hpp"
#include "Creation/TempleDesMakeViewController.hpp"
#include "Creation/TemplePlayVideoViewController.hpp"
#include "Foundation/Scenario.hpp"
#include "Modules/Creation/CreationTestSupport.hpp"
#include "Modules/Creation/TemplateArchiveFixtures.hpp"
#include "Photos/PHPhotoLibrary.hpp"
#include "UIKit/SVProgressHUD.hpp"

namespace {

namespace fs = std::filesystem;

// Runs the two screens between the template list and the export: the preview, which fetches and
// unpacks a package that is not there yet, and the import screen, which hands a picked photo on. A
// preview case first settles what exists, either files in the template folder or bytes the test
// backend serves, then opens the screen and waits for the outcome. Success shows as playVideoView,
// failure as a loading view taken off the screen. The import fixture builds on the preview fixture
// for its template path and its teardown, which resets the shared photo library and the scenario.
class TemplatePreviewTest : public CreationScreenTest {
protected:
    void SetUp() override {
        CreationScreenTest::SetUp();
        // Read after the base SetUp, which has to have the container in place before a path in it
        // can be asked for.
        temple = FileToolMgr::getTempleDesSavePathInDocument();
    }
    void TearDown() override {
        // The photo library and the scenario are shared state, so they are reset here to keep one
        // case's access rights out of the next.
        PHPhotoLibrary::resetSharedPhotoLibrary();
        Scenario::clear();
        CreationScreenTest::TearDown();
    }
    // The package of template id served as "<id>.zip".
    void servePackage(const std::string& id) {
        // The default package is a complete one: a colour movie of one second with sound, the
        // alpha movie and the placement.
        template_fixtures::writePackageZip(work / (id + ".zip"), {});
        files[id + ".zip"] = readFile(work / (id + ".zip"));
    }
    // Everything follows from the id: "t2" gives the folder temple/t2 and the addresses of t2.jpg,
    // t2-preview.mp4 and t2.zip. The fields are set before the push, because showing the screen
    // starts the install.
    std::shared_ptr<TemplePlayVideoViewController> openPreview(const std::string& id) {
        auto preview = std::make_shared<TemplePlayVideoViewController>();
        preview->unzipVideoPath = temple + "/" + id;
        preview->fileName = id;
        preview->videoCoverBg = fileUrl(id + ".jpg");
        preview->videoPreviewURL = fileUrl(id + "-preview.mp4");
        preview->downloadVideoSrc = fileUrl(id + ".zip");
        showRoot(std::make_shared<UIViewController>());
        navigation->pushViewController(preview, false);
        // No clock step: a failure's toast is still up when the test looks.
        RunLoop::main().drain();
        return preview;
    }
    // Until the install has ended (the toast of a failure is still up).
    void waitForInstall(const std::shared_ptr<TemplePlayVideoViewController>& preview) {
        // Ends on either outcome. The order of the test matters: a template that was already
        // installed has no lottieLoadingView, and playVideoView being set keeps the null pointer
        // from being followed.
        waitUntil([&] { return preview->playVideoView || !preview->lottieLoadingView->superview(); }, 30);
    }
    std::vector<std::string> templeEntries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(temple)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir work;
    std::string temple;
};

TEST_F(TemplatePreviewTest, InstalledTemplateShowsItsControlsAtOnceWithoutTheArchive) {
    // Written straight into the template folder, so there is nothing to fetch or unpack.
    template_fixtures::writePackageFiles(fs::path(temple) / "t1", {});
    auto preview = openPreview("t1");
    ASSERT_TRUE(preview->playVideoView);
    EXPECT_FALSE(preview->lottieLoadingView);
    EXPECT_EQ(requestsTo(".zip"), 0);
    // On a 375 × 812 screen: the button 300 × 45, 70 pt above the bottom; the credit 9 pt under it.
    EXPECT_EQ(preview->nowMakeBtn->frame(), CGRectMake(37.5, 812 - 70 - 45, 300, 45));
    EXPECT_EQ(preview->makerLab->text(), BuildSettings::string("templeMakerLabel"));
    EXPECT_FALSE(preview->makerLab->text().empty());
    EXPECT_EQ(preview->makerLab->frame().origin, CGPointMake(20, 812 - 70 + 9));
    EXPECT_TRUE(textsIn(*preview->nowMakeBtn) == std::vector<std::string>{"制作同款"});
    EXPECT_EQ(CGRectGetMidY(preview->backBtn->frame()), 66);

    tapView(preview->nowMakeBtn);
    settle();
    auto make = topAs<TempleDesMakeViewController>();
    ASSERT_TRUE(make);
    EXPECT_EQ(make->unzipVideoPath, temple + "/t1");
}

TEST_F(TemplatePreviewTest, DownloadsAndUnpacksAMissingPackage) {
    servePackage("t2");
    auto preview = openPreview("t2");
    ASSERT_TRUE(preview->lottieLoadingView);
    ASSERT_TRUE(preview->backBtn) << "the way back comes with the cover";
    waitForInstall(preview);
    ASSERT_TRUE(preview->playVideoView);
    EXPECT_EQ(requestsTo("/files/t2.zip"), 1);
    EXPECT_EQ(templeEntries(), std::vector<std::string>{"t2"}) << "the archive is gone once unpacked";
    for (const char* name : {"mvRGB.mp4", "mvAlpha.mp4", "mvJson.json"})
        EXPECT_TRUE(fs::exists(fs::path(temple) / "t2" / name)) << name;
}

TEST_F(TemplatePreviewTest, TheBackButtonStaysAboveTheLoadingOverlayAndLeaves) {
    servePackage("t5");
    // Holds the answer back until openGate(), so the overlay is sure to be up while the button is
    // looked at and tapped.
    held.insert("t5.zip");
    auto preview = openPreview("t5");
    ASSERT_TRUE(preview->lottieLoadingView && preview->lottieLoadingView->superview());
    // Later subviews are drawn over earlier ones and are asked for touches first, so the button
    // has to come after the overlay to be reachable.
    const auto& subviews = preview->view()->subviews();
    const auto overlayAt = std::find(subviews.begin(), subviews.end(), preview->lottieLoadingView);
    const auto backAt = std::find(subviews.begin(), subviews.end(), preview->backBtn);
    EXPECT_GT(backAt, overlayAt) << "drawn above the overlay";
    // A finger on the back button while the package is still on its way.
    tapView(preview->backBtn);
    settle();
    EXPECT_NE(top(), preview) << "the preview is left";
    // The local pointer keeps the preview alive after it was left. Opening the gate and waiting
    // lets the install end before the fixture is torn down.
    backend.openGate();
    waitForInstall(preview);
}

TEST_F(TemplatePreviewTest, ArchiveAlreadyInTheFolderIsUnpackedWithoutADownload) {
    servePackage("t3");
    // The preview looks for the archive under the name derived from its address, so the copy must
    // carry that name and not simply "t3.zip".
    const std::string kept = NetDataMgr::localFileNameForURL(fileUrl("t3.zip"));
    fs::copy_file(work / "t3.zip", fs::path(temple) / kept);
    // No longer served, so a preview that went for the download would fail.
    files.erase("t3.zip");
    auto preview = openPreview("t3");
    waitForInstall(preview);
    EXPECT_TRUE(preview->playVideoView);
    EXPECT_EQ(requestsTo("/files/t3.zip"), 0);
}

TEST_F(TemplatePreviewTest, FailedInstallsLeaveTheCoverAndAToastAndTheNextTryDownloadsAgain) {
    // A download error.
    auto missing = openPreview("none");
    waitForInstall(missing);
    EXPECT_FALSE(missing->playVideoView);
    // The loading view still exists after a failure; it has only left its superview.
    EXPECT_FALSE(missing->lottieLoadingView->superview());
    EXPECT_TRUE(SVProgressHUD::isVisible());
    EXPECT_EQ(SVProgressHUD::sharedView()->statusLabel()->text(),
              TemplePlayVideoViewController::kInstallFailedToast);
    EXPECT_TRUE(templeEntries().empty());

    // A truncated archive: nothing installed and nothing kept, so the next preview fetches it again.
    servePackage("t4");
    // Spoils one answer only: the second preview below gets the whole archive although nothing is
    // reset in between.
    truncated.insert("t4.zip");
    auto first = openPreview("t4");
    waitForInstall(first);
    EXPECT_FALSE(first->playVideoView);
    EXPECT_TRUE(templeEntries().empty());
    auto second = openPreview("t4");
    waitForInstall(second);
    EXPECT_TRUE(second->playVideoView);
    // One request for each preview. A broken archive left in the folder would have been picked up
    // instead of the second download.
    EXPECT_EQ(requestsTo("/files/t4.zip"), 2);
    EXPECT_EQ(templeEntries(), std::vector<std::string>{"t4"});
}

class PhotoImportTest : public TemplatePreviewTest {
protected:
    std::shared_ptr<TempleDesMakeViewController> openImport() {
        auto make = std::make_shared<TempleDesMakeViewController>();
        // The folder is never made: layout and picking work without a package, and only the path
        // is passed on.
        make->unzipVideoPath = temple + "/t1";
        showRoot(std::make_shared<UIViewController>());
        navigation->pushViewController(make, false);
        settle();
        return make;
    }
    static UIImagePtr photo(int width, int height) {
        CGImageRef image = CGImage::create(width, height);
        // The stride is in bytes and a pixel takes four, so stride / 4 * height covers each row
        // including its padding.
        std::fill_n(reinterpret_cast<std::uint32_t*>(image->data()), image->stride() / 4 * height,
                    0xFF3366CCu);
        // The pixels were written directly into the buffer, so the image has to be told that they
        // changed.
        image->markDirty();
        return UIImage::imageWithCGImage(image);
    }
};

TEST_F(PhotoImportTest, LayoutAndAPickedPhotoAcrossTheArea) {
    auto make = openImport();
    auto& view = *make->templeDesMCV;
    EXPECT_EQ(view.selectAlbumBtn->frame().size, CGSizeMake(215, 382));
    EXPECT_EQ(view.nowMakeBtn->frame(), CGRectMake(37.5, 812 - 52 - 45, 300, 45));
    EXPECT_TRUE(view.nowMakeBtn->isHidden());

    make->setTempleDesSelectAlbumImg(photo(400, 200));
    // The photo fills the width and keeps its proportions: 215 * 200 / 400 = 107.5 high, centred
    // at y = (382 - 107.5) / 2 = 137.25.
    EXPECT_EQ(view.photoView()->frame(), CGRectMake(0, (382 - 107.5) / 2, 215, 107.5));
    // A photo taller than the area is clipped by it.
    make->setTempleDesSelectAlbumImg(photo(100, 400));
    // 215 * 400 / 100 = 860, well over the area's height of 382.
    EXPECT_EQ(view.photoView()->frame().size, CGSizeMake(215, 860));
    EXPECT_TRUE(view.selectAlbumBtn->clipsToBounds());

    // Without a photo the button is hidden; its action only asks for one.
    make->tapNowMakeBtnAction();
    settle();
    EXPECT_TRUE(onScreen("请导入照片开始制作"));
    EXPECT_EQ(top(), make);
}

TEST_F(PhotoImportTest, PickShowsTheMakeButtonAndMakePushesTheExportScreen) {
    Scenario::set({{"photos", {{"access", "granted"}, {"asked", true}}}});
    auto make = openImport();
    tapView(make->templeDesMCV->selectAlbumBtn);
    // The picker does not appear within the tap itself, so the test waits for a presented
    // controller of the right type.
    waitUntil([&] {
        return std::dynamic_pointer_cast<UIImagePickerController>(navigation->presentedViewController()) !=
               nullptr;
    });
    settle();
    auto picker = std::dynamic_pointer_cast<UIImagePickerController>(navigation->presentedViewController());
    EXPECT_TRUE(picker->allowsEditing);

    // A pick without an image changes nothing.
    picker->finishPicking({});
    settle();
    EXPECT_TRUE(make->templeDesMCV->nowMakeBtn->isHidden());
    EXPECT_FALSE(make->selectImgFromAlbum);

    make->selectAlbum();
    settle();
    settle();
    // The variable still holds the first picker; the second pick has to go to the one presented
    // now.
    picker = std::dynamic_pointer_cast<UIImagePickerController>(navigation->presentedViewController());
    ASSERT_TRUE(picker);
    UIImagePickerMediaInfo info;
    info.mediaType = kUTTypeImage;
    // Two separate images of equal size, so comparing the pointers tells which was taken: the
    // edited one wins over the original.
    info.originalImage = photo(300, 300);
    info.editedImage = photo(300, 300);
    picker->finishPicking(info);
    settle();
    EXPECT_FALSE(navigation->presentedViewController());
    EXPECT_EQ(make->selectImgFromAlbum, info.editedImage);
    EXPECT_FALSE(make->templeDesMCV->nowMakeBtn->isHidden());

    // The export screen is pushed with the photo and the package's paths (its composition then fails:
    // there is no package here).
    tapView(make->templeDesMCV->nowMakeBtn);
    settle();
    auto exportVC = topAs<ExportVideoAndPlayViewController>();
    ASSERT_TRUE(exportVC);
    EXPECT_EQ(exportVC->bgImg, info.editedImage);
    EXPECT_EQ(exportVC->mvColorPath, temple + "/t1/mvRGB.mp4");
    EXPECT_EQ(exportVC->mvMaskPath, temple + "/t1/mvAlpha.mp4");
    EXPECT_EQ(exportVC->mvJsonPath, temple + "/t1/mvJson.json");
    // The exported movie goes beside the template folders, not into t1.
    EXPECT_EQ(exportVC->exportPlayPath, temple + "/dodoradaduExport.mp4");
    // The back button is enabled again once the composition has ended, so the wait keeps that work
    // from outlasting the test.
    waitUntil([&] { return exportVC->mainView->backBtn->isEnabled(); }, 30);
}

TEST_F(PhotoImportTest, RefusedAccessShowsTheAlertAndStays) {
    // Same tap as in the granted case, with only the access changed: the alert appears and no
    // picker is presented.
    Scenario::set({{"photos", {{"access", "denied"}, {"asked", true}}}});
    auto make = openImport();
    tapView(make->templeDesMCV->selectAlbumBtn);
    settle();
    EXPECT_TRUE(onScreen("请授权相册权限"));
    EXPECT_FALSE(navigation->presentedViewController());
}

}  // namespace
