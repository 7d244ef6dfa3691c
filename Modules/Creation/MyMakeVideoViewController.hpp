#pragma once
// My makes; for now a titled empty screen.

#include <memory>
#include <string>

#include "Common/TitledScreenViewController.hpp"
#include "Foundation/CGGeometry.hpp"

class MyMakeVideoViewController;
using MyMakeVideoViewControllerPtr = std::shared_ptr<MyMakeVideoViewController>;

class MyMakeVideoViewController : public TitledScreenViewController {
public:
    static constexpr const char* kTitle = "我的制作";

    MyMakeVideoViewController() = default;

    std::string screenTitle() const override;
};
