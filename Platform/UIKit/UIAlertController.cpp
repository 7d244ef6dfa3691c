/*
 * Builds an alert or action sheet out of plain views with hand-computed frames. loadView picks the
 * button layout, then stacks text and buttons downwards with a running height that ends up as the
 * box's height. Each button's touch goes to tapped, which reports it, dismisses the controller and
 * runs the action's handler once the dismissal completes. The buttons are made from the actions
 * present when loadView runs, so actions have to be added before that.
 */
#include "UIKit/UIAlertController.hpp"

#include <algorithm>
#include <cmath>

#include "Foundation/WeakSelf.hpp"
#include "Graphics/TextLayout.hpp"
#include "Graphics/UIFont.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIScreen.hpp"

namespace {

UIColorPtr systemBlue() {
    return UIColor::colorWithRed(0, 122 / 255.0, 1, 1);
}
UIColorPtr systemRed() {
    return UIColor::colorWithRed(1, 59 / 255.0, 48 / 255.0, 1);
}
UIColorPtr separatorColor() {
    return UIColor::colorWithWhite(0.8, 1);
}

// Returns a label already sized to its wrapped text, so callers only have to move it. The height
// is rounded up because a fractional one could cut the last line.
UILabelPtr makeLabel(const std::string& text, UIFontPtr font, UIColorPtr color, CGFloat width) {
    auto label = std::make_shared<UILabel>();
    label->setText(text);
    label->setFont(std::move(font));
    label->setTextColor(std::move(color));
    label->setTextAlignment(NSTextAlignment::Center);
    label->setNumberOfLines(0);
    const CGSize fit = label->sizeThatFits(CGSizeMake(width, 10000));
    label->setFrame(CGRectMake(0, 0, width, std::ceil(fit.height)));
    return label;
}

// Room kept on each side of an action's title inside its button.
constexpr CGFloat kActionTitleMargin = 12;
constexpr CGFloat kActionTitleVerticalMargin = 8;  // above and below a title of several lines

// Measures with no wrapping width, which lets actionsFitSideBySide compare the whole title with
// the room in half an alert.
CGFloat singleLineWidth(const std::string& text, const UIFontPtr& font) {
    TextStyle style;
    style.font = font;
    return TextLayout(text, style).sizeThatFits(CGSizeZero).width;
}

UIViewPtr line(const CGRect& frame) {
    auto v = std::make_shared<UIView>(frame);
    v->setBackgroundColor(separatorColor());
    return v;
}

}  // namespace

UIAlertActionPtr UIAlertAction::actionWithTitle(const std::string& title, UIAlertActionStyle style,
                                                Handler handler) {
    return std::make_shared<UIAlertAction>(title, style, std::move(handler));
}

UIAlertAction::UIAlertAction(std::string title, UIAlertActionStyle style, Handler handler)
    : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}

UIAlertControllerPtr UIAlertController::alertControllerWithTitle(const std::string& title,
                                                                 const std::string& message,
                                                                 UIAlertControllerStyle preferredStyle) {
    return std::make_shared<UIAlertController>(title, message, preferredStyle);
}

UIAlertController::UIAlertController(std::string title, std::string message,
                                     UIAlertControllerStyle preferredStyle)
    : message_(std::move(message)), style_(preferredStyle) {
    // The title lives in the base class, which is why loadView reads title() but takes the message
    // from message_.
    UIViewController::setTitle(title);
    modalTransitionStyle = UIModalTransitionStyle::CrossDissolve;
}

// Fixed whatever style the caller asked for: the presenting view has to stay in place beneath, as
// the root view is only a translucent dimming layer.
UIModalPresentationStyle UIAlertController::resolvedPresentationStyle() const {
    return UIModalPresentationStyle::OverFullScreen;
}

// Null actions are dropped here, so the loops over actions_ can dereference every entry unchecked.
void UIAlertController::addAction(const UIAlertActionPtr& action) {
    if (action) actions_.push_back(action);
}

// Pulls out the first cancel action and puts it back at the end the layout calls for; a second
// cancel action keeps its place among the others. Added as Cancel, A, B and stacked, the order is
// A, B, Cancel; added as A, Cancel and side by side, it is Cancel, A.
std::vector<UIAlertActionPtr> UIAlertController::displayOrder(bool sideBySide) const {
    std::vector<UIAlertActionPtr> order;
    UIAlertActionPtr cancel;
    for (auto& a : actions_) {
        if (a->style() == UIAlertActionStyle::Cancel && !cancel)
            cancel = a;
        else
            order.push_back(a);
    }
    if (!cancel) return order;
    // Side by side the cancel button is on the left; stacked it goes last.
    if (sideBySide)
        order.insert(order.begin(), cancel);
    else
        order.push_back(cancel);
    return order;
}

// Exactly one rule gives bold: when preferredAction is set only that action gets it, and a cancel
// action loses it; otherwise cancel actions are bold. Measuring and drawing both take the font
// from here, so a bold title is also measured as bold.
UIFontPtr UIAlertController::actionFont(const UIAlertActionPtr& action) const {
    const bool sheet = style_ == UIAlertControllerStyle::ActionSheet;
    const bool preferred =
        preferredAction ? action == preferredAction : action->style() == UIAlertActionStyle::Cancel;
    return preferred ? UIFont::boldSystemFontOfSize(sheet ? 20 : 17)
                     : UIFont::systemFontOfSize(sheet ? 20 : 17);
}

bool UIAlertController::actionsFitSideBySide() const {
    if (style_ != UIAlertControllerStyle::Alert || actions_.size() != 2) return false;
    // Half of 270 less a margin of 12 on both sides leaves 135 - 24 = 111 points for a title. One
    // title wider than that sends both actions to rows of their own.
    const CGFloat room = kAlertWidth / 2 - 2 * kActionTitleMargin;
    return std::all_of(actions_.begin(), actions_.end(), [&](const UIAlertActionPtr& a) {
        return singleLineWidth(a->title(), actionFont(a)) <= room;
    });
}

// Follows the order in which loadView called makeButton, and is empty until the view has been
// loaded.
std::vector<UIViewPtr> UIAlertController::actionButtons() const {
    std::vector<UIViewPtr> out;
    for (auto& [button, action] : buttons_) out.push_back(button);
    return out;
}

// The first accepted tap wins: acted_ is set before anything else runs, so another touch during
// the dismissal, or one caused by the callback, returns at once. A disabled action leaves acted_
// alone and the alert stays usable.
void UIAlertController::tapped(const UIAlertActionPtr& action) {
    if (acted_ || !action->enabled) return;
    acted_ = true;
    // The callback may release the last outside reference to this controller, and the dismissal
    // below still needs it.
    auto keep = shared_from_this();
    if (onActionTapped) onActionTapped(action);
    // The handler waits for the completion so that it may present something else without meeting
    // this alert still on screen. The closure holds the action itself, not the controller.
    dismissViewControllerAnimated(true, [action] {
        if (action->handler()) action->handler()(action);
    });
}

void UIAlertController::loadView() {
    const CGRect screen = UIScreen::mainScreen().bounds();
    auto root = std::make_shared<UIView>(screen);
    root->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
    setView(root);
    // A second load would otherwise leave the old view's buttons in the list ahead of the new
    // ones.
    buttons_.clear();

    const bool sheet = style_ == UIAlertControllerStyle::ActionSheet;
    // A sheet leaves 8 points free at each side, so a screen 375 wide gives a sheet of 359.
    const CGFloat width = sheet ? screen.size.width - 16 : kAlertWidth;
    const CGFloat buttonHeight = sheet ? 57 : kButtonHeight;
    // Must be settled before the order, since it decides which end the cancel action goes to.
    const bool sideBySide = actionsFitSideBySide();
    const auto order = displayOrder(sideBySide);

    // A title too long for one line of the button wraps, and the button grows to hold it: no action
    // title is ever cut short.
    auto makeButton = [&](const UIAlertActionPtr& action, const CGRect& frame) {
        auto button = std::make_shared<UIButton>(frame);
        button->setTitle(action->title(), UIControlStateNormal);
        button->titleLabel()->setFont(actionFont(action));
        button->titleLabel()->setNumberOfLines(0);
        button->titleLabel()->setLineBreakMode(NSLineBreakMode::ByWordWrapping);
        button->titleLabel()->setTextAlignment(NSTextAlignment::Center);
        button->setContentEdgeInsets(UIEdgeInsetsMake(0, kActionTitleMargin, 0, kActionTitleMargin));
        // Measured at the width left inside the margins, with the height left open. In a 44 point
        // row a title 20.3 high needs 21 + 16 = 37 and the row stays at 44; one 40.6 high needs 41
        // + 16 = 57 and the row grows.
        const CGFloat titleHeight =
            button->titleLabel()
                ->sizeThatFits(CGSizeMake(frame.size.width - 2 * kActionTitleMargin, 0))
                .height;
        CGRect fitted = frame;
        fitted.size.height =
            std::max(frame.size.height, std::ceil(titleHeight) + 2 * kActionTitleVerticalMargin);
        button->setFrame(fitted);
        button->setTitleColor(action->style() == UIAlertActionStyle::Destructive ? systemRed() : systemBlue(),
                              UIControlStateNormal);
        button->setTitleColor(UIColor::colorWithWhite(0.6, 1), UIControlStateDisabled);
        // The button takes the flag as it stands at load; tapped reads the action's flag again at
        // the touch.
        button->setEnabled(action->enabled);
        // The controller holds its buttons and each button holds this closure, so a strong
        // reference to the controller would be a cycle that keeps it alive for good.
        auto weak = weakOf(this);
        std::weak_ptr<UIAlertAction> weakAction = action;
        button->addTarget(
            [weak, weakAction](UIControl&) {
                auto self = weak.lock();
                auto a = weakAction.lock();
                if (self && a) self->tapped(a);
            },
            UIControlEventTouchUpInside);
        // The order of makeButton calls becomes the order of actionButtons, so buttons must be
        // made in display order.
        buttons_.emplace_back(button, action);
        return button;
    };

    // The text block: title and message.
    auto box = std::make_shared<UIView>();
    box->setBackgroundColor(UIColor::colorWithWhite(sheet ? 0.97 : 1, 1));
    box->layer()->setCornerRadius(sheet ? 13 : 13);
    // Buttons and separators reach the box's edges, and without clipping would stick out of its
    // rounded corners.
    box->setClipsToBounds(true);
    // y is the bottom of what has been placed so far. The box gets its frame only at the end, when
    // y is its full height.
    CGFloat y = 0;
    const bool hasText = !title().empty() || !message_.empty();
    if (hasText) {
        y = sheet ? 14 : 20;
        const CGFloat textWidth = width - 32;
        if (!title().empty()) {
            auto t = makeLabel(title(),
                               sheet ? UIFont::boldSystemFontOfSize(13) : UIFont::boldSystemFontOfSize(17),
                               sheet ? UIColor::colorWithWhite(0.55, 1) : UIColor::blackColor(), textWidth);
            t->setFrame(CGRectMake(16, y, textWidth, t->frame().size.height));
            box->addSubview(t);
            // In an alert, a title 21 high starting at 20 moves y to 43; a message 16 high moves
            // it to 59, and the closing padding to 79, where the buttons begin.
            y += t->frame().size.height + 2;
        }
        if (!message_.empty()) {
            auto m = makeLabel(message_, UIFont::systemFontOfSize(13),
                               sheet ? UIColor::colorWithWhite(0.55, 1) : UIColor::blackColor(), textWidth);
            m->setFrame(CGRectMake(16, y, textWidth, m->frame().size.height));
            box->addSubview(m);
            y += m->frame().size.height;
        }
        y += sheet ? 14 : 20;
    }

    // The buttons: side by side for two alert actions, else one under the other. A sheet's cancel
    // action sits in its own box.
    std::vector<UIAlertActionPtr> inBox = order;
    UIAlertActionPtr separateCancel;
    // Sheets are never side by side, so displayOrder has put the cancel action last and looking at
    // the back is enough.
    if (sheet && !order.empty() && order.back()->style() == UIAlertActionStyle::Cancel) {
        separateCancel = order.back();
        inBox.pop_back();
    }
    if (sideBySide) {
        box->addSubview(line(CGRectMake(0, y, width, 0.5)));
        box->addSubview(makeButton(inBox[0], CGRectMake(0, y, width / 2, buttonHeight)));
        box->addSubview(makeButton(inBox[1], CGRectMake(width / 2, y, width / 2, buttonHeight)));
        box->addSubview(line(CGRectMake(width / 2, y, 0.5, buttonHeight)));
        // Both titles are known to fit on one line, so the row counts as the standard height; the
        // stacked rows below read back the height each button grew to.
        y += buttonHeight;
    } else {
        for (std::size_t i = 0; i < inBox.size(); ++i) {
            // The first row gets a separator only when there is text above it to separate from.
            if (i > 0 || hasText) box->addSubview(line(CGRectMake(0, y, width, 0.5)));
            auto button = makeButton(inBox[i], CGRectMake(0, y, width, buttonHeight));
            box->addSubview(button);
            y += button->frame().size.height;
        }
    }

    if (!sheet) {
        // Centred on the screen: with 375 by 667 points and a box 123 high, the origin is (52.5,
        // 272).
        box->setFrame(CGRectMake((screen.size.width - width) / 2, (screen.size.height - y) / 2, width, y));
        root->addSubview(box);
        return;
    }
    const CGFloat bottomInset = std::max<CGFloat>(8, UIScreen::mainScreen().safeAreaInsets().bottom);
    // A sheet is placed from the bottom up, and bottom is the lower edge for the next box. On a
    // screen 812 high with an inset of 34 it starts at 778; a cancel box 57 high then has its top
    // at 721, and the main box ends at 713, 8 points above it.
    CGFloat bottom = screen.size.height - bottomInset;
    if (separateCancel) {
        // The frame is relative to the cancel box, hence the zero origin. The box takes its height
        // from the finished button, which may have grown for a long title.
        auto button = makeButton(separateCancel, CGRectMake(0, 0, width, buttonHeight));
        const CGFloat height = button->frame().size.height;
        auto cancelBox = std::make_shared<UIView>(CGRectMake(8, bottom - height, width, height));
        cancelBox->setBackgroundColor(UIColor::whiteColor());
        cancelBox->layer()->setCornerRadius(13);
        cancelBox->setClipsToBounds(true);
        cancelBox->addSubview(button);
        root->addSubview(cancelBox);
        bottom -= height + 8;
    }
    box->setFrame(CGRectMake(8, bottom - y, width, y));
    root->addSubview(box);
}
