#pragma once
// The album video picker of the "视频定制" entry: a tap opens the video-to-Live-Photo screen with the
// picked video.

#include <memory>
#include <string>

#include "Creation/Makers/AlbumVideoPickerViewController.hpp"

class VideoMakedViewController;
using VideoMakedViewControllerPtr = std::shared_ptr<VideoMakedViewController>;

class VideoMakedViewController : public AlbumVideoPickerViewController {
public:
    static constexpr const char* kTitle = "视频定制";
    static constexpr const char* kPageName = "相册视频页";

    VideoMakedViewController() = default;

    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // Releases the view's top player, when there is one, and pops the picker.
    void tapBackBtnAction() override;

protected:
    std::string vcTitle() const override { return kTitle; }
    PHVideoRequestOptionsDeliveryMode videoDeliveryMode() const override {
        return PHVideoRequestOptionsDeliveryModeMediumQualityFormat;
    }
    void pushMaker(const VideoModelPtr& model, const std::string& path, const AVAssetPtr& asset) override;
};
