#pragma once
// One album video in the creation studio's video pickers.

#include <cstdint>
#include <memory>
#include <string>

#include "AVFoundation/AVAsset.hpp"
#include "Graphics/UIImage.hpp"
#include "Photos/PHAsset.hpp"

class VideoModel {
public:
    static std::shared_ptr<VideoModel> initWithVideoModelWithVideoPath(std::string videoPath,
                                                                       std::string videoDuration,
                                                                       UIImagePtr videoPreviewImg,
                                                                       PHAssetPtr videoPhasset,
                                                                       AVAssetPtr videoAvasset);

    std::string videoPath;
    // Whole minutes, a colon, the seconds as two digits.
    std::string videoDuration;
    // Filled in later by the picker's cell.
    UIImagePtr videoPreviewImg;
    // The identity of the picker grid's latest thumbnail request for this video; 0 before any.
    std::uint64_t thumbnailRequest = 0;
    PHAssetPtr videoPhasset;
    AVAssetPtr videoAvasset;
};
using VideoModelPtr = std::shared_ptr<VideoModel>;
