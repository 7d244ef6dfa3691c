/*
 * Creates the page in a shared_ptr through the inherited constructor and adds no behaviour to the
 * grid.
 */
#include "Categories/FeaturedSubGroupView.hpp"

FeaturedSubGroupViewPtr FeaturedSubGroupView::initWithFrame(const CGRect& frame) {
    return std::make_shared<FeaturedSubGroupView>(frame);
}
