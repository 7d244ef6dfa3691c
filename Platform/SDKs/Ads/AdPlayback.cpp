/*
 * Runs a shown ad as a series of main run loop timers that send events to a sink. Starting a
 * playback schedules its visible, click and close steps from the outcome; the close step then ends
 * the series for good. Two helpers put a placeholder on screen, one as a presented page and one
 * inside a container, and tie its close button to the playback. Timers and views refer to the
 * playback weakly, so the caller must hold the returned pointer for events to keep coming.
 */
#include "SDKs/Ads/AdPlayback.hpp"

#include "Foundation/DispatchQueue.hpp"

void adAfter(double delay, std::function<void()> call) {
    // A zero or negative delay still goes through the queue, so the call never runs inside adAfter
    // itself.
    if (delay <= 0) {
        DispatchQueue::main()->async(std::move(call));
    } else {
        DispatchQueue::main()->after(delay, std::move(call));
    }
}

AdPlaybackPtr AdPlayback::start(const AdOutcome& outcome, bool isVideo, std::function<void(AdEvent)> sink,
                                std::function<void()> beforeClose) {
    auto playback = std::shared_ptr<AdPlayback>(new AdPlayback());
    playback->outcome_ = outcome;
    playback->isVideo_ = isVideo;
    playback->sink_ = std::move(sink);
    playback->beforeClose_ = std::move(beforeClose);
    playback->at(0, [](AdPlayback& p) {
        p.emit(AdEvent::WillVisible);
        p.emit(AdEvent::DidVisible);
    });
    if (outcome.click) playback->at(outcome.clickAfter, [](AdPlayback& p) { p.emit(AdEvent::Click); });
    // A skip replaces the timed close: with skipAfter 1 and closeAfter 5 the ad closes at 1 and no
    // timer is set for 5. With no skip and a negative closeAfter nothing is scheduled, and the ad
    // stays up until closeNow.
    if (outcome.skip) {
        playback->at(outcome.skipAfter, [](AdPlayback& p) { p.close(true); });
    } else if (outcome.closeAfter >= 0) {
        playback->at(outcome.closeAfter, [](AdPlayback& p) { p.close(false); });
    }
    return playback;
}

AdPlayback::~AdPlayback() {
    for (auto id : timers_) RunLoop::main().cancel(id);
}

void AdPlayback::at(double delay, std::function<void(AdPlayback&)> step) {
    // A strong capture would let a pending timer keep the playback alive after its owner dropped
    // it.
    std::weak_ptr<AdPlayback> weak = shared_from_this();
    timers_.push_back(RunLoop::main().scheduleAfter(std::max(0.0, delay), [weak, step = std::move(step)] {
        auto self = weak.lock();
        if (self && !self->cancelled_) step(*self);
    }));
}

void AdPlayback::emit(AdEvent event) {
    if (cancelled_ || !sink_) return;
    auto sink = sink_;  // the sink may end this playback
    sink(event);
}

void AdPlayback::closeNow() {
    if (closing_ || cancelled_) return;
    // closing_ is set only when the step runs, so two quick taps can schedule two closes; the
    // check in close makes the second do nothing.
    at(0, [](AdPlayback& p) { p.close(false); });
}

// An unskipped rewarded video sends PlayFinish, WillClose and DidClose; a skipped one sends Skip
// in place of PlayFinish. If the sink cancels midway the remaining events are dropped, but
// beforeClose_ still runs, so the placeholder is still taken down.
void AdPlayback::close(bool skipped) {
    if (closing_) return;
    closing_ = true;
    // The sink may release the owner's last reference during an event, and the members are still
    // needed afterwards.
    auto keep = shared_from_this();
    if (skipped) emit(AdEvent::Skip);
    if (!skipped && isVideo_ && outcome_.reward) emit(AdEvent::PlayFinish);
    emit(AdEvent::WillClose);
    if (beforeClose_) beforeClose_();
    emit(AdEvent::DidClose);
    cancelled_ = true;
}

void AdPlayback::cancel() {
    cancelled_ = true;
}

AdPlaybackPtr presentAdPlaceholder(const UIViewControllerPtr& from, const std::string& network,
                                   const std::string& slot, const AdOutcome& outcome, bool isVideo,
                                   std::function<void(AdEvent)> sink, std::weak_ptr<UIViewController>* shown) {
    if (!from || !from->isViewLoaded() || !from->view()->window() || from->presentedViewController())
        return nullptr;
    auto page = std::make_shared<AdPlaceholderViewController>(network, slot);
    page->modalPresentationStyle = UIModalPresentationStyle::FullScreen;
    from->presentViewController(page, false);
    // Confirms that the presentation took place before any playback starts, so a refused page
    // produces no events.
    if (!page->presentingViewController()) return nullptr;
    if (shown) *shown = page;
    std::weak_ptr<AdPlaceholderViewController> weakPage = page;
    auto playback = AdPlayback::start(outcome, isVideo, std::move(sink), [weakPage] {
        // The page may already have been dismissed by other means, in which case there is nothing
        // left to dismiss.
        if (auto p = weakPage.lock(); p && p->presentingViewController())
            p->dismissViewControllerAnimated(false);
    });
    std::weak_ptr<AdPlayback> weak = playback;
    page->onClose = [weak] {
        if (auto p = weak.lock()) p->closeNow();
    };
    return playback;
}

AdPlaybackPtr showAdPlaceholderIn(UIView& container, const std::string& network, const std::string& slot,
                                  const AdOutcome& outcome, std::function<void(AdEvent)> sink,
                                  bool removeOnClose, std::weak_ptr<UIView>* shown) {
    // Made without a handler, so the close button starts hidden and appears once setOnClose is
    // given the playback below.
    auto view = AdPlaceholderView::make(container.bounds(), network, slot, true);
    container.addSubview(view);
    if (shown) *shown = view;
    std::function<void()> beforeClose;
    if (removeOnClose) {
        beforeClose = [weakView = std::weak_ptr<UIView>(view)] {
            if (auto v = weakView.lock()) v->removeFromSuperview();
        };
    }
    auto playback = AdPlayback::start(outcome, false, std::move(sink), std::move(beforeClose));
    view->setOnClose([weakPlayback = std::weak_ptr<AdPlayback>(playback)] {
        if (auto p = weakPlayback.lock()) p->closeNow();
    });
    return playback;
}
