#pragma once
// The static-wallpaper or avatar category screen that the home tab's image buttons push; for now a titled
// empty screen holding the mode its opener sets.

#include <memory>
#include <string>

#include "Common/TitledScreenViewController.hpp"

class FineAvatarViewController;
using FineAvatarViewControllerPtr = std::shared_ptr<FineAvatarViewController>;

class FineAvatarViewController : public TitledScreenViewController {
public:
    static constexpr const char* kTitle = "精美头像";
    static constexpr const char* kStaticTitle = "静态壁纸";

    FineAvatarViewController() = default;

    // Set by the opener before the view loads: static wallpapers (YES) or avatars (NO), and whether the
    // home page's avatar button opened it.
    bool isStaticSort = false;
    bool isFindComing = false;

    std::string screenTitle() const override;
};
