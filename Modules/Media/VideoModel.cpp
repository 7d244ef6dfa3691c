/*
 * Builds the record of one album video from values the caller has already gathered, taking each
 * argument by value and moving it into its field, so nothing is loaded or checked on the way.
 */
#include "Media/VideoModel.hpp"

std::shared_ptr<VideoModel> VideoModel::initWithVideoModelWithVideoPath(std::string videoPath,
                                                                        std::string videoDuration,
                                                                        UIImagePtr videoPreviewImg,
                                                                        PHAssetPtr videoPhasset,
                                                                        AVAssetPtr videoAvasset) {
    // thumbnailRequest has no parameter and keeps its default of 0.
    auto model = std::make_shared<VideoModel>();
    model->videoPath = std::move(videoPath);
    model->videoDuration = std::move(videoDuration);
    model->videoPreviewImg = std::move(videoPreviewImg);
    model->videoPhasset = std::move(videoPhasset);
    model->videoAvasset = std::move(videoAvasset);
    return model;
}
