/*
 * Rolls a list of words upwards through two labels, one resting in view and one waiting below the
 * clipped edge. The factory requests the words, builds the labels and starts a repeating timer;
 * ticks do nothing until words have arrived. Each tick slides both labels up, and the completion
 * then puts them back in their places with their texts moved on by one word. The word list and
 * selectIndex tie the answer, the ticks and the completions together.
 */
#include "Common/UpDownCarouselView.hpp"

#include "Backend/NetworkManager.hpp"
#include "Common/SafetyDic.hpp"
#include "Common/UILabelCustomLabInit.hpp"
#include "Foundation/WeakSelf.hpp"

UpDownCarouselView::UpDownCarouselView(const CGRect& frame) : UIView(frame) {}

UpDownCarouselView::~UpDownCarouselView() {
    if (carouselTimer_) carouselTimer_->invalidate();
}

UpDownCarouselViewPtr UpDownCarouselView::initWithFrame(const CGRect& frame) {
    auto view = std::make_shared<UpDownCarouselView>(frame);
    view->setClipsToBounds(true);
    // Started here and not in the constructor, because the callbacks need a weak pointer to the
    // view, which exists only once a shared_ptr owns it. The answer writes to the labels, so it
    // must not be handled before createLabels has run.
    view->requestHotWords();
    view->createLabels();
    // Held weakly: the run loop keeps the timer, and the timer must not keep the view.
    std::weak_ptr<UpDownCarouselView> weak = view;
    view->carouselTimer_ = NSTimer::scheduledTimer(kRollInterval, /*repeats=*/true, [weak](NSTimer& timer) {
        if (auto self = weak.lock())
            self->timerExecuteAction();
        else
            timer.invalidate();
    });
    return view;
}

void UpDownCarouselView::stopCarouselTimer() {
    if (carouselTimer_) carouselTimer_->invalidate();
    carouselTimer_.reset();
}

void UpDownCarouselView::requestHotWords() {
    auto weak = weakOf(this);
    // A failed request leaves the line blank; no further request is made.
    NetworkManager::getHotSearchWithPage(
        "1", "9",
        [weak](const nlohmann::json& answer) {
            if (auto self = weak.lock()) self->didReceiveHotWords(answer);
        },
        [](const NSError&) {});
}

void UpDownCarouselView::didReceiveHotWords(const nlohmann::json& answer) {
    // The answer's code is not looked at: any "data" dictionary with a "list" is taken.
    const nlohmann::json* data = qvSafetyObjectForKey(answer, "data");
    if (!data || !data->is_object() || data->empty()) return;
    const nlohmann::json* list = qvSafetyObjectForKey(*data, "list");
    if (!list || !list->is_array()) return;
    for (const auto& entry : *list) hotSearchMuArr.push_back(HotSearchModel::initWithModel(entry));
    showFirstWords();
}

void UpDownCarouselView::createLabels() {
    const CGRect b = bounds();
    auto make = [&] {
        return UILabelCustomLabInit::InitLabWithBGColor(
            "", UIColor::colorWithRed(129 / 255.0, 129 / 255.0, 143 / 255.0, 1), "", 15, " ",
            NSTextAlignment::Left);
    };
    firstLab_ = make();
    firstLab_->setFrame(b);
    addSubview(firstLab_);
    secondLab_ = make();
    // Starts one full height down, where setClipsToBounds in the factory keeps it out of sight.
    secondLab_->setFrame(CGRectMake(0, b.size.height, b.size.width, b.size.height));
    addSubview(secondLab_);
}

// Wraps the index round the list, so with three words index 3 gives the first. The list must not
// be empty, since the remainder by a zero count is undefined; both callers check that first.
const std::string& UpDownCarouselView::wordAt(NSInteger index) const {
    const auto count = static_cast<NSInteger>(hotSearchMuArr.size());
    return hotSearchMuArr[static_cast<std::size_t>(index % count)]->hotSearchName;
}

void UpDownCarouselView::showFirstWords() {
    if (hotSearchMuArr.empty()) return;
    firstLab_->setText(wordAt(0));
    // With a single word, that word is the next one to slide in.
    secondLab_->setText(wordAt(1));
    // The remainder matters for a single word, where 1 % 1 gives 0 instead of an index past the
    // end.
    selectIndex = 1 % static_cast<NSInteger>(hotSearchMuArr.size());
}

void UpDownCarouselView::timerExecuteAction() {
    if (hotSearchMuArr.empty()) return;
    const CGSize size = bounds().size;
    const CGRect resting = CGRectMake(0, 0, size.width, size.height);
    const CGRect below = CGRectMake(0, size.height, size.width, size.height);
    auto first = firstLab_, second = secondLab_;
    // The slide takes 1 second of the 3 between ticks. Keep it shorter than the interval, or a new
    // slide would begin before the completion has put the labels back.
    UIView::animateWithDuration(
        kSlideDuration,
        [=] {
            first->setFrame(CGRectMake(0, -size.height, size.width, size.height));
            second->setFrame(resting);
        },
        [weak = std::weak_ptr<UpDownCarouselView>(sharedOf(this)), resting, below](bool) {
            auto self = weak.lock();
            if (!self || self->hotSearchMuArr.empty()) return;
            const auto count = static_cast<NSInteger>(self->hotSearchMuArr.size());
            const NSInteger visible = self->selectIndex % count;
            // The first label takes over the word that has just slid in and jumps back to the
            // resting place while the second returns below. Without animation the exchange cannot
            // be seen.
            UIView::performWithoutAnimation([&] {
                self->firstLab_->setText(self->wordAt(visible));
                self->firstLab_->setFrame(resting);
                self->secondLab_->setFrame(below);
            });
            // With three words and selectIndex 1, the second word is now visible, selectIndex
            // becomes 2 and the third word waits below; the next roll takes it back to 0.
            self->selectIndex = (visible + 1) % count;
            self->secondLab_->setText(self->wordAt(self->selectIndex));
        });
}
