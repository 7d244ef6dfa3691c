/*
 * Shows the pictures of one player in a layer. setPlayer links the two through attachLayer and
 * detachLayer, and since the layer keeps a strong reference to its player, the destructor has to
 * undo that link. A picture handed to showFrame becomes the layer's contents; the video gravity is
 * turned into a contents gravity, which videoRect reads back.
 */
#include "AVFoundation/AVPlayerLayer.hpp"

#include "Foundation/WeakSelf.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UIWindow.hpp"

namespace {
CAGravity contentsGravityFor(AVLayerVideoGravity gravity) {
    switch (gravity) {
        case AVLayerVideoGravity::Resize:
            return CAGravity::Resize;
        case AVLayerVideoGravity::ResizeAspectFill:
            return CAGravity::ResizeAspectFill;
        case AVLayerVideoGravity::ResizeAspect:
            break;
    }
    return CAGravity::ResizeAspect;
}
}  // namespace

AVPlayerLayerPtr AVPlayerLayer::playerLayerWithPlayer(const AVPlayerPtr& player) {
    auto layer = std::make_shared<AVPlayerLayer>();
    // Done after make_shared and not in a constructor, as setPlayer needs a shared pointer to the
    // layer itself.
    layer->setPlayer(player);
    return layer;
}

AVPlayerLayer::AVPlayerLayer() {
    setContentsGravity(contentsGravityFor(gravity_));
}

AVPlayerLayer::~AVPlayerLayer() {
    if (player_) player_->detachLayer(this);
}

void AVPlayerLayer::setPlayer(const AVPlayerPtr& player) {
    if (player == player_) return;
    if (player_) player_->detachLayer(this);
    player_ = player;
    // The old player's picture goes before the new player is attached, so that one shown during
    // attachLayer is not wiped.
    showFrame(nullptr);
    if (player_) {
        auto self = sharedOf(this);
        player_->attachLayer(self);
    }
}

void AVPlayerLayer::setVideoGravity(AVLayerVideoGravity gravity) {
    gravity_ = gravity;
    setContentsGravity(contentsGravityFor(gravity));
}

CGRect AVPlayerLayer::videoRect() const {
    if (!contents()) return CGRectZero;
    return CAGravityRect(contentsGravity(), {double(contents()->width()), double(contents()->height())},
                         bounds());
}

bool AVPlayerLayer::isInVisibleWindowTree() const {
    // Only this layer's own bounds are tested for area; an ancestor with empty bounds does not
    // make it invisible.
    if (CGRectIsEmpty(bounds())) return false;
    for (const CALayer* layer = this; layer; layer = layer->superlayer()) {
        if (layer->isHidden() || layer->opacity() <= 0) return false;
        if (!layer->superlayer()) {
            const auto* window = dynamic_cast<const UIWindow*>(layer->delegateView());
            return window != nullptr;
        }
    }
    return false;
}

void AVPlayerLayer::showFrame(const CGImageRef& image) {
    if (image != contents()) setContents(image);
}
