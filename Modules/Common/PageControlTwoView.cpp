/*
 * Runs a pager under a bar with two fixed titles, an underline and a search button. build creates
 * the pager first, then the bar with its constraints, then the pages, and ends by selecting index
 * 0. Taps and finished swipes both go through setSelectedIndex, which restyles the two titles,
 * moves the underline and tells the delegate. It does not scroll the pages: a swipe has already
 * done so, and the tap handler does it itself.
 */
#include "Common/PageControlTwoView.hpp"

#include "Common/PageControlSuperView.hpp"
#include "Common/ScreenMetrics.hpp"
#include "Common/UIButtonCustomBtn.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Graphics/UIFont.hpp"
#include "Graphics/UIImage.hpp"
#include "UIKit/LayoutConstraints.hpp"
#include "UIKit/NSAttributedString.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIScreen.hpp"

namespace {

UIColorPtr rgb(int r, int g, int b) {
    return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, 1);
}
UIColorPtr selectedPurple() {
    return rgb(93, 66, 255);
}
UIColorPtr dimmedWhite() {
    return UIColor::colorWithWhite(1, 0.6);
}

// Button tags start here, so tag minus this base is the page index: 100 is page 0 and 101 is page
// 1.
constexpr long kFeatureTag = 100;

}  // namespace

PageControlTwoView::PageControlTwoView(const CGRect& frame) : UIView(frame) {}

PageControlTwoViewPtr PageControlTwoView::initWithFrame(const CGRect& frame,
                                                        const std::vector<std::string>& titles,
                                                        const std::vector<UIViewPtr>& views,
                                                        double titleHeight, double titleTopDis) {
    auto view = std::make_shared<PageControlTwoView>(frame);
    view->titles = titles;
    view->views = views;
    view->titleHeight = titleHeight;
    view->titleTopDis = titleTopDis;
    // Runs once the view has a shared owner, which the shared_from_this and weak references in
    // build require.
    view->build();
    return view;
}

// Created on first call and then reused. build calls it before anything else, which is why later
// code can read pageScrollView_ directly.
const std::shared_ptr<UIScrollView>& PageControlTwoView::pageScrollView() {
    if (!pageScrollView_) {
        pageScrollView_ = std::make_shared<UIScrollView>(bounds());
        pageScrollView_->bounces = false;
        pageScrollView_->pagingEnabled = true;
        pageScrollView_->showsHorizontalScrollIndicator = false;
        pageScrollView_->showsVerticalScrollIndicator = false;
        pageScrollView_->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
        // The aliasing pointer refers to the delegate base of this same object and shares its
        // ownership count.
        pageScrollView_->delegate = std::shared_ptr<UIScrollViewDelegate>(shared_from_this(), this);
    }
    return pageScrollView_;
}

// Needs featuredTopView_ to exist, since the new button is added to it before being returned for
// its constraints.
UIButtonPtr PageControlTwoView::makeTitleButton(const std::string& title, long tag) {
    auto button = UIButtonCustomBtn::BtnInitWithBGName("", title, dimmedWhite(), "", 16, nullptr);
    button->setTitleColor(selectedPurple(), UIControlStateSelected);
    // Each state has its own attributed title, 16 points dimmed or 19 points purple, so
    // setSelected alone switches the text's look.
    button->setAttributedTitle(PageControlSuperView::shadowedTitle(title, 16, dimmedWhite()),
                               UIControlStateNormal);
    button->setAttributedTitle(PageControlSuperView::shadowedTitle(title, 19, selectedPurple()),
                               UIControlStateSelected);
    button->tag = tag;
    featuredTopView_->addSubview(button);
    auto weak = weakOf(this);
    button->addTarget(
        [weak](UIControl& sender) {
            // The closure is held by a button that this view owns; the weak reference avoids a
            // cycle.
            if (auto self = weak.lock()) self->tapFeaturedBtnAction(static_cast<UIButton&>(sender));
        },
        UIControlEventTouchUpInside);
    return button;
}

void PageControlTwoView::build() {
    // Added before the title bar, so the bar stays on top of the pages, which fill the whole view.
    addSubview(pageScrollView());

    featuredTopView_ = std::make_shared<UIView>();
    addSubview(featuredTopView_);
    const CGFloat top = isTallScreen() ? 44 : 20;
    const CGFloat barHeight = titleHeight;
    makeConstraints(featuredTopView_, [&](ConstraintMaker& make) {
        make.left().right().equalTo(shared_from_this());
        make.height().equalTo(barHeight);
        make.top().equalTo(shared_from_this()).offset(top);
    });

    // Each title is as large as its fitted label plus 20 points of width.
    auto fittedSize = [](const UIButtonPtr& button) {
        UILabel label;
        label.setFont(UIFont::systemFontOfSize(16));
        label.setText(button->titleForState(UIControlStateNormal));
        label.sizeToFit();
        return CGSizeMake(label.bounds().size.width + 20, label.bounds().size.height);
    };
    // A missing title becomes an empty one. Both buttons must exist, as setSelectedIndex uses them
    // without a check.
    featuredFeatureBtn_ = makeTitleButton(titles.size() > 0 ? titles[0] : std::string(), kFeatureTag);
    featuredNewestBtn_ = makeTitleButton(titles.size() > 1 ? titles[1] : std::string(), kFeatureTag + 1);
    makeConstraints(featuredFeatureBtn_, [&](ConstraintMaker& make) {
        make.left().equalTo(featuredTopView_).offset(19);
        make.centerY().equalTo(featuredTopView_);
        make.size().equalTo(fittedSize(featuredFeatureBtn_));
    });
    makeConstraints(featuredNewestBtn_, [&](ConstraintMaker& make) {
        // Positioned from the first title's right edge, so a longer first title pushes this one
        // along.
        make.left().equalTo(featuredFeatureBtn_, Attr::Right).offset(15);
        make.centerY().equalTo(featuredFeatureBtn_);
        make.size().equalTo(fittedSize(featuredNewestBtn_));
    });

    // Gets no constraints here; the setSelectedIndex call at the end of build gives it its size
    // and place.
    selectLineBtn_ = UIButton::buttonWithType(UIButtonType::Custom);
    selectLineBtn_->setBackgroundColor(selectedPurple());
    featuredTopView_->addSubview(selectLineBtn_);

    searchBtn_ = UIButton::buttonWithType(UIButtonType::Custom);
    auto searchImage = UIImage::imageNamed("homepage_search_img");
    searchBtn_->setBackgroundImage(searchImage, UIControlStateNormal);
    featuredTopView_->addSubview(searchBtn_);
    makeConstraints(searchBtn_, [&](ConstraintMaker& make) {
        make.centerY().equalTo(featuredTopView_);
        make.right().equalTo(featuredTopView_).offset(-28);
        // Without the image there is no size to apply, and the button keeps just its position
        // constraints.
        if (searchImage) make.size().equalTo(searchImage->size());
    });

    const CGSize page = pageScrollView_->frame().size;
    for (std::size_t i = 0; i < views.size(); ++i) {
        const UIViewPtr& view = views[i];
        // A null entry leaves an empty page, and the pages after it keep their index positions.
        if (!view) continue;
        const CGFloat x = static_cast<CGFloat>(i) * page.width;
        // Page 1 keeps its own size.
        const CGSize size = i == 1 ? view->frame().size : page;
        view->setFrame(CGRectMake(x, 0, size.width, size.height));
        pageScrollView_->addSubview(view);
    }
    // The width counts every entry, null ones too; height 0 rules out vertical scrolling.
    pageScrollView_->setContentSize(CGSizeMake(page.width * static_cast<CGFloat>(views.size()), 0));

    // Must come last, since it uses both titles and the underline. No delegate is set yet, so none
    // is told.
    setSelectedIndex(0);
}

void PageControlTwoView::setSelectedIndex(std::int32_t index) {
    selectedIndex_ = index;
    // An index other than 0 or 1 has no title: the underline stays where it was and both titles
    // are deselected, while the delegate still receives the index.
    const UIButtonPtr under = index == 0 ? featuredFeatureBtn_ : index == 1 ? featuredNewestBtn_ : nullptr;
    if (under) {
        // Remade rather than added to, because constraints left from the other title would
        // conflict with the new ones.
        remakeConstraints(selectLineBtn_, [&](ConstraintMaker& make) {
            make.size().equalTo(CGSizeMake(15, 3));
            make.top().equalTo(under, Attr::Bottom).offset(9);
            make.centerX().equalTo(under);
        });
    }
    featuredFeatureBtn_->setSelected(index == 0);
    featuredFeatureBtn_->titleLabel()->setFont(UIFont::boldSystemFontOfSize(index == 0 ? 19 : 16));
    featuredNewestBtn_->setSelected(index == 1);
    featuredNewestBtn_->titleLabel()->setFont(UIFont::systemFontOfSize(index == 1 ? 19 : 16));
    if (auto d = delegate.lock()) d->selectedAtIndexDelegate(index);
}

void PageControlTwoView::tapFeaturedBtnAction(UIButton& button) {
    const auto index = static_cast<std::int32_t>(button.tag - kFeatureTag);
    setSelectedIndex(index);
    // The page jumps after the selection, so the delegate is told first. Tag 101 on a pager 375
    // wide gives an offset of 375.
    pageScrollView()->setContentOffset(CGPointMake(pageScrollView_->frame().size.width * index, 0));
}

void PageControlTwoView::scrollViewDidEndDragging(UIScrollView& scrollView, bool decelerate) {
    // A drag that ends without a glide is already at rest; otherwise the selection waits for the
    // glide to end.
    if (!decelerate) scrollViewDidEndDecelerating(scrollView);
}

void PageControlTwoView::scrollViewDidEndDecelerating(UIScrollView& scrollView) {
    const CGFloat width = scrollView.frame().size.width;
    // Guards the division below while the pager has no width.
    if (width <= 0) return;
    // A resting offset of 375 on a pager 375 wide selects 1. The pages have moved already, so no
    // offset is set here.
    setSelectedIndex(static_cast<std::int32_t>(scrollView.contentOffset().x / width));
}
