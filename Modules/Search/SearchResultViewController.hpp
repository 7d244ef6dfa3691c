#pragma once
// The search results of a word; for now an empty screen titled with the word, holding what its opener
// sets.

#include <memory>
#include <string>

#include "Common/TitledScreenViewController.hpp"

class SearchResultViewController;
using SearchResultViewControllerPtr = std::shared_ptr<SearchResultViewController>;

class SearchResultViewController : public TitledScreenViewController {
public:
    SearchResultViewController() = default;

    // Set by the opener before the push: the word, whether it came from the hot-word list, and whether
    // the category browser opened the screen.
    std::string searchStr;
    bool isHotSearchWord = false;
    bool isFromSort = false;

    std::string screenTitle() const override;
};
