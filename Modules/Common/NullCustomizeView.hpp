#pragma once
// The network-lost placeholder a list or tab view puts over itself: a picture, two lines and a
// refresh button that checks the network, requests the server configuration when this launch has
// none, and then lets its host rebuild.

#include <functional>
#include <memory>

#include "UIKit/UIButton.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIView.hpp"

class NullCustomizeView;
using NullCustomizeViewPtr = std::shared_ptr<NullCustomizeView>;

class NullCustomizeView : public UIView {
public:
    // How long the refresh button stays disabled after a refresh.
    static constexpr double kRefreshPause = 2.0;

    static NullCustomizeViewPtr initWithFrame(const CGRect& frame);
    explicit NullCustomizeView(const CGRect& frame);

    // The host's refresh action: called with true when the host may rebuild.
    std::function<void(bool)> tapRefreshBtnBlock;
    void setTapRefreshBtnBlock(std::function<void(bool)> block) { tapRefreshBtnBlock = std::move(block); }

    void tapRefreshBtnAction(UIButton& button);

    // The start-up configuration request (it fills the configuration and stores
    // "adConfigIsRequestUserDefault"), installed by the application delegate at launch. Without one a
    // refresh that needs the configuration counts as failed.
    static std::function<void(std::function<void(bool success)> completion)> configurationRequest;

    UIViewPtr bgView;
    UIImageViewPtr topIV;
    UILabelPtr lab1;
    UILabelPtr lab2;
    UIButtonPtr refreshBtn;

    void layoutSubviews() override;

private:
    void createUIInNullView();
    void enableRefreshLater();
};
