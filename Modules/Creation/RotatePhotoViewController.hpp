#pragma once
// The album video picker of the "格式壁纸" (three-stack) entry: a tap opens the three-stack maker with
// the picked video.

#include <map>
#include <memory>
#include <string>

#include "Creation/Makers/AlbumVideoPickerViewController.hpp"

class RotatePhotoViewController;
using RotatePhotoViewControllerPtr = std::shared_ptr<RotatePhotoViewController>;

class RotatePhotoViewController : public AlbumVideoPickerViewController {
public:
    static constexpr const char* kTitle = "格式壁纸";

    RotatePhotoViewController() = default;

    void configUIInRotateVC() { configUIInVideoMakedVC(); }
    void getLocalVideoInRotate() { getLocalVideo(); }
    void delayGetLocalVideoInRotate() { delayGetLocalVideo(); }
    void getAuthorizedGetLocalVideoInRotate() { getAuthorizedGetLocalVideo(); }
    // A keyed store of library assets, empty; nothing fills it.
    std::map<std::string, PHAssetPtr>& assetMuDic() { return assetMuDic_; }

protected:
    bool reportsAnsweredDuration() const override { return true; }
    std::string vcTitle() const override { return kTitle; }
    PHVideoRequestOptionsDeliveryMode videoDeliveryMode() const override {
        return PHVideoRequestOptionsDeliveryModeAutomatic;
    }
    void pushMaker(const VideoModelPtr& model, const std::string& path, const AVAssetPtr& asset) override;

private:
    std::map<std::string, PHAssetPtr> assetMuDic_;
};
