#pragma once
// Cards, pop-ups and prompts drawn at fixed sizes, on screens too small for them (the view category
// ScreenFit): such a view is scaled down as a whole through its transform, so it keeps its layout and
// only gets smaller. Where its size fits, nothing changes.

#include "UIKit/UIView.hpp"

class UIViewScreenFit {
public:
    // The room a card leaves on every side of the screen.
    static constexpr CGFloat kScreenMargin = 10;

    // The uniform scale, at most 1, at which size fits into room (1 for an empty size).
    static CGFloat scaleToFit(const CGSize& size, const CGSize& room);
    // The uniform scale, at most 1, at which size fits the main screen less kScreenMargin on every side.
    static CGFloat scaleToFitScreen(const CGSize& size);

    // For a card centred on the main screen: scales it about its centre so that extent, in the card's
    // own coordinates (its bounds, with whatever stands out of them), fits the screen less kScreenMargin
    // on every side. Returns the scale applied (1: the transform is left alone).
    static CGFloat fitCardToScreen(UIView& card, const CGRect& extent);
    static CGFloat fitCardToScreen(UIView& card) { return fitCardToScreen(card, card.bounds()); }

    // The same for a card centred in a smaller area of the screen (a picture, a preview): its bounds
    // fit room less kScreenMargin on every side.
    static CGFloat fitCardToRoom(UIView& card, const CGSize& room);

    // For a view filling frame whose layout holds from minimumWidth points up: on a narrower frame, its
    // bounds become the frame's shape at minimumWidth and its transform scales them back onto frame, so
    // it lays out (in bounds()) as at minimumWidth. Call before building its subviews. Returns the scale.
    static CGFloat fitWidthToFrame(UIView& view, const CGRect& frame, CGFloat minimumWidth);
};
