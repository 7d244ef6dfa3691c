// My makes (the kept movies, newest first, reopened in the export screen's already-made mode) and the
// unlinked template list (installs a package before it pushes the preview).

#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "Common/FileToolMgr.hpp"
#include "Creation/ExportVideoAndPlayViewController.hpp"
#include "Creation/MyMakeVideoViewController.hpp"
#include "Creation/TempleDesCollectionViewCell.hpp"
#include "Creation/TempleDesViewController.hpp"
#include "Creation/TemplePlayVideoViewController.hpp"
#include "Modules/Creation/CreationTestSupport.hpp"
#include "Modules/Creation/TemplateArchiveFixtures.hpp"
#include "Support/NonRegularFiles.hpp"

namespace {

namespace fs = std::filesystem;

// Drives two screens through a real navigation stack and reads the results off their public
// fields. Both fixtures' open() puts the screen above a plain root controller, so that leaving it
// or pushing the next one can be checked with top() and topAs(). The my-makes cases fill the save
// folder before open(), because the list is checked right after it. The template case sets up the
// served list and archive first, then waits on conditions such as isIngTapTemCell until the
// asynchronous work has ended.
class MyMakesTest : public CreationScreenTest {
protected:
    std::shared_ptr<MyMakeVideoViewController> open() {
        auto screen = std::make_shared<MyMakeVideoViewController>();
        showRoot(std::make_shared<UIViewController>());
        navigation->pushViewController(screen, false);
        settle();
        return screen;
    }
    // Sets the modification time back from now, so that the order of the list does not hang on how
    // quickly the files were written.
    void touch(const fs::path& path, int secondsAgo) {
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
    }
};

TEST_F(MyMakesTest, ListsMoviesNewestFirstAndSkipsNamesWithoutExtension) {
    const fs::path folder = FileToolMgr::getMyMakeSavePathInDoc();
    media_fixtures::ClipSettings clip;
    ASSERT_EQ(media_fixtures::makeClip((folder / "older.mp4").string(), clip), "");
    ASSERT_EQ(media_fixtures::makeClip((folder / "newer.mp4").string(), clip), "");
    writeFile(folder / "notes.txt", "not a movie");
    writeFile(folder / "noextension", "skipped");
    fs::create_directories(folder / "folder");
    // Ages of 100, 200 and 300 seconds give newer.mp4, notes.txt, older.mp4. The entries
    // "noextension" and "folder" get no age because they must not be listed at all.
    touch(folder / "older.mp4", 300);
    touch(folder / "newer.mp4", 100);
    touch(folder / "notes.txt", 200);

    auto screen = open();
    std::vector<std::string> names;
    for (const auto& m : screen->listDataMuArr) names.push_back(fs::path(m->videoPath).filename().string());
    // The text file is listed too: what counts is that the name has an extension, not that the
    // content is a movie.
    EXPECT_EQ(names, (std::vector<std::string>{"newer.mp4", "notes.txt", "older.mp4"}));
    ASSERT_TRUE(screen->myMakeV->listCollectionView);
    EXPECT_FALSE(screen->myMakeV->resultNilIV);

    // Stills are taken when the cells show, once; a file without a frame shows the placeholder.
    screen->myMakeV->listCollectionView->layoutIfNeeded();
    EXPECT_TRUE(screen->listDataMuArr[0]->previewImg);
    // Kept to compare after the reload: getting the very same image back shows that the still
    // stays with the list item and is not grabbed again.
    const auto still = screen->listDataMuArr[0]->previewImg;
    screen->myMakeV->listCollectionView->reloadData();
    screen->myMakeV->listCollectionView->layoutIfNeeded();
    EXPECT_EQ(screen->listDataMuArr[0]->previewImg, still);
    // Item 1 is notes.txt. The comparison relies on imageNamed giving the same image for the same
    // name.
    EXPECT_EQ(screen->listDataMuArr[1]->previewImg, UIImage::imageNamed("placeholder_img"));

    tapItem(*screen->myMakeV->listCollectionView, 0);
    settle();
    auto detail = topAs<ExportVideoAndPlayViewController>();
    ASSERT_TRUE(detail);
    EXPECT_TRUE(detail->isAleradyMaked);
    EXPECT_EQ(detail->exportPlayPath, (folder / "newer.mp4").string());
    // Lets the detail screen finish its Live Photo work, so that it does not run on past the end
    // of the test.
    waitUntil([&] { return !detail->isProcessingLivePhoto; }, 60);
}

// Entries that would hang the grid's frame grab (a FIFO), feed it without end (a link to a device) or
// take gigabytes (a 4096 x 4096 movie) show the placeholder like any file without a frame.
TEST_F(MyMakesTest, HostileEntriesShowThePlaceholderAndTheListStillOpens) {
    const fs::path folder = FileToolMgr::getMyMakeSavePathInDoc();
    // The ordinary clip is the control: it shows that grabbing works in this folder, so the other
    // three get the placeholder because of what they are.
    ASSERT_EQ(media_fixtures::makeClip((folder / "good.mp4").string(), {}), "");
    ASSERT_EQ(media_fixtures::makeFlatClip((folder / "huge.mp4").string(), 4096, 4096), "");
    non_regular_files::make(folder / "pipe.mp4", non_regular_files::Kind::FIFO);
    non_regular_files::make(folder / "zero.mp4", non_regular_files::Kind::LinkToDevZero);
    // Has to stand before open(), since the listing and the layout are the steps that could block
    // on the pipe.
    non_regular_files::FifoWatchdog watchdog(folder / "pipe.mp4");

    auto screen = open();
    ASSERT_TRUE(screen->myMakeV->listCollectionView);
    screen->myMakeV->listCollectionView->layoutIfNeeded();
    EXPECT_FALSE(watchdog.released()) << "the grid waited on the FIFO";
    const auto placeholder = UIImage::imageNamed("placeholder_img");
    std::map<std::string, bool> showsPlaceholder;
    // Items without a previewImg stay out of the map, so the comparison also fails when a cell
    // never got its picture.
    for (const auto& m : screen->listDataMuArr)
        if (m->previewImg)
            showsPlaceholder[fs::path(m->videoPath).filename().string()] = m->previewImg == placeholder;
    EXPECT_EQ(showsPlaceholder,
              (std::map<std::string, bool>{
                  {"good.mp4", false}, {"huge.mp4", true}, {"pipe.mp4", true}, {"zero.mp4", true}}));
}

TEST_F(MyMakesTest, EmptyFolderShowsThePictureOnly) {
    auto screen = open();
    EXPECT_TRUE(screen->listDataMuArr.empty());
    // An empty list makes no grid at all, and resultNilIV takes its place; with entries it is the
    // other way round.
    EXPECT_FALSE(screen->myMakeV->listCollectionView);
    ASSERT_TRUE(screen->myMakeV->resultNilIV);
    EXPECT_EQ(CGRectGetMidX(screen->myMakeV->resultNilIV->frame()), 375 / 2.0);
    tapView(screen->myMakeV->backBtn);
    settle();
    EXPECT_NE(top(), screen);
}

TEST_F(MyMakesTest, SizesOnTheDesignAndTheSmallScreen) {
    struct Case {
        const char* profile;
        CGFloat width;
        CGSize item;
        CGFloat bar;
        CGFloat top;
    };
    // Item widths are (375 - 44) / 2 = 165.5 and (320 - 44) / 2 = 138, and the heights keep the
    // same ratio of about 1.681. The bar shrinks with the screen: 44 * 320 / 375 = 37.55.
    for (const Case& c :
         {Case{"x", 375, {165.5, 278.16}, 44, 44}, Case{"se", 320, {138, 231.94}, 37.55, 20}}) {
        SCOPED_TRACE(c.profile);
        // Comes before open(), because the screen must be laid out for this profile.
        useProfile(c.profile);
        const CGSize item = MyMakeView::itemSizeForWidth(c.width);
        EXPECT_EQ(item.width, c.item.width);
        EXPECT_NEAR(item.height, c.item.height, 0.01);
        auto screen = open();
        EXPECT_NEAR(screen->myMakeV->topSearchOrBackView->frame().size.height, c.bar, 0.01);
        EXPECT_EQ(screen->myMakeV->frame().origin.y, c.top);
    }
}

class TemplateListTest : public CreationScreenTest {
protected:
    // The list may still be on its way when this returns, so callers wait for CVDataArr before
    // they touch the grid.
    std::shared_ptr<TempleDesViewController> open() {
        auto screen = std::make_shared<TempleDesViewController>();
        showRoot(std::make_shared<UIViewController>());
        navigation->pushViewController(screen, false);
        settle();
        return screen;
    }
    TempDir work;
};

TEST_F(TemplateListTest, TapInstallsThenPushesAndIgnoresTapsMeanwhile) {
    listTemplates({"a1", "a2"});
    template_fixtures::writeZip(work / "a1.zip", {{"mvRGB.mp4", "rgb"}, {"mvAlpha.mp4", "alpha"}});
    // Only a1 gets an archive; a2 is listed without one, which makes its download fail further
    // down.
    files["a1.zip"] = readFile(work / "a1.zip");
    auto screen = open();
    waitUntil([&] { return screen->CVDataArr.size() == 2; });
    settle();
    // Two columns with 36 pt left over: (375 - 36) / 2 = 169.5.
    EXPECT_EQ(TempleDesCView::itemSizeForWidth(375), CGSizeMake(169.5, 302));
    auto& grid = *screen->templeDesCView->mainCV;
    grid.layoutIfNeeded();
    // Item 1 is a2. A collection view hands out cells only for laid-out items, hence the layout
    // pass before this.
    auto cell = std::dynamic_pointer_cast<TempleDesCollectionViewCell>(
        grid.cellForItemAtIndexPath(NSIndexPath::indexPathForItem(1, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->templeDesTilte.lock()->text(), "模板a2");
    EXPECT_EQ(cell->templeDesType.lock()->text(), "Type a2");
    EXPECT_FALSE(cell->livepaperFlagIV);

    // The two calls follow each other without a wait, so the second meets the flag that the first
    // has set.
    screen->tapTempleDesCellSelectAction(NSIndexPath::indexPathForItem(0, 0));
    EXPECT_TRUE(screen->isIngTapTemCell);
    screen->tapTempleDesCellSelectAction(NSIndexPath::indexPathForItem(1, 0));  // ignored
    waitUntil([&] { return !screen->isIngTapTemCell; }, 30);
    settle();
    auto preview = topAs<TemplePlayVideoViewController>();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->fileName, "a1");
    // The package is already installed at this point, so the preview gets no address to download
    // from.
    EXPECT_TRUE(preview->downloadVideoSrc.empty());
    // No request for a2 proves that the second tap was dropped and not merely queued.
    EXPECT_EQ(requestsTo("/files/a2.zip"), 0);
    EXPECT_EQ(readFile(FileToolMgr::getTempleDesSavePathInDocument() + "/a1/mvRGB.mp4"), "rgb");

    // A failed download takes taps again.
    navigation->popViewControllerAnimated(false);
    settle();
    screen->tapTempleDesCellSelectAction(NSIndexPath::indexPathForItem(1, 0));
    // The flag must fall after a failure as well, or the list would stay deaf to taps. Nothing is
    // pushed then.
    waitUntil([&] { return !screen->isIngTapTemCell; }, 30);
    settle();
    EXPECT_EQ(top(), screen);

    // The bar title shows past 55 pt of scrolling and hides before it.
    grid.setContentOffset(CGPointMake(0, 56));
    EXPECT_FALSE(screen->templeDesCView->vcTitleLab->isHidden());
    // Coming back from 56 to exactly 55 leaves the title showing; at 10 it is hidden.
    grid.setContentOffset(CGPointMake(0, 55));
    EXPECT_FALSE(screen->templeDesCView->vcTitleLab->isHidden());
    grid.setContentOffset(CGPointMake(0, 10));
    EXPECT_TRUE(screen->templeDesCView->vcTitleLab->isHidden());
}

}  // namespace
