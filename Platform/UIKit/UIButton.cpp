/*
 * Stores a title, colours and images per control state and shows what the current state resolves
 * to through one label and up to two image views. A content setter writes into states_ and calls
 * updateContent, which resolves the values for the state in force, hands them to the subviews and
 * requests layout. Changes of state, tint or window take the same path. layoutSubviews then asks
 * the overridable rect methods for frames, and these measure the text already held by titleLabel_,
 * so updateContent has to run before layout or sizing sees a new title.
 */
#include "UIKit/UIButton.hpp"

#include <cairo.h>

#include <algorithm>

#include "Graphics/UIFont.hpp"

namespace {

// The image with a colour laid over its opaque parts (alpha unchanged).
UIImagePtr overlaid(const UIImagePtr& image, CGFloat white, CGFloat alpha) {
    const CGImageRef& source = image->CGImage();
    if (!source) return image;
    // Painting goes onto a copy because the caller's image stays in states_ and is shown again,
    // unshaded, when the state returns to normal.
    CGImageRef out = source->copy();
    if (!out) return image;
    cairo_t* cr = cairo_create(out->surface());
    // ATOP blends the colour only where the image has coverage and keeps the image's own alpha, so
    // clear areas stay clear. With white 0 and alpha 0.3 an opaque grey of 0.5 becomes 0.35; with
    // white 1 and alpha 0.35 it becomes 0.675.
    cairo_set_operator(cr, CAIRO_OPERATOR_ATOP);
    cairo_set_source_rgba(cr, white, white, white, alpha);
    cairo_paint(cr);
    cairo_destroy(cr);
    out->markDirty();
    // Scale and rendering mode are carried over so the shaded image keeps the point size that
    // layout measures on the unshaded one, and a template stays a template.
    return UIImage::imageWithCGImage(out, image->scale(), image->renderingMode());
}

// A null image and one with no area count alike, so layout reserves no room for either.
bool empty(const UIImagePtr& image) {
    return !image || image->size().width <= 0 || image->size().height <= 0;
}

}  // namespace

// The label and image view must exist before updateContent, which uses both without a check.
// Neither takes touches, so these reach the button itself, and the label is added last so that it
// lies above the image.
UIButton::UIButton(const CGRect& frame) : UIControl(frame) {
    titleLabel_ = std::make_shared<UILabel>();
    titleLabel_->setFont(UIFont::systemFontOfSize(15));
    titleLabel_->setUserInteractionEnabled(false);
    titleLabel_->setHidden(true);
    imageView_ = std::make_shared<UIImageView>();
    imageView_->setUserInteractionEnabled(false);
    imageView_->setHidden(true);
    addSubview(imageView_);
    addSubview(titleLabel_);
    updateContent();
}

UIButtonPtr UIButton::buttonWithType(UIButtonType type) {
    auto button = std::make_shared<UIButton>();
    button->type_ = type;
    // The constructor already filled the views as a Custom button, so they are filled again now
    // that the type, and with it the default title colour, has changed.
    button->updateContent();
    return button;
}

// Matches the whole state value, not single flags: a state of highlighted plus selected finds only
// an entry stored under that same combination. The result points into states_ and is null when
// nothing was ever set for the state.
const UIButton::StateValues* UIButton::valuesFor(UIControlState state) const {
    auto it = states_.find(state);
    return it == states_.end() ? nullptr : &it->second;
}

// An entry may exist for one property only, so the member itself is tested as well. After setTitle
// for the highlighted state, that entry has a null image and imageForState still gives the normal
// state's image. Storing null therefore brings the fall-back into force again.
template <class T>
T UIButton::lookup(UIControlState state, T StateValues::*member) const {
    if (auto* v = valuesFor(state); v && v->*member) return v->*member;
    if (auto* v = valuesFor(UIControlStateNormal)) return v->*member;
    return T{};
}

void UIButton::setTitle(const std::string& title, UIControlState state) {
    auto& v = states_[state];
    v.title = title;
    // A string has no null, so this flag records whether the state has a title of its own. Setting
    // an empty title clears it, and the state shows the normal title again.
    v.hasTitle = !title.empty();
    updateContent();
}

std::string UIButton::titleForState(UIControlState state) const {
    if (auto* v = valuesFor(state); v && v->hasTitle) return v->title;
    // The normal state needs no flag check, as an unset title there is already the empty string to
    // return.
    if (auto* v = valuesFor(UIControlStateNormal)) return v->title;
    return {};
}

void UIButton::setTitleColor(UIColorPtr color, UIControlState state) {
    states_[state].titleColor = std::move(color);
    updateContent();
}

UIColorPtr UIButton::titleColorForState(UIControlState state) const {
    if (auto color = lookup(state, &StateValues::titleColor)) return color;
    if (type_ == UIButtonType::Custom) return UIColor::whiteColor();
    if (state & UIControlStateDisabled) return UIColor::colorWithWhite(0.56, 1);
    auto tint = tintColor();
    return (state & UIControlStateHighlighted) ? tint->colorWithAlphaComponent(0.2) : tint;
}

void UIButton::setTitleShadowColor(UIColorPtr color, UIControlState state) {
    states_[state].titleShadowColor = std::move(color);
    updateContent();
}

UIColorPtr UIButton::titleShadowColorForState(UIControlState state) const {
    return lookup(state, &StateValues::titleShadowColor);
}

void UIButton::setAttributedTitle(NSAttributedStringPtr title, UIControlState state) {
    states_[state].attributedTitle = std::move(title);
    updateContent();
}

NSAttributedStringPtr UIButton::attributedTitleForState(UIControlState state) const {
    return lookup(state, &StateValues::attributedTitle);
}

void UIButton::setImage(UIImagePtr image, UIControlState state) {
    states_[state].image = std::move(image);
    updateContent();
}

UIImagePtr UIButton::imageForState(UIControlState state) const {
    return lookup(state, &StateValues::image);
}

void UIButton::setBackgroundImage(UIImagePtr image, UIControlState state) {
    states_[state].backgroundImage = std::move(image);
    updateContent();
}

UIImagePtr UIButton::backgroundImageForState(UIControlState state) const {
    return lookup(state, &StateValues::backgroundImage);
}

std::string UIButton::currentTitle() const {
    // The attributed lookup already includes the normal state's fall-back, so an attributed title
    // set for normal also wins over a plain title set for the current state.
    if (auto attributed = currentAttributedTitle()) return attributed->string();
    return titleForState(state());
}

UIColorPtr UIButton::currentTitleColor() const {
    return titleColorForState(state());
}
NSAttributedStringPtr UIButton::currentAttributedTitle() const {
    return attributedTitleForState(state());
}
UIImagePtr UIButton::currentImage() const {
    return imageForState(state());
}
UIImagePtr UIButton::currentBackgroundImage() const {
    return backgroundImageForState(state());
}

std::string UIButton::displayedText() const {
    return currentTitle();
}

void UIButton::setContentEdgeInsets(const UIEdgeInsets& insets) {
    contentInsets_ = insets;
    // Insets change only frames, so a layout pass is enough and the content need not be resolved
    // again.
    setNeedsLayout();
}

void UIButton::setTitleEdgeInsets(const UIEdgeInsets& insets) {
    titleInsets_ = insets;
    setNeedsLayout();
}

void UIButton::setImageEdgeInsets(const UIEdgeInsets& insets) {
    imageInsets_ = insets;
    setNeedsLayout();
}

void UIButton::setAdjustsImageWhenHighlighted(bool adjusts) {
    adjustsWhenHighlighted_ = adjusts;
    // The shading is baked into the image handed to the view, so a change of this flag shows only
    // after the image is rebuilt.
    updateContent();
}

void UIButton::setAdjustsImageWhenDisabled(bool adjusts) {
    adjustsWhenDisabled_ = adjusts;
    updateContent();
}

void UIButton::stateDidChange() {
    updateContent();
}

void UIButton::tintColorDidChange() {
    updateContent();
}

void UIButton::didMoveToWindow() {
    updateContent();
}

UIImagePtr UIButton::adjusted(const UIImagePtr& image, bool forBackground) const {
    if (!image) return image;
    const UIControlState s = state();
    UIImagePtr StateValues::*member = forBackground ? &StateValues::backgroundImage : &StateValues::image;
    auto* own = valuesFor(s);
    // An image set for exactly this state is taken as drawn for it and gets no shading. In the
    // normal state the image shown is the state's own, so it passes through here too.
    const bool hasOwn = own && own->*member;
    UIImagePtr shown = image;
    // A system button draws its images in the tint colour.
    if (!forBackground && type_ == UIButtonType::System &&
        shown->renderingMode() == UIImageRenderingMode::Automatic)
        shown = shown->imageWithRenderingMode(UIImageRenderingMode::AlwaysTemplate);
    // System buttons leave here as well, since updateContent shows their pressed state by fading
    // the image view instead.
    if (hasOwn || type_ == UIButtonType::System) return shown;
    // Highlighted is tested first, so a button both highlighted and disabled is darkened, or
    // lightened if the highlight adjustment is off.
    if ((s & UIControlStateHighlighted) && adjustsWhenHighlighted_) return overlaid(shown, 0, 0.3);
    if ((s & UIControlStateDisabled) && adjustsWhenDisabled_) return overlaid(shown, 1, 0.35);
    return shown;
}

void UIButton::updateContent() {
    const UIControlState s = state();
    // An attributed title goes to the label without a text colour from the button; the shadow
    // colour below is applied in both cases.
    if (auto attributed = currentAttributedTitle()) {
        titleLabel_->setAttributedText(attributed);
    } else {
        titleLabel_->setText(titleForState(s));
        titleLabel_->setTextColor(titleColorForState(s));
    }
    titleLabel_->setShadowColor(titleShadowColorForState(s));
    titleLabel_->setHidden(titleLabel_->text().empty());
    // System buttons fade while pressed.
    if (type_ == UIButtonType::System) imageView_->setAlpha((s & UIControlStateHighlighted) ? 0.2 : 1);

    UIImagePtr image = adjusted(currentImage(), false);
    imageView_->setImage(image);
    imageView_->setHidden(!image);

    UIImagePtr background = adjusted(currentBackgroundImage(), true);
    // The background view is made on first need and put at index 0, behind the image and the
    // title. Once made it stays, and is only hidden in states without a background.
    if (background && !backgroundView_) {
        backgroundView_ = std::make_shared<UIImageView>();
        backgroundView_->setUserInteractionEnabled(false);
        insertSubviewAtIndex(backgroundView_, 0);
    }
    if (backgroundView_) {
        backgroundView_->setImage(background);
        backgroundView_->setHidden(!background);
    }
    setNeedsLayout();
}

CGRect UIButton::contentRectForBounds(const CGRect& bounds) const {
    return UIEdgeInsetsInsetRect(bounds, contentInsets_);
}

CGSize UIButton::titleSizeFitting(CGFloat width) const {
    // An empty title takes no room at all, whatever size the label would report.
    if (titleLabel_->text().empty()) return CGSizeZero;
    return titleLabel_->sizeThatFits({std::max(0.0, width), 0});
}

// Places image and title as one row, image first. In content of 200 by 40 at the origin, centred,
// an image of 20 by 20 and a title of 50 by 18 form a block of 70: the image lands at (65, 10) and
// the title at (85, 11).
void UIButton::layoutRects(const CGRect& c, CGRect* imageRect, CGRect* titleRect) const {
    const auto h = contentHorizontalAlignment();
    const auto v = contentVerticalAlignment();
    const bool fillH = h == UIControlContentHorizontalAlignment::Fill;
    const bool fillV = v == UIControlContentVerticalAlignment::Fill;
    const UIImagePtr image = currentImage();
    const bool hasTitle = !titleLabel_->text().empty();

    CGSize imageSize = empty(image) ? CGSizeZero : image->size();
    // The image is served first and the title gets the width that remains, so an image as wide as
    // the content leaves the title none.
    imageSize.width = std::min(imageSize.width, c.size.width);
    imageSize.height = std::min(imageSize.height, c.size.height);
    CGSize titleSize =
        titleSizeFitting(c.size.width - imageSize.width - titleInsets_.left - titleInsets_.right);
    titleSize.width = std::min(titleSize.width, std::max(0.0, c.size.width - imageSize.width));
    titleSize.height = std::min(titleSize.height, c.size.height);
    // With horizontal fill the title takes up the spare width and the image keeps its own; the
    // image stretches only when there is no title.
    if (fillH) {
        if (hasTitle)
            titleSize.width = std::max(0.0, c.size.width - imageSize.width);
        else if (!empty(image))
            imageSize.width = c.size.width;
    }
    if (fillV) {
        if (!empty(image)) imageSize.height = c.size.height;
        if (hasTitle) titleSize.height = c.size.height;
    }

    const CGFloat block = imageSize.width + titleSize.width;
    // Centring is the starting value; the tests below replace it for the other alignments, and
    // fill starts at the left edge.
    CGFloat x0 = c.origin.x + (c.size.width - block) / 2;
    if (h == UIControlContentHorizontalAlignment::Left || h == UIControlContentHorizontalAlignment::Leading ||
        fillH)
        x0 = c.origin.x;
    else if (h == UIControlContentHorizontalAlignment::Right ||
             h == UIControlContentHorizontalAlignment::Trailing)
        x0 = c.origin.x + c.size.width - block;
    // Each part is placed by its own height, so an image and a title of different heights are
    // centred separately.
    auto yFor = [&](CGFloat height) {
        switch (v) {
            case UIControlContentVerticalAlignment::Top:
            case UIControlContentVerticalAlignment::Fill:
                return c.origin.y;
            case UIControlContentVerticalAlignment::Bottom:
                return c.origin.y + c.size.height - height;
            case UIControlContentVerticalAlignment::Center:
                break;
        }
        return c.origin.y + (c.size.height - height) / 2;
    };
    // Edge insets move a part within the content as its alignment anchors it.
    auto shift = [&](CGRect r, const UIEdgeInsets& in) {
        switch (h) {
            case UIControlContentHorizontalAlignment::Left:
            case UIControlContentHorizontalAlignment::Leading:
                r.origin.x += in.left;
                break;
            case UIControlContentHorizontalAlignment::Right:
            case UIControlContentHorizontalAlignment::Trailing:
                r.origin.x -= in.right;
                break;
            case UIControlContentHorizontalAlignment::Fill:
                r.origin.x += in.left;
                r.size.width = std::max(0.0, r.size.width - in.left - in.right);
                break;
            case UIControlContentHorizontalAlignment::Center:
                // Half the difference keeps the part centred between its insets: left 10 and right
                // 4 move it 3 to the right, equal insets not at all.
                r.origin.x += (in.left - in.right) / 2;
                break;
        }
        switch (v) {
            case UIControlContentVerticalAlignment::Top:
                r.origin.y += in.top;
                break;
            case UIControlContentVerticalAlignment::Bottom:
                r.origin.y -= in.bottom;
                break;
            case UIControlContentVerticalAlignment::Fill:
                r.origin.y += in.top;
                r.size.height = std::max(0.0, r.size.height - in.top - in.bottom);
                break;
            case UIControlContentVerticalAlignment::Center:
                r.origin.y += (in.top - in.bottom) / 2;
                break;
        }
        return r;
    };
    // Either pointer may be null, as each caller wants one rect; both sizes are still worked out
    // because the title starts where the image's width ends.
    if (imageRect) *imageRect = shift({{x0, yFor(imageSize.height)}, imageSize}, imageInsets_);
    if (titleRect)
        *titleRect = shift({{x0 + imageSize.width, yFor(titleSize.height)}, titleSize}, titleInsets_);
}

CGRect UIButton::titleRectForContentRect(const CGRect& contentRect) const {
    CGRect title;
    layoutRects(contentRect, nullptr, &title);
    return title;
}

CGRect UIButton::imageRectForContentRect(const CGRect& contentRect) const {
    CGRect image;
    layoutRects(contentRect, &image, nullptr);
    return image;
}

void UIButton::layoutSubviews() {
    const CGRect content = contentRectForBounds(bounds());
    // The background follows the full bounds, not the content rect, so content insets do not
    // shrink it.
    if (backgroundView_) backgroundView_->setFrame(backgroundRectForBounds(bounds()));
    imageView_->setFrame(imageRectForContentRect(content));
    titleLabel_->setFrame(titleRectForContentRect(content));
}

// Ignores the offered size and adds only the content insets; title and image insets do not count.
// An image of 20 by 20 and a title of 50 by 18 with insets of 10 at the sides and 5 above and
// below give 90 by 30, and a background of 100 by 44 raises that to 100 by 44.
CGSize UIButton::sizeThatFits(const CGSize&) const {
    const UIImagePtr image = currentImage();
    const CGSize imageSize = empty(image) ? CGSizeZero : image->size();
    const CGSize titleSize = titleSizeFitting(0);
    CGSize size{imageSize.width + titleSize.width + contentInsets_.left + contentInsets_.right,
                std::max(imageSize.height, titleSize.height) + contentInsets_.top + contentInsets_.bottom};
    if (auto background = currentBackgroundImage(); !empty(background)) {
        size.width = std::max(size.width, background->size().width);
        size.height = std::max(size.height, background->size().height);
    }
    return size;
}

CGSize UIButton::intrinsicContentSize() const {
    return sizeThatFits(CGSizeZero);
}
