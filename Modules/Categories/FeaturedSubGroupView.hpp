#pragma once
// A featured list's page: the wallpaper result grid as it is.

#include <memory>

#include "MineShare/SearchResultCustomView.hpp"

class FeaturedSubGroupView;
using FeaturedSubGroupViewPtr = std::shared_ptr<FeaturedSubGroupView>;

class FeaturedSubGroupView : public SearchResultCustomView {
public:
    static FeaturedSubGroupViewPtr initWithFrame(const CGRect& frame);
    using SearchResultCustomView::SearchResultCustomView;
};
