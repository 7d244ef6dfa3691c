#pragma once
// A button that carries the index of the banner it shows.

#include <memory>

#include "UIKit/UIButton.hpp"

class CarouselBtn;
using CarouselBtnPtr = std::shared_ptr<CarouselBtn>;

class CarouselBtn : public UIButton {
public:
    using UIButton::UIButton;
    // buttonWithType: with the custom type, the only one the banners use.
    static CarouselBtnPtr buttonWithType() { return std::make_shared<CarouselBtn>(); }

    NSInteger btnIndex = 0;
};
