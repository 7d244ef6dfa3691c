#pragma once
// The wallpaper group screen that the home banners and the category browser push; for now an empty
// screen titled with the group's name, holding what its opener sets.

#include <memory>
#include <string>

#include "Common/TitledScreenViewController.hpp"

class PaperGroupViewController;
using PaperGroupViewControllerPtr = std::shared_ptr<PaperGroupViewController>;

class PaperGroupViewController : public TitledScreenViewController {
public:
    PaperGroupViewController() = default;

    // Set by the opener before the view loads.
    std::string groupTitleStr;
    std::string groupId;
    bool isFromHomeBanner = false;
    bool isFromHomeSort = false;
    bool isAvtar = false;

    std::string screenTitle() const override;
};
