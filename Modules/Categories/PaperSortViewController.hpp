#pragma once
// The category browser that the home tab's "壁纸分类" entry pushes; for now a titled empty screen.

#include <memory>
#include <string>

#include "Common/TitledScreenViewController.hpp"

class PaperSortViewController;
using PaperSortViewControllerPtr = std::shared_ptr<PaperSortViewController>;

class PaperSortViewController : public TitledScreenViewController {
public:
    static constexpr const char* kTitle = "分类";

    PaperSortViewController() = default;

    std::string screenTitle() const override;
};
