#pragma once
// The flashing photo picker; for now a titled empty screen.

#include <memory>
#include <string>

#include "Common/TitledScreenViewController.hpp"
#include "Foundation/CGGeometry.hpp"

class FlashingPhotoViewController;
using FlashingPhotoViewControllerPtr = std::shared_ptr<FlashingPhotoViewController>;

class FlashingPhotoViewController : public TitledScreenViewController {
public:
    static constexpr const char* kTitle = "闪图";

    FlashingPhotoViewController() = default;

    std::string screenTitle() const override;
};
