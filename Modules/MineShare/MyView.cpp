/*
 * Computes the mine tab's frames by hand, from the view's bounds and the screen's size. The
 * factory runs the build: scroll view and content view, then the card, then the rows, whose top is
 * measured from the card's bottom. Labels and icons get their natural size first and are then
 * moved into place. The buttons end up in public members without actions, for the controller to
 * connect.
 */
#include "MineShare/MyView.hpp"

#include <algorithm>

#include "Common/ScreenMetrics.hpp"
#include "Graphics/UIFont.hpp"
#include "Graphics/UIImage.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UIScreen.hpp"

namespace {

// The entries' distance from the card's left edge and from the divider.
constexpr CGFloat kEntryInset = 25.5;
// The least room an entry's text keeps before the divider or the card's edge.
constexpr CGFloat kEntryClearance = 5;

UIColorPtr rgb(int r, int g, int b) {
    return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, 1);
}

// A picture that can't be found gives a zero-sized view at the same point, so the layout that
// measures from its edges still works.
UIImageViewPtr natural(const std::string& name, CGFloat x, CGFloat y) {
    auto image = UIImage::imageNamed(name);
    auto view = std::make_shared<UIImageView>(image);
    const CGSize size = image ? image->size() : CGSizeZero;
    view->setFrame(CGRectMake(x, y, size.width, size.height));
    return view;
}

UIImageViewPtr line(const CGRect& frame) {
    auto view = std::make_shared<UIImageView>(frame);
    view->setBackgroundColor(rgb(233, 233, 233));
    return view;
}

// Text and font are set before sizeToFit because both decide the size. Callers then change only
// the origin and carry the fitted size over.
UILabelPtr fittedLabel(const std::string& text, UIFontPtr font, UIColorPtr color) {
    auto label = std::make_shared<UILabel>();
    label->setText(text);
    label->setFont(std::move(font));
    label->setTextColor(std::move(color));
    label->setTextAlignment(NSTextAlignment::Left);
    label->sizeToFit();
    return label;
}

}  // namespace

MyView::MyView(const CGRect& frame) : UIView(frame) {}

// The constructor builds nothing, so a view made without this factory has null members. Running
// the build a second time would stack a second scroll view over the first.
MyViewPtr MyView::initWithFrame(const CGRect& frame) {
    auto view = std::make_shared<MyView>(frame);
    view->creatUIInMyView();
    return view;
}

// Depends on the screen, not on the view's own frame. The 414 by 896 check comes first because
// isTallScreen alone can't tell that size from the other tall ones.
CGFloat MyView::iconTop() {
    const CGSize screen = UIScreen::mainScreen().bounds().size;
    if (screen.width == 414 && screen.height == 896) return 105.5;
    return isTallScreen() ? 75.5 : 55.5;
}

void MyView::creatUIInMyView() {
    const CGRect area = bounds();
    contentSV = std::make_shared<UIScrollView>(area);
    contentSV->showsVerticalScrollIndicator = false;
    contentSV->showsHorizontalScrollIndicator = false;
    contentSV->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
    addSubview(contentSV);

    // Set once: tall screens have nothing to scroll, short ones a little.
    const CGSize svSize = contentSV->frame().size;
    // On a short screen a 618-point scroll view gets 668 points of content. The size stays fixed
    // when the controller later shortens the scroll view for a banner, so the covered part can
    // still be scrolled into sight.
    const CGSize content{svSize.width, svSize.height + (isTallScreen() ? 0 : kShortScreenExtraHeight)};
    contentSV->setContentSize(content);
    svContentV = std::make_shared<UIView>(CGRectMake(0, 0, area.size.width, content.height));
    contentSV->addSubview(svContentV);

    // The card must come first: the rows read topContentV's frame to find their top.
    createTopViewWithContentView(svContentV);
    createSettingViewWithContentView(svContentV);
}

void MyView::createTopViewWithContentView(const UIViewPtr& contentView) {
    const CGFloat width = bounds().size.width;

    auto header = UIImage::imageNamed("my_topIV");
    topIV = std::make_shared<UIImageView>(header);
    topIV->setFrame(CGRectMake(0, 0, width, header ? header->size().height : 0));
    contentView->addSubview(topIV);

    // The icon goes on the content view, not into the card, and is added after it so that it draws
    // over the card's top edge. With an icon top of 55.5 the card starts at 70 and ends at 218.
    topIconIV = natural("make_icon_img", kCardInset + 25.5, iconTop());
    // The card under the icon, which overlaps the card's top edge.
    topContentV = std::make_shared<UIView>(
        CGRectMake(kCardInset, topIconIV->frame().origin.y + 14.5, width - 2 * kCardInset, kCardHeight));
    topContentV->setBackgroundColor(UIColor::whiteColor());
    const auto& layer = topContentV->layer();
    layer->setCornerRadius(2);
    layer->setShadowColor(UIColor::colorWithRed(214 / 255.0, 214 / 255.0, 214 / 255.0, 0.24));
    layer->setShadowOffset(CGSizeMake(0, 0));
    layer->setShadowOpacity(1);
    layer->setShadowRadius(10);
    contentView->addSubview(topContentV);
    contentView->addSubview(topIconIV);

    const CGFloat cardWidth = topContentV->frame().size.width;
    topLab = fittedLabel(kGreeting, UIFont::systemFontOfSize(17), rgb(66, 66, 66));
    // The icon's right edge is in content view coordinates while the label lives in the card, so
    // the card's inset is subtracted. The label starts 19 points right of the icon.
    topLab->setFrame(CGRectMake(CGRectGetMaxX(topIconIV->frame()) + 19 - kCardInset, 13.5,
                                topLab->frame().size.width, topLab->frame().size.height));
    topContentV->addSubview(topLab);

    topLineIV = line(CGRectMake(25.5, (kCardHeight - 1) / 2, cardWidth - 51, 1));
    topContentV->addSubview(topLineIV);
    // The horizontal line runs from 73.5 to 74.5 in the 148-point card. The vertical one starts 9
    // below it, at 83.5, and is 55.5 high, ending at 139, which leaves 9 points to the card's
    // bottom.
    const CGFloat dividerBottom = CGRectGetMaxY(topLineIV->frame());
    centerLineIV =
        line(CGRectMake((cardWidth - 1) / 2, dividerBottom + 9, 1, kCardHeight - 9 - dividerBottom - 9));
    topContentV->addSubview(centerLineIV);

    const CGFloat entryWidth = (width - 51) / 2;
    const CGFloat entryHeight = kCardHeight - dividerBottom;
    collectBtn = UIButton::buttonWithType(UIButtonType::Custom);
    collectBtn->setFrame(CGRectMake(kEntryInset, dividerBottom, entryWidth, entryHeight));
    dressEntry(collectBtn, "my_collect_img", kCollectTitle, kCollectSubtitle);
    topContentV->addSubview(collectBtn);

    const CGFloat dividerRight = CGRectGetMaxX(centerLineIV->frame());
    myMakeBtn = UIButton::buttonWithType(UIButtonType::Custom);
    myMakeBtn->setFrame(CGRectMake(dividerRight + kEntryInset, dividerBottom, entryWidth, entryHeight));
    dressEntry(myMakeBtn, "my_make_img", kMakeTitle, kMakeSubtitle);
    topContentV->addSubview(myMakeBtn);

    // On a card too narrow for the entries' texts (the 320-point screen), both entries move left, by
    // the same distance, just enough for each text to end before the divider or the card's edge; where
    // they fit, they stay where they are.
    auto contentWidth = [](const UIButtonPtr& entry) {
        CGFloat right = 0;
        for (const auto& subview : entry->subviews())
            right = std::max(right, CGRectGetMaxX(subview->frame()));
        return right;
    };
    // Each entry's room is what remains between its rightmost text and its limit, and the tighter
    // one counts. On a 320-point view both halves offer 119 points. A content width of 120 gives a
    // room of -1 and a shift of 6, which leaves exactly 5 points before the limit. The clamp stops
    // at kEntryInset, so the left entry can't leave the card and the right one can't cross the
    // divider.
    const CGFloat room = std::min(centerLineIV->frame().origin.x - kEntryInset - contentWidth(collectBtn),
                                  cardWidth - (dividerRight + kEntryInset) - contentWidth(myMakeBtn));
    const CGFloat shift = std::clamp(kEntryClearance - room, CGFloat(0), kEntryInset);
    for (const auto& entry : {collectBtn, myMakeBtn}) {
        CGRect frame = entry->frame();
        frame.origin.x -= shift;
        entry->setFrame(frame);
    }
}

// Reads the entry's height to centre the icon, so the entry's frame must be set before the call.
// The title starts 5 points above the icon's top, and the subtitle follows 2 points below the
// title.
void MyView::dressEntry(const UIButtonPtr& entry, const std::string& icon, const std::string& title,
                        const std::string& subtitle) {
    entry->setBackgroundColor(UIColor::clearColor());
    auto iconView = natural(icon, 0, 0);
    CGRect iconFrame = iconView->frame();
    iconFrame.origin.y = (entry->frame().size.height - iconFrame.size.height) / 2;
    iconView->setFrame(iconFrame);
    entry->addSubview(iconView);

    auto titleLab = fittedLabel(title, UIFont::boldSystemFontOfSize(12), rgb(57, 57, 57));
    titleLab->setFrame(CGRectMake(CGRectGetMaxX(iconFrame) + 5, iconFrame.origin.y - 5,
                                  titleLab->frame().size.width, titleLab->frame().size.height));
    entry->addSubview(titleLab);

    auto subtitleLab = fittedLabel(subtitle, UIFont::systemFontOfSize(11), rgb(175, 175, 175));
    subtitleLab->setFrame(CGRectMake(titleLab->frame().origin.x, CGRectGetMaxY(titleLab->frame()) + 2,
                                     subtitleLab->frame().size.width, subtitleLab->frame().size.height));
    entry->addSubview(subtitleLab);
}

void MyView::createSettingViewWithContentView(const UIViewPtr& contentView) {
    const CGFloat width = bounds().size.width;
    // Each row names the member that receives its button, so the order of this table is the order
    // on screen. A new row needs a member, a line here and an action in the controller.
    const struct {
        UIButtonPtr* button;
        const char* title;
    } rows[] = {
        {&dodoradadUetTutorialBtn, "设置教程"},
        {&rateAppBtn, "鼓励一下"},
        {&suggestBtn, "意见反馈"},
        {&qqContactBtn, "联系我们"},
        {&privacyBtn, "隐私政策"},
        {&userServiceBtn, "用户协议"},
    };
    CGFloat top = CGRectGetMaxY(topContentV->frame()) + 15;
    for (const auto& row : rows) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(CGRectMake(0, top, width, kRowHeight));
        button->setBackgroundColor(UIColor::clearColor());
        // The frame must already be set, because the title, arrow and separator are placed from
        // the row's size.
        addBtnTitle(row.title, button);
        contentView->addSubview(button);
        *row.button = button;
        top += kRowHeight;
    }
}

void MyView::addBtnTitle(const std::string& title, const UIButtonPtr& btn) {
    const CGSize row = btn->frame().size;
    auto titleLab = fittedLabel(title, UIFont::systemFontOfSize(15), rgb(57, 57, 57));
    titleLab->setFrame(CGRectMake(24, (row.height - titleLab->frame().size.height) / 2,
                                  titleLab->frame().size.width, titleLab->frame().size.height));
    btn->addSubview(titleLab);

    auto arrow = natural("my_right_img", 0, 0);
    CGRect arrowFrame = arrow->frame();
    arrowFrame.origin =
        CGPointMake(row.width - 15 - arrowFrame.size.width, (row.height - arrowFrame.size.height) / 2);
    arrow->setFrame(arrowFrame);
    btn->addSubview(arrow);

    // In a 55-point row the separator sits at 53 and is 1 point high, with 24 points free on both
    // sides.
    btn->addSubview(line(CGRectMake(24, row.height - 1 - 1, row.width - 48, 1)));
}
