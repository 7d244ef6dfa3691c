// The widget background picker: where each widget type's save goes (app-group key and reloaded widget
// kind), read back by a stand-in of the widget extension; the save with the full-screen video on, off
// and failing; an older system; a save without a picture; the album result; back without saving;
// and the screen not kept alive by its video manager once it is left.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Backend/PublicUserInfo.hpp"
#include "Personalisation/MireluneSwiftWidget.hpp"
#include "Personalisation/WidgetSelectBgViewController.hpp"
#include "UIKit/SVProgressHUD.hpp"
#include "WidgetExtensionReader.hpp"
#include "WidgetTestSupport.hpp"

namespace {

class WidgetSaveTest : public WidgetScreenTest {
protected:
    void SetUp() override {
        WidgetScreenTest::SetUp();
        root = std::make_shared<UIViewController>();
        showInNavigation(root);
    }
    void TearDown() override {
        picker.reset();
        root.reset();
        WidgetScreenTest::TearDown();
    }

    // A picker for the type pushed over the root, its save block counting calls.
    void openPicker(NSInteger type) {
        picker = std::make_shared<WidgetSelectBgViewController>();
        picker->widgettype = type;
        picker->tapSaveToUpdateWidgetImgBlock = [this](bool value) { blockCalls.push_back(value); };
        push(picker);
    }
    // Built-in picture n (1 to 5) into the preview.
    void choosePicture(int n) {
        auto button = picker->widgetSelectBgV->imgSV->viewWithTag(WidgetSelectBgView::kPictureTagBase + n);
        tap(std::dynamic_pointer_cast<UIButton>(button));
    }
    void save() { tap(picker->widgetSelectBgV->rightSaveBtn); }
    // "相册照片": the system picker over the screen, or null when none shows.
    std::shared_ptr<UIImagePickerController> openAlbum() {
        tap(picker->widgetSelectBgV->selectAddBtn);
        advance(1);
        auto sheet = std::dynamic_pointer_cast<UIImagePickerController>(picker->presentedViewController());
        if (sheet) {
            EXPECT_TRUE(sheet->allowsEditing);
            EXPECT_EQ(sheet->sourceType, UIImagePickerControllerSourceType::PhotoLibrary);
        }
        return sheet;
    }
    // The album picker ends with this result and goes away.
    void finishAlbumPick(UIImagePickerMediaInfo info) {
        auto sheet = openAlbum();
        ASSERT_TRUE(sheet);
        sheet->finishPicking(std::move(info));
        advance(1);
        EXPECT_FALSE(picker->presentedViewController());
    }
    static bool toastShows(const std::string& text) {
        return SVProgressHUD::isVisible() && SVProgressHUD::sharedView()->statusLabel()->text() == text;
    }
    bool saveSuccessShown() const {
        return picker->saveSuccessCoverV && picker->saveSuccessCoverV->superview() &&
               textsIn(*picker->saveSuccessCoverV) == std::vector<std::string>{"保存成功"};
    }

    UIViewControllerPtr root;
    WidgetSelectBgViewControllerPtr picker;
    std::vector<bool> blockCalls;
};

TEST_F(WidgetSaveTest, EachTypeStoresUnderItsKeyAndReloadsItsKind) {
    const struct {
        NSInteger type;
        const char* key;
        const char* kind;
    } cases[] = {
        {0, "ProjectAppGroupSmallTimeWidgetKey", "MireluneDateWidget"},
        {1, "ProjectAppGroupMiddleTimeKeyWidget", "MireluneDateWidget"},
        {2, "ProjectAppGroupBigTimeKeyWidget", "MireluneDateWidget"},
        {3, "ProjectAppGroupSmallImgKeyWidget", "MireluneImgWidget"},
        {4, "ProjectAppGroupMiddleImgKeyWidget", "MireluneImgWidget"},
        {5, "ProjectAppGroupBigImgKeyWidget", "MireluneImgWidget"},
    };
    const auto picture = UIImage::imageNamed("widget_select_img2");
    ASSERT_TRUE(picture);
    std::size_t stored = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(WidgetSelectBgViewController::appGroupKeyForWidgetType(c.type), c.key);
        EXPECT_EQ(WidgetSelectBgViewController::widgetKindForWidgetType(c.type), c.kind);
        WidgetCenter::sharedCenter().clearRecordedReloads();
        blockCalls.clear();

        openPicker(c.type);
        choosePicture(2);
        save();
        EXPECT_EQ(reloadedKinds(), std::vector<std::string>{c.kind});
        EXPECT_EQ(blockCalls, std::vector<bool>{true});
        EXPECT_TRUE(saveSuccessShown());

        // The extension finds this entry beside the earlier ones and decodes the picture as chosen,
        // unscaled.
        const auto entries = WidgetExtensionReader::readEntries();
        EXPECT_EQ(entries.size(), ++stored);
        ASSERT_TRUE(entries.count(c.key));
        const auto& entry = entries.at(c.key);
        EXPECT_TRUE(entry.wellFormed);
        ASSERT_TRUE(entry.picture);
        EXPECT_EQ(entry.picture->width, picture->CGImage()->width());
        EXPECT_EQ(entry.picture->height, picture->CGImage()->height());
        EXPECT_EQ(entry.picture->centre, centreOf(picture));

        // The screen returns 1.5 s after the save, not before.
        advance(1.4);
        EXPECT_EQ(top(), picker);
        advance(0.1 + 1);
        EXPECT_EQ(top(), root);
    }
    EXPECT_EQ(WidgetSelectBgViewController::appGroupKeyForWidgetType(6), "");
    EXPECT_EQ(WidgetSelectBgViewController::widgetKindForWidgetType(-1), "");
}

TEST_F(WidgetSaveTest, ThePreviewStartsWithTheEntrySavedLastAndASaveWithoutAChoiceStoresIt) {
    // Nothing saved: the preview's own picture is what a save stores.
    openPicker(4);
    const auto builtIn = UIImage::imageNamed("widget_middleimg_bg");
    EXPECT_EQ(picker->widgetSelectBgV->middleImgWidgetBtn->backgroundImageForState(UIControlStateNormal),
              builtIn);
    save();
    auto entries = WidgetExtensionReader::readEntries();
    ASSERT_TRUE(entries["ProjectAppGroupMiddleImgKeyWidget"].picture);
    EXPECT_EQ(entries["ProjectAppGroupMiddleImgKeyWidget"].picture->centre, centreOf(builtIn));
    advance(2.5);

    // Several choices: the last one is stored; the next visit starts with it and saves it again.
    openPicker(4);
    choosePicture(1);
    choosePicture(5);
    save();
    advance(2.5);
    openPicker(4);
    const auto shown = picker->widgetSelectBgV->currentWidgetBg();
    EXPECT_EQ(centreOf(shown), centreOf(UIImage::imageNamed("widget_select_img5")));
    save();
    entries = WidgetExtensionReader::readEntries();
    EXPECT_EQ(entries["ProjectAppGroupMiddleImgKeyWidget"].picture->centre,
              centreOf(UIImage::imageNamed("widget_select_img5")));
}

TEST_F(WidgetSaveTest, WithTheVideoOnTheSaveWaitsForItsCloseOrFailure) {
    struct Case {
        const char* name;
        bool videoOn;
        nlohmann::json ads;
        double reportAfter;  // when the video reports, from the tap
    };
    const Case cases[] = {
        {"video off", false, nlohmann::json::object(), 0},
        {"video closed", true, {{"pangle", {{"delay", 0.5}, {"closeAfter", 3}}}}, 3.5},
        {"video fails to load", true, {{"pangle", {{"delay", 2}, {"outcome", "loadError"}}}}, 2},
        {"video fails to render", true, {{"pangle", {{"delay", 1}, {"outcome", "renderError"}}}}, 1},
        {"video never answers", true, {{"pangle", {{"outcome", "none"}}}}, QVBuadFullScreenVideo::kTimeout},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scenario::set({{"ads", c.ads}});
        PublicUserInfo::getInfo().widgetbgsaveshowfullscreenvideo = c.videoOn;
        PublicUserInfo::getInfo().bualdwidgetbgsavefullscreenvideo = "948000001";
        WidgetCenter::sharedCenter().clearRecordedReloads();
        blockCalls.clear();
        openPicker(0);
        choosePicture(c.videoOn ? 3 : 4);
        save();

        if (c.reportAfter > 0) {
            // Nothing is stored while the video is on its way.
            advance(c.reportAfter - 0.05);
            EXPECT_TRUE(reloadedKinds().empty());
            EXPECT_TRUE(blockCalls.empty());
            EXPECT_FALSE(picker->saveSuccessCoverV);
            advance(0.05);
            EXPECT_TRUE(picker->fullScreenVideo);
        }
        EXPECT_EQ(reloadedKinds(), std::vector<std::string>{"MireluneDateWidget"});
        EXPECT_EQ(blockCalls, std::vector<bool>{true});
        EXPECT_TRUE(saveSuccessShown());
        const auto entries = WidgetExtensionReader::readEntries();
        ASSERT_TRUE(entries.count("ProjectAppGroupSmallTimeWidgetKey"));
        EXPECT_EQ(entries.at("ProjectAppGroupSmallTimeWidgetKey").picture->centre,
                  centreOf(UIImage::imageNamed(c.videoOn ? "widget_select_img3" : "widget_select_img4")));
        advance(1.5 + 1);
        EXPECT_EQ(top(), root);
    }
}

TEST_F(WidgetSaveTest, WidgetKitIsAskedFromSystem14On) {
    const struct {
        const char* version;
        bool reloads;
    } cases[] = {{"13.0", false}, {"13.7.1", false}, {"14.0", true}, {"15.2", true}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        UIDevice::currentDevice().setSystemVersion(c.version);
        EXPECT_EQ(MireluneSwiftWidget::isWidgetKitAvailable(), c.reloads);
    }

    // On 13.0 the entry is stored and the success shown, but no reload is asked.
    UIDevice::currentDevice().applyScenario({{"systemVersion", "13.0"}});
    openPicker(5);
    choosePicture(1);
    save();
    EXPECT_TRUE(reloadedKinds().empty());
    EXPECT_TRUE(saveSuccessShown());
    EXPECT_EQ(blockCalls, std::vector<bool>{true});
    EXPECT_TRUE(WidgetExtensionReader::readEntries()["ProjectAppGroupBigImgKeyWidget"].picture);
}

TEST_F(WidgetSaveTest, AlbumResultsUseTheEditedImageElseTheOriginal) {
    Scenario::set({{"photos", {{"access", "granted"}, {"asked", true}}}});
    openPicker(3);
    auto picture = [](const char* name) {
        UIImagePickerMediaInfo info;
        info.mediaType = kUTTypeImage;
        info.originalImage = UIImage::imageNamed(name);
        return info;
    };

    auto edited = picture("widget_select_img1");
    edited.editedImage = UIImage::imageNamed("widget_select_img2");
    finishAlbumPick(edited);
    EXPECT_EQ(picker->widgetSelectBgV->currentWidgetBg(), edited.editedImage);

    const auto original = picture("widget_select_img3");
    finishAlbumPick(original);
    EXPECT_EQ(picker->widgetSelectBgV->currentWidgetBg(), original.originalImage);

    // A cancel changes nothing.
    auto sheet = openAlbum();
    ASSERT_TRUE(sheet);
    sheet->cancelPicking();
    advance(1);
    EXPECT_FALSE(picker->presentedViewController());
    EXPECT_EQ(picker->widgetSelectBgV->currentWidgetBg(), original.originalImage);
    save();
    EXPECT_EQ(WidgetExtensionReader::readEntries()["ProjectAppGroupSmallImgKeyWidget"].picture->centre,
              centreOf(original.originalImage));
}

TEST_F(WidgetSaveTest, WithoutPhotoAccessTheAlbumIsNotShown) {
    Scenario::set({{"photos", {{"access", "denied"}, {"asked", true}}}});
    openPicker(0);
    EXPECT_FALSE(openAlbum());
}

TEST_F(WidgetSaveTest, ASaveWithoutAPictureStoresNothingAndStays) {
    Scenario::set({{"photos", {{"access", "granted"}, {"asked", true}}}});
    // An entry saved before stays as it is.
    openPicker(1);
    choosePicture(2);
    save();
    advance(2.5);
    const auto before = WidgetExtensionReader::readEntries();
    ASSERT_TRUE(before.count("ProjectAppGroupMiddleTimeKeyWidget"));
    WidgetCenter::sharedCenter().clearRecordedReloads();
    blockCalls.clear();

    // An album result that carries no picture at all leaves the preview empty.
    openPicker(1);
    finishAlbumPick(UIImagePickerMediaInfo{});
    EXPECT_FALSE(picker->widgetSelectBgV->currentWidgetBg());
    save();
    EXPECT_TRUE(toastShows("保存失败"));
    EXPECT_FALSE(picker->saveSuccessCoverV);
    EXPECT_TRUE(reloadedKinds().empty());
    EXPECT_TRUE(blockCalls.empty());
    advance(5);
    EXPECT_EQ(top(), picker);
    const auto after = WidgetExtensionReader::readEntries();
    ASSERT_TRUE(after.count("ProjectAppGroupMiddleTimeKeyWidget"));
    EXPECT_EQ(after.at("ProjectAppGroupMiddleTimeKeyWidget").picture->centre,
              before.at("ProjectAppGroupMiddleTimeKeyWidget").picture->centre);
}

// A store that cannot be written is no save: the screen says "保存失败" and stays with the choice, no
// widget is reloaded and the gallery is not told.
TEST_F(WidgetSaveTest, AStoreThatCannotBeWrittenSaysSoAndStays) {
    namespace fs = std::filesystem;
    const std::string suite = BuildSettings::string("appGroupSuite");
    const fs::path folder = fs::path(AppContainer::appGroupPath(suite)) / "Library" / "Preferences";
    const struct {
        const char* what;
        std::function<void()> breakIt;
    } cases[] = {
        // (A folder or FIFO in the property list's own place is set aside like a damaged store, so the
        // save goes through: only a store whose folders cannot be made fails.)
        {"its Library is a file",
         [&] {
             fs::remove_all(folder.parent_path());
             writeFile(folder.parent_path(), "not a folder");
         }},
        {"its folder is a file",
         [&] {
             fs::remove_all(folder);
             fs::create_directories(folder.parent_path());
             writeFile(folder, "not a folder");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder.parent_path());
        c.breakIt();
        WidgetCenter::sharedCenter().clearRecordedReloads();
        blockCalls.clear();
        openPicker(4);
        choosePicture(3);
        save();
        EXPECT_TRUE(toastShows("保存失败"));
        EXPECT_FALSE(picker->saveSuccessCoverV);
        EXPECT_TRUE(reloadedKinds().empty());
        EXPECT_TRUE(blockCalls.empty());
        advance(5);
        EXPECT_EQ(top(), picker) << "the screen stays, the choice with it";
        EXPECT_EQ(picker->widgetSelectBgV->currentWidgetBg(), UIImage::imageNamed("widget_select_img3"));
        EXPECT_TRUE(WidgetExtensionReader::readEntries().empty());
    }
    fs::remove_all(folder.parent_path());
}

TEST_F(WidgetSaveTest, BackWithoutSavingLeavesTheEntries) {
    openPicker(2);
    choosePicture(3);
    tap(picker->widgetSelectBgV->backBtn);
    advance(1);
    EXPECT_EQ(top(), root);
    EXPECT_TRUE(WidgetExtensionReader::readEntries().empty());
    EXPECT_TRUE(reloadedKinds().empty());
    EXPECT_TRUE(blockCalls.empty());
}

TEST_F(WidgetSaveTest, TheScreenIsNotKeptAliveByItsVideoManagerOnceLeft) {
    PublicUserInfo::getInfo().widgetbgsaveshowfullscreenvideo = true;
    Scenario::set({{"ads", {{"pangle", {{"delay", 0.2}, {"closeAfter", 1}}}}}});
    openPicker(3);
    save();
    advance(1.2);
    ASSERT_TRUE(picker->fullScreenVideo);
    EXPECT_TRUE(saveSuccessShown());
    std::weak_ptr<WidgetSelectBgViewController> weak = picker;
    std::weak_ptr<QVBuadFullScreenVideo> video = picker->fullScreenVideo;
    picker.reset();
    advance(1.5 + 1);
    EXPECT_EQ(top(), root);
    RunLoop::main().drain();
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(video.expired());
}

}  // namespace
