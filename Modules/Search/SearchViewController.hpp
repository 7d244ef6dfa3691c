#pragma once
// The search page that the home and static tabs' search buttons push; for now a titled empty screen.

#include <memory>
#include <string>

#include "Common/TitledScreenViewController.hpp"

class SearchViewController;
using SearchViewControllerPtr = std::shared_ptr<SearchViewController>;

class SearchViewController : public TitledScreenViewController {
public:
    static constexpr const char* kTitle = "搜索";

    SearchViewController() = default;

    std::string screenTitle() const override;
};
