#pragma once
// The line of hot search words that rolls upwards inside the home tabs' search bars: it fetches the
// words itself and brings the next one in from below every three seconds.

#include <memory>
#include <vector>

#include "Foundation/NSTimer.hpp"
#include "Search/HotSearchModel.hpp"
#include "UIKit/UILabel.hpp"

class UpDownCarouselView;
using UpDownCarouselViewPtr = std::shared_ptr<UpDownCarouselView>;

class UpDownCarouselView : public UIView {
public:
    static constexpr double kRollInterval = 3.0;
    static constexpr double kSlideDuration = 1.0;

    // Requests the hot words (page "1", size "9"), builds the two labels and starts the timer.
    static UpDownCarouselViewPtr initWithFrame(const CGRect& frame);
    ~UpDownCarouselView() override;

    void stopCarouselTimer();

    std::vector<HotSearchModelPtr> hotSearchMuArr;  // in the order the backend sends them
    NSInteger selectIndex = 0;                      // the word waiting in the second label
    const NSTimerPtr& carouselTimer() const { return carouselTimer_; }
    const UILabelPtr& firstLab() const { return firstLab_; }
    const UILabelPtr& secondLab() const { return secondLab_; }

    explicit UpDownCarouselView(const CGRect& frame);

private:
    void requestHotWords();
    void didReceiveHotWords(const nlohmann::json& answer);
    void createLabels();
    void showFirstWords();
    void timerExecuteAction();
    const std::string& wordAt(NSInteger index) const;

    NSTimerPtr carouselTimer_;
    UILabelPtr firstLab_, secondLab_;
};
