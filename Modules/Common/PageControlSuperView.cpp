/*
 * Builds a title bar and a pager from one set of parameters and keeps the two in step through
 * setSelectedIndex. Taps, finished swipes and the step to the next title all end there; it
 * restyles the titles, moves the underline and informs the delegate, but leaves the page offset to
 * its callers. The layout type steers the title frames, the underline and the page frames.
 * Construction runs in a fixed order, because the underline is placed from the first title's frame
 * and the first selection needs both.
 */
#include "Common/PageControlSuperView.hpp"

#include <algorithm>
#include <cmath>

#include "Common/ToolMgr.hpp"
#include "Common/UIColorHex.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Graphics/UIFont.hpp"
#include "UIKit/NSAttributedString.hpp"
#include "UIKit/UILabel.hpp"

namespace {

UIColorPtr rgb(int r, int g, int b) {
    return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, 1);
}

UIColorPtr pillGrey() {
    return rgb(241, 241, 241);
}

// The underline gradient of the pill types: pink at the left end, orange at the right.
constexpr CGPoint kUnderlineGradientStart{0.92, 0.47};
constexpr CGPoint kUnderlineGradientEnd{0.12, 0.47};

// A title measured as it shows when selected, so that it keeps room for its larger size.
CGSize measureTitle(const std::string& title, float fontSize) {
    // A throwaway label does the measuring and is not added to any view.
    UILabel label;
    label.setFont(UIFont::systemFontOfSize(fontSize));
    label.setText(title);
    label.sizeToFit();
    return label.bounds().size;
}

}  // namespace

PageControlSuperView::PageControlSuperView(const CGRect& frame) : UIView(frame) {}

PageControlSuperViewPtr PageControlSuperView::initWithFrame(
    const CGRect& frame, const std::vector<std::string>& titles, UIColorPtr titleNormalColor,
    UIColorPtr titleSelectedColor, float titleNormalFontSize, float titleSelectedFontSize,
    const std::vector<UIViewPtr>& views, float titleHeight, float titleTopDis, float subViewTopDis,
    UIColorPtr bottomLineBtnColor, CGSize bottomLineBtnSize, NSInteger topTitleLayoutType) {
    // The parameters are stored before build, which reads them all. It runs here and not in the
    // constructor because it calls shared_from_this, which needs a shared owner to exist already.
    auto view = std::make_shared<PageControlSuperView>(frame);
    view->titles = titles;
    view->titleNormalColor = std::move(titleNormalColor);
    view->titleSelectColor = std::move(titleSelectedColor);
    view->titleNormalFontSize = titleNormalFontSize;
    view->titleSelectedFontSize = titleSelectedFontSize;
    view->views = views;
    view->titleHeight = titleHeight;
    view->titleTopDis = titleTopDis;
    view->subViewTopDis = subViewTopDis;
    view->bottomLineBtnColor = std::move(bottomLineBtnColor);
    view->bottomLineBtnSize = bottomLineBtnSize;
    view->topTitleLayoutType = topTitleLayoutType;
    view->build();
    return view;
}

void PageControlSuperView::build() {
    const CGRect b = bounds();

    pageScrollView_ = std::make_shared<UIScrollView>(b);
    pageScrollView_->pagingEnabled = true;
    pageScrollView_->bounces = false;
    pageScrollView_->showsHorizontalScrollIndicator = false;
    pageScrollView_->showsVerticalScrollIndicator = false;
    // Without automatic insets the offset of page i is exactly i times the width, as the selection
    // code assumes.
    pageScrollView_->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
    // The aliasing pointer shares this view's ownership count while pointing at its delegate base.
    pageScrollView_->delegate = std::shared_ptr<UIScrollViewDelegate>(shared_from_this(), this);
    addSubview(pageScrollView_);

    topScrollView_ = std::make_shared<UIScrollView>(CGRectMake(0, titleTopDis, b.size.width, titleHeight));
    topScrollView_->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
    topScrollView_->showsHorizontalScrollIndicator = false;
    addSubview(topScrollView_);

    bottomLineBtn_ = UIButton::buttonWithType(UIButtonType::Custom);
    bottomLineBtn_->setBackgroundColor(bottomLineBtnColor);
    // Added before the titles, so they are drawn above the underline where the two overlap, as in
    // type 5.
    topScrollView_->addSubview(bottomLineBtn_);

    createTitleButtons();
    placeUnderline();
    createPages();

    // A content height of 0 leaves the pager nothing to scroll vertically.
    pageScrollView_->setContentSize(
        CGSizeMake(pageScrollView_->frame().size.width * static_cast<CGFloat>(views.size()), 0));
    // The delegate is still unset during construction, so this first selection is not reported to
    // it.
    setSelectedIndex(0);
}

void PageControlSuperView::createTitleButtons() {
    const NSInteger type = layoutType();
    const CGFloat viewWidth = bounds().size.width;
    // The running left edge for the packed and pill layouts; the column layouts compute their
    // positions from the index instead.
    CGFloat x = isPill() ? 12 : 19;
    const CGFloat gap = isPill() ? 16 : 26;
    auto weak = weakOf(this);

    for (std::size_t i = 0; i < titles.size(); ++i) {
        const std::string& title = titles[i];
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setTitle(title, UIControlStateNormal);
        button->setTitleColor(titleNormalColor, UIControlStateNormal);
        for (UIControlState state :
             {UIControlStateHighlighted, UIControlStateSelected, UIControlStateFocused})
            button->setTitleColor(titleSelectColor, state);
        button->titleLabel()->setFont(UIFont::systemFontOfSize(titleNormalFontSize));
        topScrollView_->addSubview(button);

        // The frame comes from the selected font size although the title starts in the normal one,
        // so selecting it later needs no new layout.
        const CGSize label = measureTitle(title, titleSelectedFontSize);
        const CGFloat lw = label.width, lh = label.height;
        const CGFloat column = static_cast<CGFloat>(i);
        switch (type) {
            case 1: {
                // Three titles with four equal spaces. At a width of 375 and titles 45 wide, the
                // space is (375 - 135) / 4 = 60 and the titles start at 60, 165 and 270.
                const float s = static_cast<float>((viewWidth - 3 * lw) / 4);
                button->setFrame(CGRectMake(s + column * (lw + s), (titleHeight - lh) / 2, lw, lh));
                break;
            }
            case 2:
            case 6: {
                // Two titles with three equal spaces. At a width of 375 and titles 60 wide, the
                // space is 85 and the titles start at 85 and 230.
                const CGFloat s = (viewWidth - 2 * lw) / 3;
                button->setFrame(CGRectMake(s + column * (lw + s), (titleHeight - lh) / 2, lw, lh));
                break;
            }
            case 4:
            case 5: {
                // Adds 12 points on each side of the text. A label 40 wide gives a pill of 64, and
                // the next one starts at 12 + 64 + 16 = 92.
                const CGFloat pillWidth = lw + 24;
                button->setFrame(CGRectMake(x, 0, pillWidth, titleHeight));
                if (type == 4) button->setBackgroundColor(pillGrey());
                button->layer()->setCornerRadius(2);
                button->setClipsToBounds(true);
                x += pillWidth + gap;
                break;
            }
            default: {  // 0 and 3
                button->setFrame(CGRectMake(x, (titleHeight - lh) / 2, lw, lh));
                if (type == 3) {
                    // The attributed titles carry their own font and colour for each state, and a
                    // button shows them in preference to the plain title set above.
                    button->setAttributedTitle(shadowedTitle(title, titleNormalFontSize, titleNormalColor),
                                               UIControlStateNormal);
                    button->setAttributedTitle(shadowedTitle(title, titleSelectedFontSize, titleSelectColor),
                                               UIControlStateSelected);
                }
                x += lw + gap;
                break;
            }
        }

        // A button's position in this array is its title index; tapBtnAction and setSelectedIndex
        // both rely on that order.
        topBtnMuArr_.push_back(button);
        button->addTarget(
            [weak](UIControl& sender) {
                // The view owns the button and the button owns this closure, so a strong reference
                // here would form a cycle.
                if (auto self = weak.lock()) self->tapBtnAction(static_cast<UIButton&>(sender));
            },
            UIControlEventTouchDown);
    }

    const bool scrolls = type == 0 || type == 3 || type == 4 || type == 5;
    // x already includes the gap after the last title, which serves as the right margin: two type
    // 0 titles 40 wide give 19 + 66 + 66 = 151. The column layouts get a nominal width, as their
    // titles are meant to fit the bar.
    topScrollView_->setContentSize(CGSizeMake(scrolls ? x : 19, 0));
}

void PageControlSuperView::placeUnderline() {
    // A bar without titles has nothing to underline.
    if (topBtnMuArr_.empty()) {
        bottomLineBtn_->setHidden(true);
        return;
    }
    const CGRect title = topBtnMuArr_.front()->frame();
    const NSInteger type = layoutType();
    if (type == 5) {
        // Lies over the lower part of the title. For a title at x 12 that is 64 wide and 30 high,
        // the line is at (16.5, 20) and measures 55 by 8.
        const CGRect line =
            CGRectMake(title.origin.x + 4.5, CGRectGetMaxY(title) - 10, title.size.width - 9, 8);
        bottomLineBtn_->setFrame(line);
        bottomLineBtn_->setBackgroundColor(rgb(200, 5, 108));
        auto gradient = ToolMgr::setGradualChangingColor(CGRectMake(0, 0, line.size.width, line.size.height),
                                                         rgb(255, 178, 57), rgb(254, 46, 141),
                                                         kUnderlineGradientStart, kUnderlineGradientEnd);
        bottomLineBtn_->layer()->addSublayer(gradient);
        bottomLineBtn_->setClipsToBounds(true);
        bottomLineBtn_->layer()->setCornerRadius(line.size.height / 2);
        bottomLineBtn_->setHidden(false);
        return;
    }
    const CGSize size = bottomLineBtnSize;
    // Centres the line under the title: a title at 19 that is 60 wide and a line of 20 give 39.
    const CGFloat x = title.origin.x + (title.size.width - size.width) / 2;
    if (type == 6) {
        bottomLineBtn_->setFrame(CGRectMake(x, CGRectGetMaxY(title) + 1, size.width, size.height));
        auto gradient = UIColorHex::setGradualChangingColor(CGRectMake(0, 0, size.width, size.height),
                                                            rgb(255, 178, 57), rgb(254, 46, 141),
                                                            kUnderlineGradientStart, kUnderlineGradientEnd);
        bottomLineBtn_->layer()->addSublayer(gradient);
        bottomLineBtn_->setClipsToBounds(true);
        bottomLineBtn_->layer()->setCornerRadius(1.5);
        bottomLineBtn_->setHidden(false);
        return;
    }
    bottomLineBtn_->setFrame(CGRectMake(x, CGRectGetMaxY(title) + 5, size.width, size.height));
    bottomLineBtn_->setBackgroundColor(bottomLineBtnColor);
    // Type 3 shows no underline, yet the frame is still set because setSelectedIndex moves it for
    // every type.
    bottomLineBtn_->setHidden(type == 3);
}

void PageControlSuperView::createPages() {
    const CGSize page = pageScrollView_->frame().size;
    for (std::size_t i = 0; i < views.size(); ++i) {
        const UIViewPtr& view = views[i];
        // A null page leaves its slot blank; later pages keep their positions, since x comes from
        // the index and the content width counts every entry.
        if (!view) continue;
        const CGFloat x = static_cast<CGFloat>(i) * page.width;
        // Type 3 pages keep their own top and height; the others start below subViewTopDis and
        // fill the rest, so a pager 600 high with 64 above leaves 536.
        if (layoutType() == 3) {
            const CGRect own = view->frame();
            view->setFrame(CGRectMake(x, own.origin.y, page.width, own.size.height));
        } else {
            view->setFrame(CGRectMake(x, subViewTopDis, page.width, page.height - subViewTopDis));
        }
        pageScrollView_->addSubview(view);
    }
}

void PageControlSuperView::setSelectedIndex(NSInteger index) {
    // Stored before the lookup, so an index without a title is still remembered. In that case no
    // title is selected, and the method returns before touching the underline or the delegate.
    selectedIndex_ = index;

    UIButtonPtr selected;
    for (std::size_t i = 0; i < topBtnMuArr_.size(); ++i) {
        const UIButtonPtr& button = topBtnMuArr_[i];
        const bool isSelected = static_cast<NSInteger>(i) == index;
        // The selected title ignores touches, so tapping it again does not repeat the selection.
        button->setUserInteractionEnabled(!isSelected);
        button->multipleTouchEnabled = !isSelected;
        button->setSelected(isSelected);
        button->titleLabel()->setFont(
            UIFont::systemFontOfSize(isSelected ? titleSelectedFontSize : titleNormalFontSize));
        if (isSelected) selected = button;
    }

    if (layoutType() == 4) {
        for (const UIButtonPtr& button : topBtnMuArr_)
            if (button != selected) button->setBackgroundColor(pillGrey());
        if (selected) {
            const CGRect pill = CGRectMake(0, 0, selected->frame().size.width, selected->frame().size.height);
            // One gradient layer is made on first use and then moves from pill to pill. Its frame
            // is set anew each time because the pills differ in width, and index 0 puts it behind
            // the title text.
            if (!btnBgLayer_)
                btnBgLayer_ =
                    ToolMgr::setGradualChangingColor(pill, rgb(254, 245, 212), rgb(255, 225, 240),
                                                     CGPointMake(0.74, 0.5), CGPointMake(0.22, 0.5));
            btnBgLayer_->removeFromSuperlayer();
            btnBgLayer_->setFrame(pill);
            selected->layer()->insertSublayerAtIndex(btnBgLayer_, 0);
        }
    }

    if (!selected) return;
    const CGRect title = selected->frame();

    const CGFloat barWidth = topScrollView_->frame().size.width;
    // A title that starts beyond the first bar width is brought into view with one title width to
    // spare. With a bar of 375 and a title at 400 that is 50 wide, the offset is 125, so the title
    // shows from 275 to 325.
    const CGPoint barOffset = title.origin.x > barWidth
                                  ? CGPointMake(title.origin.x - barWidth + 2 * title.size.width, 0)
                                  : CGPointMake(0, 0);
    auto bar = topScrollView_;
    UIView::animateWithDuration(0.2, [bar, barOffset] { bar->setContentOffset(barOffset); });

    // Keeps the top and height from placeUnderline; just type 5 also fits the width to the title.
    CGRect line = bottomLineBtn_->frame();
    if (layoutType() == 5) {
        line.origin.x = title.origin.x + 4.5;
        line.size.width = title.size.width - 9;
    } else {
        line.origin.x = title.origin.x + (title.size.width - line.size.width) / 2;
    }
    // Makes the line jump even when the caller is inside an animation block.
    UIView::performWithoutAnimation([&] { bottomLineBtn_->setFrame(line); });

    if (auto d = delegate.lock()) {
        d->selectedAtIndexDelegate(index);
        d->selectedAtIndexDelegatePageView(index, *this);
    }
}

void PageControlSuperView::setAutoTriggerNextTitleWithNextIndex() {
    const NSInteger next = selectedIndex_ + 1;
    if (next >= static_cast<NSInteger>(topBtnMuArr_.size())) return;
    // Selection comes first here, so the delegate hears of the new index before the page moves;
    // tapBtnAction does it the other way round.
    setSelectedIndex(next);
    pageScrollView_->setContentOffset(
        CGPointMake(pageScrollView_->frame().size.width * static_cast<CGFloat>(selectedIndex_), 0));
}

void PageControlSuperView::tapBtnAction(UIButton& button) {
    // Matches by identity, so titles with the same text stay distinct.
    const auto found = std::find_if(topBtnMuArr_.begin(), topBtnMuArr_.end(),
                                    [&](const UIButtonPtr& b) { return b.get() == &button; });
    if (found == topBtnMuArr_.end()) return;
    const NSInteger index = found - topBtnMuArr_.begin();
    pageScrollView_->setContentOffset(
        CGPointMake(pageScrollView_->frame().size.width * static_cast<CGFloat>(index), 0));
    setSelectedIndex(index);
}

void PageControlSuperView::scrollViewDidEndDragging(UIScrollView& scrollView, bool decelerate) {
    // If the pages are still gliding, the selection waits for the end of the glide, so one swipe
    // selects once.
    if (decelerate) return;
    scrollViewDidEndDecelerating(scrollView);
}

void PageControlSuperView::scrollViewDidEndDecelerating(UIScrollView& scrollView) {
    const CGFloat width = scrollView.frame().size.width;
    // A pager without width would make the division below meaningless.
    if (width <= 0) return;
    // At rest the offset is a whole number of pages: 750 / 375 selects 2. A swipe that falls back
    // to the same page selects it again and tells the delegate again.
    setSelectedIndex(static_cast<NSInteger>(scrollView.contentOffset().x / width));
}

NSAttributedStringPtr PageControlSuperView::shadowedTitle(const std::string& title, float fontSize,
                                                          UIColorPtr color) {
    NSShadow shadow;
    shadow.shadowBlurRadius = 0.5;
    shadow.shadowColor = rgb(68, 35, 110);
    // With no offset the blur spreads evenly around the letters.
    shadow.shadowOffset = CGSizeMake(0, 0);
    NSAttributes attributes;
    attributes.font = UIFont::systemFontOfSize(fontSize);
    attributes.foregroundColor = std::move(color);
    attributes.shadow = shadow;
    return std::make_shared<NSAttributedString>(title, attributes);
}
