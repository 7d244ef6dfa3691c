#pragma once
// The photo-frame maker; for now a titled empty screen.

#include <memory>
#include <string>

#include "Common/TitledScreenViewController.hpp"
#include "Foundation/CGGeometry.hpp"

class DynamicPhotoViewController;
using DynamicPhotoViewControllerPtr = std::shared_ptr<DynamicPhotoViewController>;

class DynamicPhotoViewController : public TitledScreenViewController {
public:
    static constexpr const char* kTitle = "动态相框";

    DynamicPhotoViewController() = default;

    std::string screenTitle() const override;
};
