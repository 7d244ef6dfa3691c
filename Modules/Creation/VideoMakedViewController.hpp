#pragma once
// The album video picker; for now a titled empty screen.

#include <memory>
#include <string>

#include "Common/TitledScreenViewController.hpp"
#include "Foundation/CGGeometry.hpp"

class VideoMakedViewController;
using VideoMakedViewControllerPtr = std::shared_ptr<VideoMakedViewController>;

class VideoMakedViewController : public TitledScreenViewController {
public:
    static constexpr const char* kTitle = "相册视频";

    VideoMakedViewController() = default;

    std::string screenTitle() const override;
};
