#pragma once
// How the stand-ins answer a load, as the networks do: after the scenario's delay the load fails (no
// fill, load error) or succeeds, and on a later turn the ad's render fails or succeeds. Every stage
// runs on the main queue and only while its owner lives.

#include <functional>
#include <memory>
#include <string>

#include "Foundation/NSError.hpp"
#include "SDKs/Ads/AdPlaceholderView.hpp"
#include "SDKs/Ads/AdPlayback.hpp"
#include "SDKs/Ads/AdScenario.hpp"

template <class Owner>
struct AdLoadSteps {
    std::function<void(Owner&, AdOutcomeKind kind)> loadFailed{};
    // Returns whether the render stage follows.
    std::function<bool(Owner&)> loaded{};
    // Empty: the render cannot fail any more at that stage (the owner reported it with the load).
    std::function<void(Owner&)> renderFailed{};
    std::function<void(Owner&)> rendered{};
};

namespace adload_detail {

// kindNow: the outcome's kind when a stage is due. A silent outcome answers nothing at all.
template <class Owner>
void run(const std::shared_ptr<Owner>& owner, const AdOutcome& outcome,
         std::function<AdOutcomeKind(Owner&)> kindNow, AdLoadSteps<Owner> steps) {
    if (outcome.kind == AdOutcomeKind::Silent) return;
    auto shared = std::make_shared<const AdLoadSteps<Owner>>(std::move(steps));
    std::weak_ptr<Owner> weak = owner;
    adAfter(outcome.delay, [weak, kindNow, shared] {
        auto self = weak.lock();
        if (!self) return;
        const auto kind = kindNow(*self);
        if (kind == AdOutcomeKind::NoFill || kind == AdOutcomeKind::LoadError) {
            if (shared->loadFailed) shared->loadFailed(*self, kind);
            return;
        }
        if (!shared->loaded || !shared->loaded(*self)) return;
        adAfter(0, [weak, kindNow, shared] {
            auto self = weak.lock();
            if (!self) return;
            if (shared->renderFailed && kindNow(*self) == AdOutcomeKind::RenderError)
                shared->renderFailed(*self);
            else if (shared->rendered)
                shared->rendered(*self);
        });
    });
}

}  // namespace adload_detail

// The outcome stays the one given for the whole load.
template <class Owner>
void adLoad(const std::shared_ptr<Owner>& owner, const AdOutcome& outcome, AdLoadSteps<Owner> steps) {
    adload_detail::run<Owner>(
        owner, outcome, [kind = outcome.kind](Owner&) { return kind; }, std::move(steps));
}

// The outcome is the owner's member, read when each stage is due: a later load's outcome replaces it.
template <class Owner>
void adLoad(const std::shared_ptr<Owner>& owner, AdOutcome Owner::*outcome, AdLoadSteps<Owner> steps) {
    adload_detail::run<Owner>(
        owner, (*owner).*outcome, [outcome](Owner& o) { return (o.*outcome).kind; }, std::move(steps));
}

// One card of a native load: it renders a little after the card before it, so the cards of a load
// report in order; a scenario's render error hits the third card. rendered gets the placeholder
// card to put in, whose close button calls closed.
template <class Card>
void adRenderCard(const std::shared_ptr<Card>& card, long index, AdOutcomeKind kind,
                  const std::string& network, const std::string& slot,
                  std::function<void(Card&)> renderFailed,
                  std::function<void(Card&, const AdPlaceholderViewPtr&)> rendered,
                  std::function<void(Card&)> closed) {
    std::weak_ptr<Card> weak = card;
    adAfter(0.05 * double(index + 1), [weak, index, kind, label = slot + " #" + std::to_string(index + 1),
                                       network, renderFailed = std::move(renderFailed),
                                       rendered = std::move(rendered), closed = std::move(closed)] {
        auto self = weak.lock();
        if (!self) return;
        if (kind == AdOutcomeKind::RenderError && index == 2) {
            renderFailed(*self);
            return;
        }
        auto placeholder = AdPlaceholderView::make(self->bounds(), network, label, false);
        placeholder->setOnClose([weak, closed] {
            if (auto v = weak.lock()) closed(*v);
        });
        rendered(*self, placeholder);
    });
}

// The error of a failed load: no fill keeps its own code, and its own text when one is given.
NSError adLoadError(AdOutcomeKind kind, const std::string& text, const std::string& noFillText = {});
NSError adRenderError();
