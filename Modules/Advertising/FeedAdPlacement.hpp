#pragma once
// How the feed managers pick one of their rendered ad views for a cell: the view at item modulo 3, at
// position 2 view 0 when view 2 already sits in a cell — but never a view that another visible cell
// shows; then any view that no visible cell shows. Null when none is free: the cell keeps its own content.

#include <optional>
#include <vector>

#include "UIKit/UIView.hpp"

class FeedAdPlacement {
public:
    static UIViewPtr pick(const std::vector<UIViewPtr>& views, long item, const UIViewPtr& contentView);
    // Moves view into contentView at ((width − view width) / 2, 0), keeping its size.
    static void place(const UIViewPtr& view, const UIViewPtr& contentView, CGFloat width);
    // A view shown by a cell that is on screen now, other than contentView.
    static bool busyElsewhere(const UIViewPtr& view, const UIViewPtr& contentView);
};
