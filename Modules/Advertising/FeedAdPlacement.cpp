/*
 * Chooses a rendered ad view for a cell and centres it there. A view has one superview at a time,
 * so placing it takes it away from its former cell; pick() therefore consults busyElsewhere()
 * before offering one.
 */
#include "Advertising/FeedAdPlacement.hpp"

#include "UIKit/UIWindow.hpp"

bool FeedAdPlacement::busyElsewhere(const UIViewPtr& view, const UIViewPtr& contentView) {
    UIView* holder = view ? view->superviewPtr() : nullptr;
    if (!holder || holder == contentView.get()) return false;
    // A hidden view or ancestor means nobody sees the ad, so it may be taken.
    for (UIView* v = holder; v; v = v->superviewPtr())
        if (v->isHidden()) return false;
    return holder->window() != nullptr;
}

UIViewPtr FeedAdPlacement::pick(const std::vector<UIViewPtr>& views, long item,
                                const UIViewPtr& contentView) {
    if (views.empty()) return nullptr;
    const long count = long(views.size());
    // Adding 3 keeps negative items in range: -1 gives 2, and 7 gives 1. With only two views
    // loaded, position 2 falls back to 0.
    long position = ((item % 3) + 3) % 3;
    if (position >= count) position = 0;
    UIViewPtr preferred = views[std::size_t(position)];
    if (position == 2 && preferred->superviewPtr() && preferred->superviewPtr() != contentView.get())
        preferred = views[0];
    if (preferred && !busyElsewhere(preferred, contentView)) return preferred;
    for (const auto& view : views)
        if (view && !busyElsewhere(view, contentView)) return view;
    return nullptr;
}

void FeedAdPlacement::place(const UIViewPtr& view, const UIViewPtr& contentView, CGFloat width) {
    if (!view || !contentView) return;
    const CGSize size = view->frame().size;
    view->setFrame(CGRectMake((width - size.width) / 2, 0, size.width, size.height));
    contentView->addSubview(view);
}
