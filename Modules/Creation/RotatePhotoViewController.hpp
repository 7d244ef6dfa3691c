#pragma once
// The three-stack video maker; for now a titled empty screen.

#include <memory>
#include <string>

#include "Common/TitledScreenViewController.hpp"
#include "Foundation/CGGeometry.hpp"

class RotatePhotoViewController;
using RotatePhotoViewControllerPtr = std::shared_ptr<RotatePhotoViewController>;

class RotatePhotoViewController : public TitledScreenViewController {
public:
    static constexpr const char* kTitle = "三联视频";

    RotatePhotoViewController() = default;

    std::string screenTitle() const override;
};
