#pragma once
// The three-stack maker's preview: the chosen video through one player in three layers, each a third
// of the view tall, looping from the start at each end of play.

#include <memory>
#include <string>

#include "Creation/RotateAVPlayerView.hpp"
#include "Foundation/NSNotificationCenter.hpp"
#include "Foundation/Observable.hpp"

class RotatePhotoCustomizeView;
using RotatePhotoCustomizeViewPtr = std::shared_ptr<RotatePhotoCustomizeView>;

class RotatePhotoCustomizeView : public UIView {
public:
    explicit RotatePhotoCustomizeView(const CGRect& frame = CGRectZero);
    ~RotatePhotoCustomizeView() override;

    // A movie file to preview; the asset plays when no file exists there.
    std::string playVideoPath;
    AVAssetPtr videoAsset;
    RotateAVPlayerViewPtr avPlayerViewOne;
    bool isReadToPlay = false;

    // Builds and starts the preview; nothing without a file or an asset.
    void configUIInRotatePhoto();
    void addPlayItemObserver();
    void avPlayFinish();
    // From the start again, once the item is ready.
    void avPlayContinuePlayInRotate();
    void avPlayPauseInRotatePhoto();
    void clearAVPlayerViewInRotate();
    void removeNotificationObserverInDealloc();
    std::string playVideoStr() const { return playVideoPath; }

private:
    void playItemStatusChanged(AVPlayerItemStatus status);
    ObservationToken statusObservation_;
    NSNotificationCenter::Token endObservation_;
};
