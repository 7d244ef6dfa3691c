/*
 * Builds a plain UIView subclass that adds no content or behaviour.
 */
#include "Categories/SortNextView.hpp"

SortNextViewPtr SortNextView::initWithFrame(const CGRect& frame) {
    return std::make_shared<SortNextView>(frame);
}

SortNextView::SortNextView(const CGRect& frame) : UIView(frame) {}
