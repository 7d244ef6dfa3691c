/*
 * Brings each touch to the recognisers first and to the hit view second, and decides which
 * recogniser wins. The touch entry points update the shared touch, dispatch it, deliver or defer
 * the view's call, then settle. Recognisers answer through transition, where begin checks consent
 * and requirements, defeats rivals, fires actions and cancels view touches. settle releases
 * deferred calls and passes recognisers of finished sequences through lingering_ until they are
 * reset. While settling_ is above zero settle returns at once, which keeps this cleanup out of a
 * running dispatch.
 */
#include "UIKit/UIGestureArena.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "UIKit/UIControl.hpp"

namespace {
using State = UIGestureRecognizerState;

bool isActive(State s) {
    return s == State::Began || s == State::Changed;
}
bool isTerminal(State s) {
    return s == State::Ended || s == State::Cancelled || s == State::Failed;
}
bool isLive(State s) {
    return s == State::Possible || isActive(s);
}

template <class List, class T>
bool contains(const List& list, const T* item) {
    return std::any_of(list.begin(), list.end(), [&](const auto& p) { return p.get() == item; });
}
// Input is taken wherever the run loop spins, so an event can arrive while another is still being
// dispatched (an action that waits by running the loop). The new event is dispatched and settled on
// its own, as if the outer one were done; the outer one carries on when the action returns.
class EventScope {
public:
    // If the outer event holds settling_ at 1, the inner one starts from 0 and its settle calls do
    // their work; the destructor puts the 1 back, so the outer decrement still balances.
    explicit EventScope(int& settling) : settling_(settling), outer_(std::exchange(settling, 0)) {}
    ~EventScope() { settling_ = outer_; }
    EventScope(const EventScope&) = delete;
    EventScope& operator=(const EventScope&) = delete;

private:
    int& settling_;
    int outer_;
};

}  // namespace

UIGestureArena& UIGestureArena::shared() {
    static UIGestureArena* arena = new UIGestureArena();  // recognisers may outlive static destruction order
    return *arena;
}

bool UIGestureArena::Sequence::finished() const {
    return touch->phase() == UITouchPhase::Ended || touch->phase() == UITouchPhase::Cancelled;
}

// Finished sequences can remain in the list while a deferred delivery waits, so they are passed
// over.
UIGestureArena::SequencePtr UIGestureArena::active() const {
    for (auto& s : sequences_)
        if (!s->finished()) return s;
    return nullptr;
}

UITouchPtr UIGestureArena::activeTouch() const {
    auto s = active();
    return s ? s->touch : nullptr;
}

// The result is a copy holding shared ownership, so callers can run transitions while walking it.
// Duplicates are dropped because a recogniser may belong to a finished sequence and a newer one at
// once, as between two taps.
std::vector<UIGestureRecognizerPtr> UIGestureArena::participants() const {
    std::vector<UIGestureRecognizerPtr> list;
    auto add = [&](const UIGestureRecognizerPtr& g) {
        if (!contains(list, g.get())) list.push_back(g);
    };
    for (auto& s : sequences_)
        for (auto& g : s->recognizers) add(g);
    for (auto& g : lingering_) add(g);
    return list;
}

bool UIGestureArena::participates(const UIGestureRecognizer& recognizer) const {
    for (auto& s : sequences_)
        if (contains(s->recognizers, &recognizer)) return true;
    return contains(lingering_, &recognizer);
}

void UIGestureArena::deliver(Sequence& s, UITouchPhase phase) {
    auto view = s.view.lock();
    // The sequence holds its view weakly; once the view is gone nothing is delivered, and the
    // recognisers carry on without it.
    if (!view) return;
    const UITouchSet touches{s.touch};
    switch (phase) {
        case UITouchPhase::Began:
            // Set before the call, so that a recogniser winning during touchesBegan still gets
            // touchesCancelled sent to the view.
            s.viewBegan = true;
            view->touchesBegan(touches, s.event.get());
            break;
        case UITouchPhase::Moved:
        case UITouchPhase::Stationary:
            view->touchesMoved(touches, s.event.get());
            break;
        case UITouchPhase::Ended:
            view->touchesEnded(touches, s.event.get());
            break;
        case UITouchPhase::Cancelled:
            view->touchesCancelled(touches, s.event.get());
            break;
    }
}

void UIGestureArena::touchBegan(UIWindow& window, const UIViewPtr& hitView, CGPoint location,
                                double timestamp) {
    const EventScope scope(settling_);
    // A touch still in progress is cancelled at its last location before the new one starts.
    if (auto stale = active()) touchEnded(stale->touch->location_, timestamp, true);
    // Resets recognisers whose sequences are over; one still in a terminal state would fail isLive
    // below and miss this touch.
    settle();
    ++settling_;  // deliveries wait until the whole event has been dispatched

    auto s = std::make_shared<Sequence>();
    s->touch = std::make_shared<UITouch>();
    UITouch& touch = *s->touch;
    touch.phase_ = UITouchPhase::Began;
    touch.location_ = touch.previousLocation_ = location;
    touch.timestamp_ = timestamp;
    touch.view_ = hitView;
    touch.window_ = window.weak_from_this();
    const bool sameWindow = lastTap_.window.lock().get() == &window;
    // The time runs from the lift of the last touch to this press. After a first tap lifted at
    // 10.0, a press at 10.3 that is 20 points away gets tap count 2; at 10.4 it gets 1. A
    // timestamp earlier than the last tap also starts again at 1.
    const bool quick = timestamp - lastTap_.timestamp <= kMultiTapInterval && timestamp >= lastTap_.timestamp;
    const bool near =
        std::hypot(location.x - lastTap_.location.x, location.y - lastTap_.location.y) <= kMultiTapDistance;
    touch.tapCount_ = sameWindow && quick && near ? lastTap_.count + 1 : 1;
    s->event = std::make_unique<UIEvent>();
    s->event->timestamp_ = timestamp;
    s->event->touches_ = {s->touch};
    s->view = hitView;

    // The recognisers of the hit view and its ancestors, deepest first.
    for (UIView* v = hitView.get(); v; v = v->superviewPtr()) {
        for (auto& g : v->gestureRecognizers()) {
            if (!g->enabled || !isLive(g->state_) || contains(s->recognizers, g.get())) continue;
            if (auto d = g->delegate.lock(); d && !d->gestureRecognizerShouldReceiveTouch(*g, touch))
                continue;
            s->recognizers.push_back(g);
        }
    }
    // A recogniser waiting for a further touch (a second tap) that does not get this one fails.
    for (auto& g : std::vector(lingering_))
        if (!contains(s->recognizers, g.get()) && g->state_ == State::Possible) transition(*g, State::Failed);

    for (auto& g : s->recognizers) {
        // A recogniser waiting for a second tap still holds the first, finished touch. Dropping it
        // keeps the touch count and centroid to the current finger.
        std::erase_if(g->touches_, [](const UITouchPtr& t) {
            return t->phase() == UITouchPhase::Ended || t->phase() == UITouchPhase::Cancelled;
        });
        g->touches_.push_back(s->touch);
        touch.recognizers_.push_back(g);
    }
    // Must precede the dispatch: transition resets a recogniser that takes part in no sequence, so
    // one failing in touchesBegan would otherwise return to Possible at once.
    sequences_.push_back(s);

    const UITouchSet touches{s->touch};
    // The state is tested anew for each recogniser, since one that recognises here can fail those
    // after it.
    for (auto& g : std::vector(s->recognizers))
        if (isLive(g->state_)) g->touchesBegan(touches, s->event.get());
    // A recogniser that won during the dispatch and cancels touches has detached the sequence, and
    // the view then hears nothing of this touch.
    if (!s->detached) {
        const bool hold = std::any_of(s->recognizers.begin(), s->recognizers.end(), [](auto& g) {
            return g->delaysTouchesBegan && g->state_ == State::Possible;
        });
        if (hold)
            s->beganDeferred = true;
        else
            deliver(*s, UITouchPhase::Began);
    }
    // The count must drop first, or settle would return without doing anything.
    --settling_;
    settle();
}

void UIGestureArena::touchMoved(CGPoint location, double timestamp) {
    const EventScope scope(settling_);
    auto s = active();
    if (!s) return;
    UITouch& touch = *s->touch;
    touch.previousLocation_ = touch.location_;
    touch.location_ = location;
    touch.timestamp_ = timestamp;
    touch.phase_ = UITouchPhase::Moved;
    s->event->timestamp_ = timestamp;
    ++settling_;
    dropDisabled();
    const UITouchSet touches{s->touch};
    for (auto& g : std::vector(s->recognizers))
        if (isLive(g->state_)) g->touchesMoved(touches, s->event.get());
    // Moves made while touchesBegan is held back are not replayed; the view later gets its
    // beginning with the touch as it is then.
    if (!s->detached && s->viewBegan) deliver(*s, UITouchPhase::Moved);
    --settling_;
    settle();
}

void UIGestureArena::touchEnded(CGPoint location, double timestamp, bool cancelled) {
    const EventScope scope(settling_);
    auto s = active();
    if (!s) return;
    UITouch& touch = *s->touch;
    touch.previousLocation_ = touch.location_;
    touch.location_ = location;
    touch.timestamp_ = timestamp;
    // From here active() no longer returns this sequence, so an event arriving inside an action
    // does not pick it up again.
    touch.phase_ = cancelled ? UITouchPhase::Cancelled : UITouchPhase::Ended;
    s->event->timestamp_ = timestamp;
    ++settling_;
    dropDisabled();
    const UITouchSet touches{s->touch};
    for (auto& g : std::vector(s->recognizers)) {
        if (!isLive(g->state_)) continue;
        if (cancelled)
            g->touchesCancelled(touches, s->event.get());
        else
            g->touchesEnded(touches, s->event.get());
    }
    if (!s->detached) {
        if (cancelled) {
            s->detached = true;
            // A beginning that was never delivered is dropped, and the view gets no cancellation
            // for it either.
            s->beganDeferred = false;
            if (s->viewBegan) deliver(*s, UITouchPhase::Cancelled);
        } else {
            const bool hold = std::any_of(s->recognizers.begin(), s->recognizers.end(), [](auto& g) {
                return g->delaysTouchesEnded && g->state_ == State::Possible;
            });
            // An end must also wait for a deferred beginning, so the view gets the two in order.
            if (hold || s->beganDeferred)
                s->endDeferred = true;
            else if (s->viewBegan)
                deliver(*s, UITouchPhase::Ended);
        }
    }
    // A cancelled touch does not count towards a multiple tap.
    if (!cancelled) lastTap_ = {touch.window_, location, timestamp, touch.tapCount_};
    --settling_;
    settle();
}

// A recogniser without touches stays listed only while its gesture is active; if it is still
// Possible at the next settle, it is removed as idle.
void UIGestureArena::track(const UIGestureRecognizerPtr& recognizer) {
    if (recognizer && !participates(*recognizer)) lingering_.push_back(recognizer);
}

// Consent from either delegate is enough, and each is asked with its own recogniser as the first
// argument.
bool UIGestureArena::simultaneous(UIGestureRecognizer& a, UIGestureRecognizer& b) {
    if (auto d = a.delegate.lock();
        d && d->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(a, b))
        return true;
    if (auto d = b.delegate.lock();
        d && d->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(b, a))
        return true;
    return false;
}

bool UIGestureArena::canBegin(UIGestureRecognizer& g) const {
    if (!g.enabled || !g.view_) return false;
    if (!g.view_->gestureRecognizerShouldBegin(g)) return false;
    if (auto d = g.delegate.lock(); d && !d->gestureRecognizerShouldBegin(g)) return false;
    if (g.isDefaultControlAction()) {
        // An enabled control between the touch and the recogniser's view keeps its own tap.
        for (auto& t : g.touches_) {
            auto hit = t->view();
            // The walk stops before the recogniser's own view, so a tap attached to a control
            // itself is not blocked by that control. Disabled controls are passed over.
            for (UIView* v = hit.get(); v && v != g.view_; v = v->superviewPtr()) {
                auto* control = dynamic_cast<UIControl*>(v);
                if (control && control->isEnabled()) return false;
            }
        }
    }
    for (auto& other : participants()) {
        if (other.get() == &g) continue;
        // Ended counts as well as active: a winner keeps blocking others until settle resets it.
        const bool recognised = isActive(other->state_) || (other->state_ == State::Ended);
        if (recognised && !simultaneous(g, *other)) return false;
    }
    return true;
}

bool UIGestureArena::blockedByRequirement(const UIGestureRecognizer& g) const {
    for (auto& weak : g.requiredToFail_) {
        auto f = weak.lock();
        // Only a participant can block. A required recogniser outside the current touches rests in
        // Possible and would otherwise hold this one back without end.
        if (f && f->state_ == State::Possible && participates(*f)) return true;
    }
    return false;
}

// The counterpart of blockedByRequirement: once a required recogniser has succeeded, waiting is
// pointless and begin fails this one.
bool UIGestureArena::requirementRecognized(const UIGestureRecognizer& g) const {
    for (auto& weak : g.requiredToFail_) {
        auto f = weak.lock();
        if (f && participates(*f) && (isActive(f->state_) || f->state_ == State::Ended)) return true;
    }
    return false;
}

void UIGestureArena::transition(UIGestureRecognizer& g, UIGestureRecognizerState next) {
    // An action may release the last owner, yet g is still used after fire. Locking the weak
    // pointer gives null, not an exception, when no shared_ptr owns g.
    auto keep = g.weak_from_this().lock();
    const State current = g.state_;
    switch (next) {
        case State::Possible:
            g.state_ = State::Possible;
            g.pending_.reset();
            return;
        case State::Began:
            // Requests that do not fit the current state are ignored, here Began from anything but
            // Possible.
            if (current == State::Possible) begin(g, next);
            break;
        case State::Changed:
            if (isActive(current)) {
                g.state_ = State::Changed;
                fire(g);
            }
            break;
        case State::Ended:
            if (current == State::Possible) {
                begin(g, next);  // a discrete gesture recognises
            } else if (isActive(current)) {
                g.state_ = State::Ended;
                fire(g);
                settle();
            }
            break;
        case State::Cancelled:
            if (isActive(current)) {
                g.state_ = State::Cancelled;
                fire(g);
                settle();
            } else if (current == State::Possible) {
                // A gesture that never began fails instead, so its actions are not run.
                transition(g, State::Failed);
            }
            break;
        case State::Failed:
            if (current == State::Possible) {
                // The state changes before failed() runs, because the waiting recognisers check it
                // again and would still find themselves blocked.
                g.state_ = State::Failed;
                g.pending_.reset();
                failed(g);
                settle();
            }
            break;
    }
    // A recogniser outside every touch sequence starts over as soon as its gesture is over.
    if (isTerminal(g.state_) && !participates(g)) {
        g.state_ = State::Possible;
        g.touches_.clear();
        g.reset();
    }
}

void UIGestureArena::begin(UIGestureRecognizer& g, UIGestureRecognizerState next) {
    if (!canBegin(g) || requirementRecognized(g)) {
        g.pending_.reset();
        transition(g, State::Failed);
        return;
    }
    if (blockedByRequirement(g)) {
        // The recogniser stays Possible and remembers what it asked for. A single tap that
        // requires a double tap to fail stores Ended at the lift; when the double tap fails,
        // failed() calls begin with that Ended and the action fires.
        g.pending_ = next;
        return;
    }
    g.pending_.reset();
    // Set before the rivals are failed: each failure may let a waiting recogniser try to begin,
    // and canBegin must already see this one as the winner.
    g.state_ = next;
    for (auto& other : participants()) {
        if (other.get() == &g || simultaneous(g, *other)) continue;
        // A rival that is still Possible fails silently, while an active one is cancelled and its
        // actions run.
        if (other->state_ == State::Possible)
            transition(*other, State::Failed);
        else if (isActive(other->state_))
            transition(*other, State::Cancelled);
    }
    // The actions run before the view is told of the cancellation.
    fire(g);
    if (g.cancelsTouchesInView) cancelViewTouches(g);
    settle();
}

void UIGestureArena::failed(UIGestureRecognizer& f) {
    // Recognisers that waited for this failure try again.
    for (auto& p : participants()) {
        // Checked for each one in turn, as an earlier retry may have recognised and failed the
        // rest. With several requirements, begin stores the request again while another is still
        // undecided.
        if (!p->pending_ || p->state_ != State::Possible) continue;
        const bool waits = std::any_of(p->requiredToFail_.begin(), p->requiredToFail_.end(),
                                       [&](auto& w) { return w.lock().get() == &f; });
        if (waits) begin(*p, *p->pending_);
    }
}

void UIGestureArena::cancelViewTouches(UIGestureRecognizer& g) {
    for (auto& s : std::vector(sequences_)) {
        if (s->detached || !contains(s->recognizers, &g)) continue;
        // Marked before the delivery, so a further cancellation from inside the view's handler
        // finds nothing to do.
        s->detached = true;
        s->beganDeferred = s->endDeferred = false;
        if (s->viewBegan) deliver(*s, UITouchPhase::Cancelled);
    }
}

void UIGestureArena::fire(UIGestureRecognizer& g) {
    auto targets = g.targets_;  // an action may add or remove targets
    for (auto& action : targets)
        if (action) action(g);
}

// Catches a direct write to the enabled field, which has no effect by itself, and recognisers
// whose view was taken away during the touch.
void UIGestureArena::dropDisabled() {
    for (auto& g : participants()) {
        if (g->enabled && g->view_) continue;
        if (isActive(g->state_))
            transition(*g, State::Cancelled);
        else if (g->state_ == State::Possible)
            transition(*g, State::Failed);
    }
}

void UIGestureArena::settle() {
    if (settling_ > 0) return;  // the outer call loops until nothing changes
    ++settling_;
    for (bool changed = true; changed;) {
        changed = false;
        // A delivery can let in another event that changes sequences_, so the loop walks a copy
        // that keeps each sequence alive.
        for (auto& s : std::vector(sequences_)) {
            auto waiting = [&](bool UIGestureRecognizer::*flag) {
                return std::any_of(s->recognizers.begin(), s->recognizers.end(),
                                   [&](auto& g) { return (*g).*flag && g->state_ == State::Possible; });
            };
            if (s->beganDeferred && !waiting(&UIGestureRecognizer::delaysTouchesBegan)) {
                s->beganDeferred = false;
                changed = true;
                if (!s->detached) deliver(*s, UITouchPhase::Began);
            }
            // Tested after the beginning, so one pass can deliver both to the view even when the
            // finger has already lifted.
            if (s->endDeferred && !s->beganDeferred && !waiting(&UIGestureRecognizer::delaysTouchesEnded)) {
                s->endDeferred = false;
                changed = true;
                if (!s->detached && s->viewBegan) deliver(*s, UITouchPhase::Ended);
            }
        }
        // Sequences that are over hand their recognisers on until those are reset.
        for (auto& s : std::vector(sequences_)) {
            // A finished sequence stays until its deferred calls are settled, since its
            // recognisers decide when they are released.
            if (!s->finished() || s->beganDeferred || s->endDeferred) continue;
            std::erase(sequences_, s);
            for (auto& g : s->recognizers)
                if (!contains(lingering_, g.get())) lingering_.push_back(g);
            changed = true;
        }
        for (auto& g : std::vector(lingering_)) {
            bool inActive = false;
            for (auto& s : sequences_)
                inActive = inActive || (!s->finished() && contains(s->recognizers, g.get()));
            // A recogniser already taking part in an unfinished touch keeps its state and touches.
            if (inActive) continue;
            // Possible with touches left means it is still waiting, such as a double tap after its
            // first lift, so it remains here until it fails, recognises or joins the next touch.
            const bool idle = g->state_ == State::Possible && g->touches_.empty();
            if (!isTerminal(g->state_) && !idle) continue;
            std::erase(lingering_, g);
            if (isTerminal(g->state_)) {
                g->state_ = State::Possible;
                g->pending_.reset();
                g->touches_.clear();
                g->reset();
            }
            changed = true;
        }
    }
    --settling_;
}
