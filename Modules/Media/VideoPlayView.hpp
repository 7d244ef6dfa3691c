#pragma once
// The looping player of the creation studio's template preview (a remote preview movie) and
// video-to-Live-Photo screens (an album video); it also plays a local file or a movie from the
// application's resources. Main thread only.

#include <functional>
#include <string>

#include "Foundation/NSNotificationCenter.hpp"
#include "Foundation/Observable.hpp"
#include "Media/AVVPlayerVideoViewFitst.hpp"

class VideoPlayView : public UIView {
public:
    explicit VideoPlayView(const CGRect& frame = CGRectZero);
    ~VideoPlayView() override;

    // An existing file path, a remote URL whose path extension is "mp4", or the name of a movie in
    // the application's resources.
    std::string playVideoStr;
    // Used when playVideoStr is not an existing file.
    AVAssetPtr videoAsset;
    AVVPlayerVideoViewFitstPtr avPlayerV;
    bool isReadToPlay = false;
    // Set while the loading indicator of a remote movie is up.
    bool isShowLoading = false;

    // The loading indicator over the key window (the black-style HUD) for a remote movie. Set once by
    // the application; empty blocks show nothing (tests set their own).
    static std::function<void()> showLoadingHUD;
    static std::function<void()> hideLoadingHUD;

    // Once per view, after the sources are set and the view is added: builds playback and starts it.
    void configUI();
    void avPlayPause();
    // When ready: from the start again.
    void avPlayContinuePlay();
    // Stops and tears the player down (the owning screens call it when the user goes back).
    void clearAVPlayerView();
    // The current item's duration in whole seconds; 0 without an item.
    float getVideoTime() const;
    void removeNotificationObserverInDealloc();

    void layoutSubviews() override;

private:
    void configPlayVideo();
    void addPlayItemObserver();
    void removePlayItemObserver();
    void playItemStatusChanged(AVPlayerItemStatus status);
    void avPlayFinish();

    ObservationToken statusObservation_;
    NSNotificationCenter::Token endObservation_;
};
using VideoPlayViewPtr = std::shared_ptr<VideoPlayView>;
