#pragma once
// The ad the stand-ins show in place of a network's creative: a full-screen page or a card, clearly
// marked "广告 AD", naming the network and the slot, with a close button.

#include <functional>
#include <memory>
#include <string>

#include "UIKit/UIButton.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIView.hpp"
#include "UIKit/UIViewController.hpp"

class AdPlaceholderView;
using AdPlaceholderViewPtr = std::shared_ptr<AdPlaceholderView>;

class AdPlaceholderView : public UIView {
public:
    static constexpr const char* kAccessibilityId = "ad_placeholder";
    static constexpr const char* kCloseButtonId = "ad_close";

    // fullScreen: a dark page with a large badge; otherwise a light card. The close button is hidden
    // when onClose is empty.
    static AdPlaceholderViewPtr make(const CGRect& frame, const std::string& network, const std::string& slot,
                                     bool fullScreen, std::function<void()> onClose = nullptr);

    const std::string& network() const { return network_; }
    const std::string& slot() const { return slot_; }
    const UIButtonPtr& closeButton() const { return closeButton_; }
    void setOnClose(std::function<void()> onClose);

    explicit AdPlaceholderView(const CGRect& frame) : UIView(frame) {}
    // Lays the marks out for the current size: a page or a card tall enough stacks them in the middle;
    // a card as low as a banner puts the badge, the network and slot, and the close button in one row.
    // Every text fits: a slot too long for the width is set smaller.
    void layoutSubviews() override;

private:
    std::string network_;
    std::string slot_;
    bool fullScreen_ = false;
    UILabelPtr badge_, title_, networkLabel_, slotLabel_;
    UIButtonPtr closeButton_;
    std::function<void()> onClose_;
};

// The full-screen controller a presented ad (rewarded, interstitial, full-screen video, app-open) shows.
class AdPlaceholderViewController : public UIViewController {
public:
    AdPlaceholderViewController(std::string network, std::string slot)
        : network_(std::move(network)), slot_(std::move(slot)) {}
    void loadView() override;
    const AdPlaceholderViewPtr& placeholder() {
        view();
        return placeholder_;
    }
    std::function<void()> onClose;

private:
    std::string network_;
    std::string slot_;
    AdPlaceholderViewPtr placeholder_;
};
