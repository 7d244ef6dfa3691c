// The flashing photo picker: numbered picks (lowest free number, at most ten), the make button that
// waits for a pick's image, the hand-over in number order, badges on reused cells, and its layout;
// and the photo-frame maker's picker.

#include <gtest/gtest.h>

#include "Creation/DynamicMakePhotoViewController.hpp"
#include "Creation/DynamicPhotoViewController.hpp"
#include "Creation/FlashingPhotoViewController.hpp"
#include "Creation/FlashingPlayViewController.hpp"
#include "MakersTestSupport.hpp"
#include "Support/PictureFixtures.hpp"

namespace {

// Drives the two photo pickers through their tap handlers and checks what they hold, show and pass
// on. Tests seed the library first, push a picker, then read its state through the helpers below.
// A photo is recognised by its height-to-width ratio, which survives scaling, so images can be
// traced from grid to maker without comparing pixels. Picks are recorded at once while their
// images arrive later, so tests that need an image wait with settle before reading it. Tests that
// use a second screen drop the navigation before pushing again.
class PhotoPickerTest : public MakersTest {
protected:
    // Photos of distinct shapes, newest first in the grid: photo i is 20 wide and 30 + 2i tall.
    void seedPhotos(int count) {
        // The last argument is cut to a byte: it reaches 200 for the eleventh photo, the most
        // seeded here, and would wrap round from i = 13 (260 becomes 4).
        for (int i = 0; i < count; ++i) addPhoto(20, 30 + 2 * i, 10 + i, std::uint8_t(20 * i));
    }
    // The layout pass matters as much as the wait: badgeOf and the layout test ask the grid for
    // cells, which exist only once it has been laid out.
    std::shared_ptr<FlashingPhotoViewController> pushPicker() {
        auto picker = push(std::make_shared<FlashingPhotoViewController>());
        advance(0.1);
        window->layoutIfNeeded();
        return picker;
    }
    // Calls the tap handler directly, without a touch. The same call on an item already picked
    // undoes the pick.
    void pick(FlashingPhotoViewController& picker, NSInteger item) {
        picker.tapFlashingPhotoCellSelectAction(NSIndexPath::indexPathForItem(item, 0),
                                                *picker.flashingPhotoCV->mainCV);
    }
    // The grid index a picked image came from, by its shape.
    static int photoOf(const UIImagePtr& image) {
        // Inverts seedPhotos: photo 3 is 20 by 36, its ratio 1.8 gives 36 again, and (36 - 30) / 2
        // is 3. Rounding absorbs the small error a scaled image's whole pixel size brings.
        const double ratio = image->size().height / image->size().width;
        return int(std::lround((ratio * 20 - 30) / 2));
    }
    static std::string badgeOf(FlashingPhotoViewController& picker, NSInteger item) {
        auto cell =
            picker.flashingPhotoCV->mainCV->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(item, 0));
        // A missing cell gets its own text, so a test expecting an empty badge can't pass merely
        // because the grid has no cell there.
        if (!cell) return "no cell";
        auto badge = std::dynamic_pointer_cast<UILabel>(
            cell->contentView()->viewWithTag(FlashingPhotoCustomView::kBadgeTag));
        return badge ? badge->text() : "";
    }
};

TEST_F(PhotoPickerTest, PicksTakeTheLowestFreeNumberAndAreHandedOverInNumberOrder) {
    seedPhotos(5);
    auto picker = pushPicker();
    ASSERT_EQ(picker->phAssetMuArr.size(), 5u);
    pick(*picker, 0);  // A
    pick(*picker, 1);  // B
    pick(*picker, 2);  // C
    EXPECT_EQ(badgeOf(*picker, 0), "1");
    EXPECT_EQ(badgeOf(*picker, 1), "2");
    EXPECT_EQ(badgeOf(*picker, 2), "3");
    pick(*picker, 1);  // B unpicked
    EXPECT_EQ(badgeOf(*picker, 1), "");
    pick(*picker, 3);  // D takes B's number
    EXPECT_EQ(badgeOf(*picker, 3), "2");
    // Keys are grid items and values are numbers counted from zero, both as text. Item 3 holds
    // "1", which its badge shows as "2".
    EXPECT_EQ(picker->selectMakeMuDic,
              (std::map<std::string, std::string>{{"0", "0"}, {"2", "2"}, {"3", "1"}}));
    // One image per current pick has to be there before the order can be read.
    ASSERT_TRUE(settle([&] { return picker->selectImgMuDic.size() == 3; }));
    std::vector<int> order;
    for (const auto& image : picker->pickedImagesInOrder()) order.push_back(photoOf(image));
    // Sorted by number, not by grid place or time of picking: A has 1, D took 2, C has 3, so the
    // photos are 0, 3, 2.
    EXPECT_EQ(order, (std::vector<int>{0, 3, 2}));

    // Reloaded (as a reused cell is), every cell shows its own photo's badge only.
    picker->flashingPhotoCV->mainCV->reloadData();
    window->layoutIfNeeded();
    EXPECT_EQ(badgeOf(*picker, 0), "1");
    EXPECT_EQ(badgeOf(*picker, 1), "");
    EXPECT_EQ(badgeOf(*picker, 3), "2");
    EXPECT_EQ(badgeOf(*picker, 4), "");

    // The handler is called directly here; the 48-megapixel test goes through the button itself.
    picker->tapMakeLivePhotoBtnAction();
    advance(0.5);
    auto play = std::dynamic_pointer_cast<FlashingPlayViewController>(topScreen());
    ASSERT_TRUE(play);
    ASSERT_EQ(play->makeImgArr.size(), 3u);
    EXPECT_EQ(photoOf(play->makeImgArr[1]), 3);
    EXPECT_EQ(picker->selectMakeMuDic.size(), 3u) << "the picks stay for the way back";
    // The outcome is not checked. The wait gives the slideshow's build time to finish before the
    // test ends.
    settle([&] { return play->livePhotoPair.isBuilt(); });
}

TEST_F(PhotoPickerTest, UnpickingTheFirstKeepsTheOtherNumbers) {
    seedPhotos(3);
    auto picker = pushPicker();
    pick(*picker, 0);
    pick(*picker, 1);
    pick(*picker, 2);
    // Removing number 1 leaves a gap: the remaining badges stay 2 and 3 instead of moving down,
    // and the hand-over simply skips the free number.
    pick(*picker, 0);
    EXPECT_EQ(badgeOf(*picker, 1), "2");
    EXPECT_EQ(badgeOf(*picker, 2), "3");
    ASSERT_TRUE(settle([&] { return picker->selectImgMuDic.size() == 2; }));
    std::vector<int> order;
    for (const auto& image : picker->pickedImagesInOrder()) order.push_back(photoOf(image));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(PhotoPickerTest, AnEleventhPickIsRefusedUntilOneIsUndone) {
    seedPhotos(11);
    auto picker = pushPicker();
    // Picked in grid order, item n holds number n counted from zero, so item 9 shows badge 10.
    for (int i = 0; i < 10; ++i) pick(*picker, i);
    EXPECT_EQ(picker->selectMakeMuDic.size(), 10u);
    EXPECT_EQ(badgeOf(*picker, 9), "10");
    pick(*picker, 10);
    advance(0.5);
    EXPECT_TRUE(onScreen("已超出最大张数限制"));
    // Uses count because operator[] would add an empty entry for "10" and so change the picks
    // being checked.
    EXPECT_EQ(picker->selectMakeMuDic.count("10"), 0u);
    // Undoing item 4 frees the number 4 counted from zero, the only free one, so item 10 takes it
    // and not a new highest number.
    pick(*picker, 4);
    pick(*picker, 10);
    EXPECT_EQ(picker->selectMakeMuDic["10"], "4");
    settle([&] { return picker->selectImgMuDic.size() == 10; });
    // Hides the other windows, so the refusal message can't be found on screen by a later test.
    for (UIWindow* w : UIWindow::visibleWindowsFrontToBack())
        if (w != window.get()) w->setHidden(true);
}

TEST_F(PhotoPickerTest, TheMakeButtonWaitsForThePicksImage) {
    seedPhotos(2);
    auto picker = pushPicker();
    const auto& button = picker->flashingPhotoCV->makeLivePhotoBtn;
    EXPECT_TRUE(button->isHidden());
    pick(*picker, 0);
    // Nothing has run the main queue since the tap, so this sees the state before the image's
    // answer.
    EXPECT_TRUE(button->isHidden()) << "the image is still on its way";
    ASSERT_TRUE(settle([&] { return !button->isHidden(); }));
    EXPECT_TRUE(button->isEnabled());
    pick(*picker, 0);
    EXPECT_TRUE(button->isHidden());
    EXPECT_FALSE(button->isEnabled());
}

TEST_F(PhotoPickerTest, LayoutFollowsTheScreen) {
    const struct {
        // On the 375-point screen a cell is (375 - 12) / 3 = 121 wide. Badge and button height
        // scale with the width, so 45 becomes 45 * 320 / 375 = 38.4 on the narrower one. The gap
        // under the button does not scale: 52 and 18 differ by 34, the bottom safe area of the
        // taller phone.
        const char* device;
        CGFloat side, badge, buttonHeight, buttonGap, barTop;
    } cases[] = {{"x", 121, 22, 45, 52, 44}, {"se", 308.0 / 3, 320.0 * 22 / 375, 38.4, 18, 20}};
    for (const auto& c : cases) {
        useProfile(c.device);
        // Dropped after the profile changes, so the next push builds its screens for the new size.
        navigation.reset();
        seedPhotos(1);
        auto picker = pushPicker();
        // The badge being measured needs a picked cell.
        pick(*picker, 0);
        auto cell =
            picker->flashingPhotoCV->mainCV->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(0, 0));
        ASSERT_TRUE(cell) << c.device;
        EXPECT_NEAR(cell->frame().size.width, c.side, 0.01) << c.device;
        auto badge = cell->contentView()->viewWithTag(FlashingPhotoCustomView::kBadgeTag);
        ASSERT_TRUE(badge) << c.device;
        EXPECT_NEAR(badge->frame().size.width, c.badge, 0.01) << c.device;
        // Compared exactly: the badge must sit flush with the cell's right edge, whatever the
        // rounding of its width.
        EXPECT_EQ(CGRectGetMaxX(badge->frame()), cell->bounds().size.width) << c.device;
        const CGRect button = picker->flashingPhotoCV->makeLivePhotoBtn->frame();
        EXPECT_NEAR(button.size.height, c.buttonHeight, 1e-9) << c.device;
        EXPECT_NEAR(UIScreen::mainScreen().bounds().size.height - CGRectGetMaxY(button), c.buttonGap, 1e-9)
            << c.device;
        EXPECT_EQ(picker->flashingPhotoCV->topNavV->frame().origin.y, c.barTop) << c.device;
        // Lets the pick's image arrive before the next pass switches device and drops this screen.
        settle([&] { return !picker->selectImgMuDic.empty(); });
    }
}

TEST_F(PhotoPickerTest, ThePhotoFramePickerOpensTheMakerWithTheFittedPhoto) {
    seedPhotos(2);
    auto picker = push(std::make_shared<DynamicPhotoViewController>());
    ASSERT_TRUE(settle([&] { return picker->phAssetMuArr.size() == 2; }));
    EXPECT_FALSE(picker->flashingPhotoCV->makeLivePhotoBtn) << "no make button in this picker";
    window->layoutIfNeeded();
    EXPECT_TRUE(onScreen("动态相框"));
    // One tap is enough here: the maker opens once the image has come, with no numbering or button
    // between.
    picker->tapFlashingPhotoCellSelectAction(NSIndexPath::indexPathForItem(1, 0),
                                             *picker->flashingPhotoCV->mainCV);
    ASSERT_TRUE(settle(
        [&] { return std::dynamic_pointer_cast<DynamicMakePhotoViewController>(topScreen()) != nullptr; }));
    auto maker = std::dynamic_pointer_cast<DynamicMakePhotoViewController>(topScreen());
    ASSERT_TRUE(maker->selectImg);
    EXPECT_EQ(photoOf(maker->selectImg), 1);
}

// Today's phones take 48-megapixel photos, three times the picture budget: such a photo shows in its
// cell, goes through the slideshow to a Live Photo and through the photo frame, decoded reduced.
TEST_F(PhotoPickerTest, AFortyEightMegapixelPhotoGoesThroughTheSlideshowAndThePhotoFrame) {
    // 8064 by 6048 is 48,771,072 pixels. The photo goes in as an encoded file, so the pickers have
    // to decode it themselves.
    addPhotoFile(8064, 6048, 10, picture_fixtures::flatJPEG(8064, 6048, {40, 160, 90}));
    auto picker = pushPicker();
    ASSERT_EQ(picker->phAssetMuArr.size(), 1u);
    // Looks the cell up afresh on each call, since a reload may put another cell in its place, and
    // answers null while cell, view or image is missing.
    const auto thumbnail = [&]() -> UIImagePtr {
        auto cell =
            picker->flashingPhotoCV->mainCV->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(0, 0));
        auto view = cell ? std::dynamic_pointer_cast<UIImageView>(
                               cell->contentView()->viewWithTag(FlashingPhotoCustomView::kThumbnailTag))
                         : nullptr;
        return view ? view->image() : nullptr;
    };
    ASSERT_TRUE(settle([&] { return thumbnail() != nullptr; })) << "the cell stays blank";
    pick(*picker, 0);
    ASSERT_TRUE(settle([&] { return !picker->flashingPhotoCV->makeLivePhotoBtn->isHidden(); }));
    const UIImagePtr picked = picker->pickedImagesInOrder().at(0);
    // Reduced decoding may change the size but not the shape, 4 to 3 here.
    EXPECT_NEAR(picked->size().width / picked->size().height, 8064.0 / 6048, 0.01);
    picker->flashingPhotoCV->makeLivePhotoBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    auto play = std::dynamic_pointer_cast<FlashingPlayViewController>(topScreen());
    ASSERT_TRUE(play);
    // Building gets up to 120 seconds, far more than the default wait.
    ASSERT_TRUE(settle([&] { return play->livePhotoPair.isBuilt(); }, 120));
    EXPECT_EQ(livePhotos().size(), 0u) << "built, not saved yet";

    navigation.reset();
    auto framePicker = push(std::make_shared<DynamicPhotoViewController>());
    ASSERT_TRUE(settle([&] { return framePicker->phAssetMuArr.size() == 1; }));
    window->layoutIfNeeded();
    framePicker->tapFlashingPhotoCellSelectAction(NSIndexPath::indexPathForItem(0, 0),
                                                  *framePicker->flashingPhotoCV->mainCV);
    ASSERT_TRUE(settle(
        [&] { return std::dynamic_pointer_cast<DynamicMakePhotoViewController>(topScreen()) != nullptr; }));
    auto maker = std::dynamic_pointer_cast<DynamicMakePhotoViewController>(topScreen());
    ASSERT_TRUE(maker->selectImg);
    // Save is pressed only after the blurred backdrop has its picture.
    ASSERT_TRUE(settle([&] { return maker->blurIV->image() != nullptr; }));
    maker->saveAlbumBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // The library holds the Live Photo a moment before its completion reaches the main queue and the
    // toast: wait for the toast, which comes last.
    ASSERT_TRUE(settle([&] { return onScreen("已保存到相册"); }, 120));
    // One, not two: the slideshow's Live Photo was built but not saved.
    EXPECT_EQ(livePhotos().size(), 1u);
}

}  // namespace
