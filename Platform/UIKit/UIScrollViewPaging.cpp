// Paging: the page a release comes to rest on.

#include "UIKit/UIScrollView.hpp"

#include <algorithm>
#include <cmath>

#include "UIKit/UIScrollViewSupport.hpp"

namespace {

constexpr CGFloat kPagingFlickVelocity = 300;  // points per second: a faster release turns the page

}  // namespace

CGFloat UIScrollView::pagingTarget(int axis, CGFloat offset, CGFloat velocity) const {
    const CGFloat page = axisOf(bounds().size, axis);
    const CGFloat lo = axisOf(minimumContentOffset(), axis), hi = axisOf(maximumContentOffset(), axis);
    if (page <= 0) return std::clamp(offset, lo, hi);
    const CGFloat position = offset / page;
    CGFloat index;
    if (velocity > kPagingFlickVelocity)
        index = std::floor(position) + 1;
    else if (velocity < -kPagingFlickVelocity)
        index = std::ceil(position) - 1;
    else
        index = std::round(position);
    // One page per drag at most, counted from the page the drag started on.
    const CGFloat startIndex = std::round(axisOf(impl_->dragStartOffset, axis) / page);
    index = std::clamp(index, startIndex - 1, startIndex + 1);
    return std::clamp(index * page, lo, hi);
}
