// The image picker over a temporary photo library: albums, the grid, picks with and without the
// square crop, cancelling, and the screen shown without access.

#include <gtest/gtest.h>

#include <array>
#include <future>

#include "Graphics/CGImage.hpp"
#include "Photos/PHAsset.hpp"
#include "Photos/PHAssetCreationRequest.hpp"
#include "SystemScreensTestSupport.hpp"
#include "UIKit/UICollectionView.hpp"
#include "UIKit/UIImagePickerController.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UIScrollView.hpp"
#include "UIKit/UITableView.hpp"

namespace {

// Copies each result, so it can be read after the picker has gone, and dismisses the picker from
// both callbacks. The dismissal is animated, so tests settle before they expect nothing to be
// presented.
struct RecordingPickerDelegate : UIImagePickerControllerDelegate {
    void imagePickerControllerDidFinishPickingMediaWithInfo(UIImagePickerController& picker,
                                                            const UIImagePickerMediaInfo& info) override {
        picks.push_back(info);
        picker.dismissViewControllerAnimated(true);
    }
    void imagePickerControllerDidCancel(UIImagePickerController& picker) override {
        ++cancels;
        picker.dismissViewControllerAnimated(true);
    }
    std::vector<UIImagePickerMediaInfo> picks;
    int cancels = 0;
};

// Red, green and blue thirds from left to right.
constexpr int kPhotoWidth = 300, kPhotoHeight = 100;

// Returns red, green, blue whatever the order in memory, and drops alpha.
std::array<int, 3> rgbAt(const CGImageRef& image, int x, int y) {
    std::uint8_t rgba[4];
    image->pixelRGBA(x, y, rgba);
    return {rgba[0], rgba[1], rgba[2]};
}

// Which of the three colours dominates the pixel: 0 red, 1 green, 2 blue.
int dominant(const std::array<int, 3>& rgb) {
    // max_element returns the first of equal values, so a grey or black pixel counts as red.
    // Comparing by the strongest channel leaves room for the small colour errors of JPEG.
    return int(std::max_element(rgb.begin(), rgb.end()) - rgb.begin());
}

class ImagePickerTest : public SystemScreenTest {
protected:
    // Adds count copies of a JPEG of three colour bands to the library.
    void addStripedPhoto(int count = 1) {
        CGImageRef image = CGImage::create(kPhotoWidth, kPhotoHeight);
        for (int y = 0; y < kPhotoHeight; ++y) {
            // Rows are stepped by the stride, which may be larger than four bytes times the width.
            std::uint8_t* row = image->data() + y * image->stride();
            for (int x = 0; x < kPhotoWidth; ++x) {
                // Multiplying before the integer division is what makes the bands: x = 99 gives 0,
                // 100 gives 1 and 200 gives 2. Dividing first would give 0 everywhere.
                const int band = x * 3 / kPhotoWidth;
                row[x * 4 + 0] = band == 2 ? 255 : 0;  // B, G, R, A
                row[x * 4 + 1] = band == 1 ? 255 : 0;
                row[x * 4 + 2] = band == 0 ? 255 : 0;
                row[x * 4 + 3] = 255;
            }
        }
        // The pixels were written straight through data(), so the image is told of the change
        // before it is encoded.
        image->markDirty();
        const auto path = (files / "striped.jpg").string();
        writeFile(path, *encodeJPEG(image, 95));
        for (int i = 0; i < count; ++i) {
            // A promise can be set only once, so each copy gets its own.
            std::promise<bool> done;
            PHPhotoLibrary::sharedPhotoLibrary()->performChanges(
                [path] {
                    PHAssetCreationRequest::creationRequestForAsset()->addResourceWithType(
                        PHAssetResourceTypePhoto, NSURL::fileURLWithPath(path), {});
                },
                [&done](bool ok, const std::optional<NSError>&) { done.set_value(ok); });
            // Waiting here keeps done alive until the completion, which holds a reference to it,
            // has run. The wait blocks this thread, so the completion has to come from another one
            // or have run already. A failure returns from this helper only, and the calling test
            // carries on.
            ASSERT_TRUE(done.get_future().get());
        }
    }

    // Turns the callback into a return value by blocking until the answer arrives, which also
    // keeps the promise alive for the lambda that refers to it.
    static PHAuthorizationStatus requestAccess() {
        std::promise<PHAuthorizationStatus> answer;
        PHPhotoLibrary::requestAuthorization([&answer](PHAuthorizationStatus s) { answer.set_value(s); });
        return answer.get_future().get();
    }

    UIImagePickerControllerPtr presentPicker(bool allowsEditing, bool withDelegate = true) {
        auto picker = std::make_shared<UIImagePickerController>();
        picker->sourceType = UIImagePickerControllerSourceType::PhotoLibrary;
        picker->allowsEditing = allowsEditing;
        // Left unset on request, to test a picker that has nobody to tell.
        if (withDelegate) picker->setDelegate(delegate);
        root->presentViewController(picker, true);
        // Lets the animated presentation finish, so callers can look up views and tap them
        // straight away.
        settle();
        return picker;
    }

    // From the album list into the first album's grid.
    std::shared_ptr<UICollectionView> openFirstAlbum() {
        auto table = std::dynamic_pointer_cast<UITableView>(byId("picker.albums"));
        // The cast gives null both for a missing view and for one of another type. ASSERT_TRUE
        // needs a function that returns void, so this records the failure and returns null, and
        // callers assert on the result.
        EXPECT_TRUE(table);
        if (!table) return nullptr;
        tapView(table->visibleCells().at(0));
        settle();
        return std::dynamic_pointer_cast<UICollectionView>(byId("picker.grid"));
    }

    TempDir files;
    std::shared_ptr<RecordingPickerDelegate> delegate = std::make_shared<RecordingPickerDelegate>();
};

TEST_F(ImagePickerTest, ListsTheAlbumsWithPhotosThenAFourColumnGrid) {
    addStripedPhoto(6);
    ASSERT_EQ(requestAccess(), PHAuthorizationStatusAuthorized);
    auto picker = presentPicker(false);
    EXPECT_EQ(picker->modalPresentationStyle, UIModalPresentationStyle::FullScreen);
    EXPECT_EQ(root->presentedViewController(), picker);

    auto table = std::dynamic_pointer_cast<UITableView>(byId("picker.albums"));
    ASSERT_TRUE(table);
    ASSERT_EQ(table->visibleCells().size(), 1u) << "the empty video and Live Photo albums are left out";
    EXPECT_EQ(textsUnder(table->visibleCells()[0]), (std::vector<std::string>{"最近项目", "6"}));
    EXPECT_TRUE(byText(UIImagePickerController::kAlbumsTitle));

    auto grid = openFirstAlbum();
    ASSERT_TRUE(grid);
    EXPECT_TRUE(byText("最近项目")) << "the grid is titled by its album";
    auto cells = grid->visibleCells();
    ASSERT_EQ(cells.size(), 6u);
    // Rounding down to a hundredth keeps four cells and three gaps within the width. With the gap
    // of 2 used below, the side is (375 - 6) / 4 = 92.25, and the fourth cell starts at 282.75 and
    // ends at 375.
    const CGFloat side = std::floor((375 - 3 * UIImagePickerController::kGridSpacing) / 4 * 100) / 100;
    EXPECT_EQ(cells[0]->frame(), (CGRect{{0, 0}, {side, side}}));
    EXPECT_NEAR(cells[3]->frame().origin.x, 3 * (side + 2), 1e-9);
    EXPECT_EQ(cells[4]->frame().origin, (CGPoint{0, side + 2})) << "the fifth photo starts the second row";
    EXPECT_NEAR(cells[5]->frame().origin.x, side + 2, 1e-9) << "a short last row stays at the left";
    // Six photos make two rows with one gap between them: 2 * 92.25 + 2 = 186.5.
    EXPECT_NEAR(grid->contentSize().height, 2 * side + 2, 1e-9);
    auto thumbnail = std::dynamic_pointer_cast<UIImageView>(cells[0]->contentView()->subviews().at(0));
    ASSERT_TRUE(thumbnail);
    // The thumbnail may arrive after its cell is on screen, so this waits for it instead of
    // checking once.
    EXPECT_TRUE(waitFor([&] { return thumbnail->image() != nullptr; }));

    // Back to the albums.
    tapView(byId("picker.back"));
    settle();
    EXPECT_TRUE(byId("picker.albums"));
    EXPECT_FALSE(byId("picker.grid"));
}

TEST_F(ImagePickerTest, APickWithoutEditingGivesTheOriginalAndItsAsset) {
    addStripedPhoto();
    requestAccess();
    auto picker = presentPicker(false);
    auto grid = openFirstAlbum();
    ASSERT_TRUE(grid);
    tapView(grid->visibleCells().at(0));
    // The result may come some time after the tap. The assertion also guards the access to
    // picks[0] below.
    ASSERT_TRUE(waitFor([&] { return delegate->picks.size() == 1; }));
    const UIImagePickerMediaInfo& info = delegate->picks[0];
    EXPECT_EQ(info.mediaType, kUTTypeImage);
    ASSERT_TRUE(info.imageForKey(UIImagePickerControllerOriginalImage));
    // The full 300 x 100 shows that the pick carries the photo itself and not the grid's small
    // version.
    EXPECT_EQ(info.originalImage->CGImage()->width(), kPhotoWidth);
    EXPECT_EQ(info.originalImage->CGImage()->height(), kPhotoHeight);
    EXPECT_FALSE(info.imageForKey(UIImagePickerControllerEditedImage));
    EXPECT_FALSE(info.cropRect);
    // The library holds a single photo here, so the first asset fetched must be the one picked.
    EXPECT_EQ(info.assetIdentifier(),
              PHAsset::fetchAssetsWithOptions(std::nullopt).firstObject()->localIdentifier());
    settle();
    EXPECT_FALSE(root->presentedViewController()) << "the delegate dismissed the picker";
}

struct CropCase {
    const char* name;
    CGFloat zoom;
    bool moveToEnd;  // false: the top left corner of the picture; ignored at zoom 1 (centred)
    // In pixels of the original picture, not in points on the screen.
    CGRect cropRect;
    int colour;
};

// At zoom 1 the frame covers 100 of the picture's 300 pixels across, centred from (300 - 100) / 2
// = 100, which is exactly the green band. At zoom 2 it covers 50 x 50 pixels: from (0, 0) in red,
// or from (300 - 50, 100 - 50) = (250, 50) in blue.
TEST_F(ImagePickerTest, EditingGivesTheSquareUnderTheFrameAndTheOriginal) {
    addStripedPhoto();
    requestAccess();
    const CGFloat screenScale = UIScreen::mainScreen().scale();
    // The frame is the screen's width (375 points); the picture's short side fills it at zoom 1.
    for (const CropCase& c : {CropCase{"centred", 1, false, {{100, 0}, {100, 100}}, 1},
                              CropCase{"zoomed, top left", 2, false, {{0, 0}, {50, 50}}, 0},
                              CropCase{"zoomed, bottom right", 2, true, {{250, 50}, {50, 50}}, 2}}) {
        SCOPED_TRACE(c.name);
        // The delegate is shared by all the cases, so old picks are dropped before the count of
        // one is checked.
        delegate->picks.clear();
        presentPicker(true);
        auto grid = openFirstAlbum();
        ASSERT_TRUE(grid);
        tapView(grid->visibleCells().at(0));
        ASSERT_TRUE(waitFor([&] { return byId("picker.choose") != nullptr; }));
        // The button can exist before the crop screen has come to rest; the frame and the offsets
        // are used only after that.
        settle();
        auto crop = std::dynamic_pointer_cast<UIScrollView>(byId("picker.crop"));
        ASSERT_TRUE(crop);
        EXPECT_EQ(crop->frame().size, (CGSize{375, 375}));
        // Zoom 1 is left alone, so that case checks the position the crop screen chooses for
        // itself.
        if (c.zoom != 1) {
            crop->setZoomScale(c.zoom);
            // Set after the zoom, because the largest offset depends on the scale.
            crop->setContentOffset(c.moveToEnd ? crop->maximumContentOffset() : CGPoint{0, 0});
        }
        tapView(byId("picker.choose"));
        // Checked without a wait, unlike the pick without editing: the edited result has to be
        // delivered by the time tapView returns.
        ASSERT_EQ(delegate->picks.size(), 1u);
        const UIImagePickerMediaInfo& info = delegate->picks[0];
        ASSERT_TRUE(info.originalImage);
        EXPECT_EQ(info.originalImage->CGImage()->width(), kPhotoWidth);
        ASSERT_TRUE(info.cropRect);
        EXPECT_EQ(*info.cropRect, c.cropRect);
        const UIImagePtr edited = info.imageForKey(UIImagePickerControllerEditedImage);
        ASSERT_TRUE(edited);
        // Never finer than the picture: the crop's own pixels, at the screen's scale.
        const int pixels = int(c.cropRect.size.width);
        EXPECT_EQ(edited->CGImage()->width(), pixels);
        EXPECT_EQ(edited->CGImage()->height(), pixels);
        EXPECT_EQ(edited->scale(), screenScale);
        // Three points down the diagonal, at 25, 50 and 75 for a 100 pixel crop and at 12, 25 and
        // 37 for a 50 pixel one. Each crop lies within one band, so one colour must win at all
        // three.
        for (auto [x, y] : {std::pair{pixels / 4, pixels / 4}, std::pair{pixels / 2, pixels / 2},
                            std::pair{pixels * 3 / 4, pixels * 3 / 4}})
            EXPECT_EQ(dominant(rgbAt(edited->CGImage(), x, y)), c.colour) << x << "," << y;
        settle();
        EXPECT_FALSE(root->presentedViewController());
    }
}

TEST_F(ImagePickerTest, TheCropScreensCancelGoesBackToTheGrid) {
    addStripedPhoto();
    requestAccess();
    presentPicker(true);
    auto grid = openFirstAlbum();
    ASSERT_TRUE(grid);
    tapView(grid->visibleCells().at(0));
    ASSERT_TRUE(waitFor([&] { return byId("picker.crop.cancel") != nullptr; }));
    settle();
    tapView(byId("picker.crop.cancel"));
    settle();
    EXPECT_TRUE(byId("picker.grid"));
    EXPECT_FALSE(byId("picker.crop"));
    EXPECT_TRUE(delegate->picks.empty());
    // Leaving the crop screen is a step back inside the picker, so the delegate must hear neither
    // a pick nor a cancel.
    EXPECT_EQ(delegate->cancels, 0);
}

TEST_F(ImagePickerTest, CancelTellsTheDelegateOrDismissesThePickerItself) {
    addStripedPhoto();
    requestAccess();
    for (bool withDelegate : {true, false}) {
        SCOPED_TRACE(withDelegate);
        delegate->cancels = 0;
        presentPicker(false, withDelegate);
        tapView(byId("picker.cancel"));
        // Read before settling, so the delegate must have been told by the time the tap returns.
        EXPECT_EQ(delegate->cancels, withDelegate ? 1 : 0);
        settle();
        // Holds in both rounds for different reasons: the recording delegate dismisses the picker
        // in the first, and the picker has to dismiss itself in the second.
        EXPECT_FALSE(root->presentedViewController());
        EXPECT_TRUE(delegate->picks.empty());
    }
}

TEST_F(ImagePickerTest, AccessDecidesBetweenTheAlbumsAndTheNoAccessScreen) {
    addStripedPhoto();
    struct Case {
        const char* access;
        bool askFirst;  // answered before the picker shows; otherwise the picker asks
        bool albums;
    };
    for (const Case& c :
         {Case{"granted", true, true}, Case{"denied", true, false}, Case{"granted", false, true},
          Case{"denied", false, false}, Case{"restricted", true, false}}) {
        SCOPED_TRACE(std::string(c.access) + (c.askFirst ? " asked first" : " asked by the picker"));
        // The shared library is reset on both sides of the change of access and container, so the
        // next case does not go on with an instance from before it.
        PHPhotoLibrary::resetSharedPhotoLibrary();
        Scenario::set({{"photos", {{"access", c.access}}}});
        // Each case gets a directory of its own, such as granted-first and granted-picker, so an
        // answer stored by one cannot settle another.
        AppContainer::setup((home / c.access).string() + (c.askFirst ? "-first" : "-picker"));
        PHPhotoLibrary::resetSharedPhotoLibrary();
        // The answer is ignored on purpose; the screen that appears is what the case checks.
        if (c.askFirst) requestAccess();
        auto picker = presentPicker(false);
        // Waits for either screen, since the picker may still be asking. The two checks after it
        // then require exactly the expected one, so a picker showing both fails.
        ASSERT_TRUE(waitFor(
            [&] { return byId("picker.albums") || byText(UIImagePickerController::kNoAccessTitle); }));
        EXPECT_EQ(byId("picker.albums") != nullptr, c.albums);
        EXPECT_EQ(byText(UIImagePickerController::kNoAccessTitle) != nullptr, !c.albums);
        // Both screens must offer the same cancel button, and the delegate is told once whichever
        // is showing.
        tapView(byId("picker.cancel"));
        settle();
        EXPECT_EQ(delegate->cancels, 1);
        delegate->cancels = 0;
    }
}

TEST_F(ImagePickerTest, OnlyThePhotoLibraryIsAvailable) {
    EXPECT_TRUE(
        UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType::PhotoLibrary));
    // The saved photos album counts as available too; of the three sources checked, just the
    // camera is refused.
    EXPECT_TRUE(
        UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType::SavedPhotosAlbum));
    EXPECT_FALSE(UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType::Camera));
}

}  // namespace
