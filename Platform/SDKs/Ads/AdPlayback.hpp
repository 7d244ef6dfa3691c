#pragma once
// The life of one shown ad in the stand-ins: it becomes visible, may be clicked or skipped, plays to
// its end and closes, by itself after the scenario's time or by its close button. Every event reaches
// the sink on the main queue, never inside the call that started it; after the close nothing follows.

#include <functional>
#include <memory>

#include "Foundation/RunLoop.hpp"
#include "SDKs/Ads/AdPlaceholderView.hpp"
#include "SDKs/Ads/AdScenario.hpp"

enum class AdEvent { WillVisible, DidVisible, Click, Skip, PlayFinish, WillClose, DidClose };

class AdPlayback;
using AdPlaybackPtr = std::shared_ptr<AdPlayback>;

class AdPlayback : public std::enable_shared_from_this<AdPlayback> {
public:
    // isVideo: a video reports its end (PlayFinish) before an unskipped close when the scenario
    // rewards. beforeClose runs between WillClose and DidClose (dismissal, removal).
    static AdPlaybackPtr start(const AdOutcome& outcome, bool isVideo, std::function<void(AdEvent)> sink,
                               std::function<void()> beforeClose = nullptr);
    // The close button: the close sequence at once (asynchronously); nothing when already closing.
    void closeNow();
    // Stops every event still to come.
    void cancel();
    bool isClosed() const { return closing_; }
    ~AdPlayback();

private:
    void at(double delay, std::function<void(AdPlayback&)> step);
    void emit(AdEvent event);
    void close(bool skipped);

    AdOutcome outcome_;
    bool isVideo_ = false;
    bool closing_ = false;
    bool cancelled_ = false;
    std::function<void(AdEvent)> sink_;
    std::function<void()> beforeClose_;
    std::vector<RunLoop::TimerId> timers_;
};

// Presents the placeholder page from a controller with its playback; null when the controller
// cannot present now (not in a window, or already presenting), which the caller reports as a failure.
// shown, when given, receives the presented page.
AdPlaybackPtr presentAdPlaceholder(const UIViewControllerPtr& from, const std::string& network,
                                   const std::string& slot, const AdOutcome& outcome, bool isVideo,
                                   std::function<void(AdEvent)> sink,
                                   std::weak_ptr<UIViewController>* shown = nullptr);

// Shows a full-screen placeholder over the container with its playback (not a video); its close
// button closes the ad. removeOnClose: the placeholder leaves the container as the ad closes.
AdPlaybackPtr showAdPlaceholderIn(UIView& container, const std::string& network, const std::string& slot,
                                  const AdOutcome& outcome, std::function<void(AdEvent)> sink,
                                  bool removeOnClose, std::weak_ptr<UIView>* shown = nullptr);

// A sink that hands each event to the owner's delegate while both live.
template <class Owner, class Handler>
std::function<void(AdEvent)> adDelegateSink(const std::shared_ptr<Owner>& owner, Handler handle) {
    return [weak = std::weak_ptr<Owner>(owner), handle = std::move(handle)](AdEvent event) {
        auto self = weak.lock();
        if (!self) return;
        auto d = self->delegate.lock();
        if (!d) return;
        handle(*self, *d, event);
    };
}

// Runs call on the main queue after delay seconds (at least one turn later).
void adAfter(double delay, std::function<void()> call);
