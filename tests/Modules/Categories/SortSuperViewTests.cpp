// The list screens' header bar by screen class, and the simple category grid kit: its geometry, the
// empty image and the grid standing in for each other, the banner slot moving the grid, selection and
// the footer's action.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Categories/SortSuperView.hpp"
#include "Graphics/UIImage.hpp"
#include "Support/GeometryPrinters.hpp"
#include "Support/ShellTestSupport.hpp"
#include "UIKit/RefreshFooter.hpp"

namespace {

class SortSuperViewTest : public ShellTest {
protected:
    // A host screen showing a sort view over the whole screen.
    template <class View = SortSuperView>
    std::shared_ptr<View> showSortView(const std::string& profile) {
        // The profile has to be set before the screen bounds are read, since the view takes its
        // whole size from them.
        useProfile(profile);
        auto host = std::make_shared<UIViewController>();
        show(host);
        auto view = std::make_shared<View>(UIScreen::mainScreen().bounds());
        host->view()->addSubview(view);
        view->createTopView();
        view->layoutIfNeeded();
        return view;
    }
    // Frames are relative to the direct superview, and the bar's parts may be nested. Converting
    // to the sort view puts them all in one coordinate system, so they can be compared with each
    // other and with screen positions.
    static CGRect inView(const UIView& view, const SortSuperView& base) {
        return view.convertRectToView(view.bounds(), &base);
    }
    // The refresh footer among the subviews of the view's grid (the last one), or null.
    static RefreshFooterPtr footerOf(const SortSuperView& view) {
        // The grid must exist already, as it is dereferenced without a check. The loop has no
        // early exit, so with several footers the last one added wins.
        RefreshFooterPtr footer;
        for (const auto& subview : view.mainCollectionView->subviews())
            if (auto f = std::dynamic_pointer_cast<RefreshFooter>(subview)) footer = f;
        return footer;
    }
    static std::vector<SortModelPtr> models(int n) {
        std::vector<SortModelPtr> out;
        // The index is part of the name, so a cell's text tells which model it shows: item 2 reads
        // "分类2".
        for (int i = 0; i < n; ++i) {
            auto model = std::make_shared<SortModel>();
            model->sortName = "分类" + std::to_string(i);
            out.push_back(model);
        }
        return out;
    }
};

TEST_F(SortSuperViewTest, TheBarSitsUnderTheStatusBarOfEachScreenClass) {
    const struct {
        const char* profile;
        CGFloat top;
    } cases[] = {{"se", 20}, {"8", 20}, {"8plus", 20}, {"x", 44}, {"xr", 44}};
    for (const auto& c : cases) {
        auto view = showSortView(c.profile);
        const CGRect bar = inView(*view->navView, *view);
        EXPECT_EQ(bar, CGRectMake(0, c.top, UIScreen::mainScreen().bounds().size.width, 44)) << c.profile;
    }
}

TEST_F(SortSuperViewTest, TheBackButtonIsItsImagePlusMarginsAndTakesTapsThroughTheTitle) {
    auto view = showSortView("x");
    const CGSize image = UIImage::imageNamed("blackback_img")->size();
    const CGRect button = inView(*view->backBtn, *view);
    EXPECT_EQ(button.size, CGSizeMake(image.width + 24, image.height + 20));
    EXPECT_EQ(button.origin.x, 0);
    // 44 is the bar's top on "x" and 22 half of its height, so the button is centred in the bar
    // whatever the image's size.
    EXPECT_EQ(CGRectGetMidY(button), 44 + 22);

    // The title spans the bar and says "分类" until the host sets its own; a tap on the button still
    // reaches the button.
    EXPECT_EQ(inView(*view->navLab, *view), inView(*view->navView, *view));
    EXPECT_EQ(view->navLab->text(), "分类");
    int taps = 0;
    view->backBtn->addTarget([&](UIControl&) { ++taps; }, UIControlEventTouchUpInside);
    const CGPoint centre{CGRectGetMidX(button), CGRectGetMidY(button)};
    // The touch goes through the window so that hit testing decides who gets it. Calling the
    // button directly would pass even if the title lying over it swallowed the tap.
    window->handleTouch(UITouchPhase::Began, centre, now());
    window->handleTouch(UITouchPhase::Ended, centre, now());
    EXPECT_EQ(taps, 1);
}

TEST_F(SortSuperViewTest, TheKitGridHasThreeOrTwoColumnsAndSitsUnderTheBannerSlot) {
    // Three columns on a 375-point view; two on 375 x 667.
    auto three = showSortView("8");
    // This flag selects the three-column layout and is set before the grid is built. The second
    // view leaves it at its default and gets two columns.
    three->isTabSort = true;
    three->modelDataArr = models(7);
    three->createCollectionViewInSortSuperView();
    three->layoutIfNeeded();
    three->mainCollectionView->layoutIfNeeded();
    auto cell = three->mainCollectionView->cellForItemAtIndexPath({0, 0});
    ASSERT_NE(cell, nullptr);
    // The row fills the width exactly: 4 + 117 + 8 + 117 + 8 + 117 + 4 = 375.
    EXPECT_EQ(cell->frame(), CGRectMake(4, 0, 117, 151));
    EXPECT_EQ(three->mainCollectionView->cellForItemAtIndexPath({0, 1})->frame().origin.x, 4 + 117 + 8);
    // Without a banner slot the grid follows the bar directly: a status bar of 20 plus a bar of
    // 44.
    EXPECT_EQ(three->mainCollectionView->frame().origin.y, 64);

    auto two = showSortView("8");
    two->modelDataArr = models(3);
    // The slot is made before the grid, which then hangs under it instead of under the bar.
    two->createBannerView();
    two->createCollectionViewInSortSuperView();
    two->layoutIfNeeded();
    two->mainCollectionView->layoutIfNeeded();
    // Two columns with 12 points at the edges and between them: 12 + 169.5 + 12 + 169.5 + 12 =
    // 375.
    EXPECT_EQ(two->mainCollectionView->cellForItemAtIndexPath({0, 0})->frame(),
              CGRectMake(12, 0, 169.5, 224));
    // The slot starts 20 below the bar's end at 64 and is 10 high while no banner has arrived. The
    // grid keeps another 10 below it and so starts at 104.
    EXPECT_EQ(two->buadBannerView->frame(), CGRectMake(0, 84, 375, 10));
    EXPECT_EQ(two->mainCollectionView->frame().origin.y, 84 + 10 + 10);

    // A banner of 60 pushes the grid down and ends it above the tab bar.
    two->updateBannerViewWithViewHeight(60);
    two->layoutIfNeeded();
    EXPECT_EQ(two->buadBannerView->frame(), CGRectMake(0, 84, 375, 60));
    // The new top is 84 + 60 + 10 = 154, and the height shrinks to 667 - 154 - 49 = 464, so the
    // grid's lower edge stays at the tab bar. The frames change only with the layout pass above.
    EXPECT_EQ(two->mainCollectionView->frame(), CGRectMake(0, 84 + 60 + 10, 375, 667 - 154 - 49));
}

TEST_F(SortSuperViewTest, EmptyImageAndGridStandInForEachOtherAndTheGridReloads) {
    auto view = showSortView("x");
    view->createNullViewInSortSuperView();
    ASSERT_NE(view->resultNilIV, nullptr);
    view->layoutIfNeeded();
    EXPECT_EQ(view->resultNilIV->center(), view->center());
    // Held to prove that the second call shows this same image again and does not stack another
    // one on the view.
    const auto nilImage = view->resultNilIV;

    view->modelDataArr = models(2);
    view->createCollectionViewInSortSuperView();
    EXPECT_TRUE(view->resultNilIV->isHidden());
    EXPECT_FALSE(view->mainCollectionView->isHidden());
    EXPECT_EQ(view->mainCollectionView->numberOfItemsInSection(0), 2);

    view->createNullViewInSortSuperView();
    EXPECT_EQ(view->resultNilIV, nilImage);
    EXPECT_FALSE(nilImage->isHidden());
    EXPECT_TRUE(view->mainCollectionView->isHidden());

    // The second call has to reuse this grid and reload it: the count goes from 2 to 5 on the same
    // object, so outside references to the grid stay valid.
    const auto grid = view->mainCollectionView;
    view->modelDataArr = models(5);
    view->createCollectionViewInSortSuperView();
    EXPECT_EQ(view->mainCollectionView, grid);
    EXPECT_FALSE(grid->isHidden());
    EXPECT_EQ(grid->numberOfItemsInSection(0), 5);
}

TEST_F(SortSuperViewTest, ACellShowsItsNameAndASelectionReachesTheBlock) {
    auto view = showSortView("x");
    view->isTabSort = true;
    view->modelDataArr = models(4);
    std::vector<NSInteger> tapped;
    // The block writes to a local by reference, so no selection may arrive once this test has
    // returned.
    view->tapDidSelectedBlock = [&](const NSIndexPath& indexPath) { tapped.push_back(indexPath.item); };
    view->createCollectionViewInSortSuperView();
    view->layoutIfNeeded();
    view->mainCollectionView->layoutIfNeeded();
    auto cell = view->mainCollectionView->cellForItemAtIndexPath({0, 2});
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(textsIn(*cell), (std::vector<std::string>{"分类2"}));
    EXPECT_EQ(cell->layer()->cornerRadius(), 5);

    // A null target converts to window coordinates, which are what the window's touch handling
    // takes.
    const CGRect frame = cell->convertRectToView(cell->bounds(), nullptr);
    const CGPoint centre{CGRectGetMidX(frame), CGRectGetMidY(frame)};
    window->handleTouch(UITouchPhase::Began, centre, now());
    window->handleTouch(UITouchPhase::Ended, centre, now());
    advance(0.2);
    EXPECT_EQ(tapped, (std::vector<NSInteger>{2}));
    // The selection is undone after the block has been told, so no item stays marked when the user
    // comes back to the grid.
    EXPECT_TRUE(view->mainCollectionView->indexPathsForSelectedItems().empty());
}

// Overrides the hook that the footer's action calls and counts the calls; the base class's own
// version asks for nothing.
struct PagingSortView : SortSuperView {
    using SortSuperView::SortSuperView;
    int nextPageRequests = 0;
    void requestNextPageInResultView() override { ++nextPageRequests; }
};

TEST_F(SortSuperViewTest, TheFooterAsksTheSubclassForTheNextPage) {
    auto view = showSortView<PagingSortView>("x");
    view->modelDataArr = models(2);
    view->createCollectionViewInSortSuperView();
    // The footer is attached to the grid, so the grid has to be created first; footerOf then finds
    // it among the grid's subviews.
    view->addCollectionFooterInSortSuperView();
    const RefreshFooterPtr footer = footerOf(*view);
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->titleForState(RefreshState::Idle), "上拉刷新");
    EXPECT_EQ(footer->titleForState(RefreshState::Refreshing), "正在刷新");
    footer->beginRefreshing();
    advance(1);
    // One pull makes exactly one request. The second half compares this count again to show that a
    // base view's footer does not reach this view.
    EXPECT_EQ(view->nextPageRequests, 1);

    // The base view has no next page to load: its footer's pull asks for nothing, so the footer stays
    // refreshing and the grid keeps its items.
    auto base = showSortView("x");
    base->modelDataArr = models(2);
    base->createCollectionViewInSortSuperView();
    base->addCollectionFooterInSortSuperView();
    const RefreshFooterPtr baseFooter = footerOf(*base);
    ASSERT_NE(baseFooter, nullptr);
    baseFooter->beginRefreshing();
    advance(1);
    EXPECT_EQ(baseFooter->state(), RefreshState::Refreshing);
    EXPECT_EQ(base->mainCollectionView->numberOfItemsInSection(0), 2);
    EXPECT_EQ(view->nextPageRequests, 1) << "the subclass's view is not asked for the base's pull";
}

}  // namespace
