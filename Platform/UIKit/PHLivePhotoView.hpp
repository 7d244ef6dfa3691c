#pragma once
// PHLivePhotoView: shows a Live Photo's still and plays its paired movie over it, in full (also on a
// long press, for as long as the finger stays down) or as a short hint, on the run loop's clock.

#include <memory>

#include "Foundation/NSNotificationCenter.hpp"
#include "Foundation/NSTimer.hpp"
#include "Foundation/Observable.hpp"
#include "Photos/PHLivePhoto.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UIView.hpp"

class PHLivePhotoView;
using PHLivePhotoViewPtr = std::shared_ptr<PHLivePhotoView>;
class AVPlayer;
class AVPlayerLayer;
class UILabel;
class UILongPressGestureRecognizer;

enum class PHLivePhotoViewPlaybackStyle : long { Undefined = 0, Full = 1, Hint = 2 };

class PHLivePhotoViewDelegate {
public:
    virtual ~PHLivePhotoViewDelegate() = default;
    virtual void livePhotoViewWillBeginPlaybackWithStyle(PHLivePhotoView& livePhotoView,
                                                         PHLivePhotoViewPlaybackStyle playbackStyle) {}
    virtual void livePhotoViewDidEndPlaybackWithStyle(PHLivePhotoView& livePhotoView,
                                                      PHLivePhotoViewPlaybackStyle playbackStyle) {}
};

class PHLivePhotoView : public UIView {
public:
    // How much of the movie a hint plays (seconds).
    static constexpr double kHintDuration = 1.0;

    explicit PHLivePhotoView(const CGRect& frame = CGRectZero);
    ~PHLivePhotoView() override;

    // Setting another Live Photo (or none) ends a playback and shows the new still.
    const PHLivePhotoPtr& livePhoto() const { return livePhoto_; }
    void setLivePhoto(PHLivePhotoPtr livePhoto);

    // Places the still and the movie (aspect fit, aspect fill or stretched).
    void setContentMode(UIViewContentMode mode) override;

    bool isMuted() const { return muted_; }
    void setMuted(bool muted);

    // Nothing happens without a Live Photo or while a playback runs.
    void startPlaybackWithStyle(PHLivePhotoViewPlaybackStyle playbackStyle);
    void stopPlayback();
    bool isPlaying() const { return style_ != PHLivePhotoViewPlaybackStyle::Undefined; }

    std::weak_ptr<PHLivePhotoViewDelegate> delegate;

    // The "LIVE" badge at the top left corner (hidden by default).
    void setBadgeHidden(bool hidden);

    // The parts on show, for tests: the still, and the player while a playback runs.
    const UIImageViewPtr& imageView() const { return imageView_; }
    const std::shared_ptr<AVPlayer>& player() const { return player_; }
    const std::shared_ptr<UILongPressGestureRecognizer>& playbackGestureRecognizer() const { return press_; }

    void layoutSubviews() override;

private:
    void finishPlayback();
    void applyGravity();

    PHLivePhotoPtr livePhoto_;
    UIImageViewPtr imageView_;
    UIViewPtr movieView_;
    std::shared_ptr<UILabel> badge_;
    std::shared_ptr<AVPlayer> player_;
    std::shared_ptr<AVPlayerLayer> playerLayer_;
    std::shared_ptr<UILongPressGestureRecognizer> press_;
    NSNotificationCenter::Token endToken_;
    ObservationToken statusToken_;
    NSTimerPtr hintTimer_;
    PHLivePhotoViewPlaybackStyle style_ = PHLivePhotoViewPlaybackStyle::Undefined;
    bool muted_ = false;
    // Counts playbacks so a deferred end only closes its own.
    unsigned long generation_ = 0;
};
