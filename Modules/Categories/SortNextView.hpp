#pragma once
// An empty view of the sort list screen's family; it holds nothing.

#include <memory>

#include "UIKit/UIView.hpp"

class SortNextView;
using SortNextViewPtr = std::shared_ptr<SortNextView>;

class SortNextView : public UIView {
public:
    static SortNextViewPtr initWithFrame(const CGRect& frame);
    explicit SortNextView(const CGRect& frame);
};
