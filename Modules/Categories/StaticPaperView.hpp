#pragma once
// The static-wallpaper screen's view: the dark search bar under the status bar; a typed word goes to
// the owner through searchStrToListBlock.

#include <functional>
#include <memory>
#include <string>

#include "Search/SearchBarSuperView.hpp"

class StaticPaperView;
using StaticPaperViewPtr = std::shared_ptr<StaticPaperView>;

class StaticPaperView : public UIView {
public:
    static constexpr CGFloat kSearchBarHeight = 66;
    static constexpr CGFloat kSearchBarInset = 12;

    // initWithFrame: with the search bar built.
    static StaticPaperViewPtr initWithFrame(const CGRect& frame);
    explicit StaticPaperView(const CGRect& frame);

    // A return with a non-empty text.
    std::function<void(const std::string& text)> searchStrToListBlock;
    SearchBarSuperViewPtr searchBarV;

    void createSearchBar();
};
