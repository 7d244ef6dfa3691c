#include "UIKit/UIView.hpp"

void UIViewBackingLayer::drawInContext(CGContext&) {
    // The view's drawRect runs with the context as the current graphics context.
    if (auto* view = delegateView()) view->drawRect(view->bounds());
}

bool UIViewBackingLayer::hasCustomDrawing() const {
    auto* view = delegateView();
    return view && view->hasCustomDrawing();
}
