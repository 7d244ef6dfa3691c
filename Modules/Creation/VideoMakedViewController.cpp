/*
 * Turns the shared album video picker into the entry for Live Photos: it reports page views,
 * clears the grid view's player before going back, and passes a picked video to the next screen.
 */
#include "Creation/VideoMakedViewController.hpp"

#include "Common/QVAnalysisMgr.hpp"
#include "Creation/VideoToLivePhotoViewController.hpp"
#include "UIKit/UINavigationController.hpp"

void VideoMakedViewController::viewWillAppear(bool animated) {
    AlbumVideoPickerViewController::viewWillAppear(animated);
    QVAnalysisMgr::logBeginViewName(kPageName);
}

void VideoMakedViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    QVAnalysisMgr::logEndViewName(kPageName);
    AlbumVideoPickerViewController::viewWillDisappear(animated);
}

void VideoMakedViewController::tapBackBtnAction() {
    // The player is cleared while the picker's view is still in place, before the base class
    // handles the way back.
    if (videoMakeCV) videoMakeCV->clearVideoPlayerInVideoMake();
    AlbumVideoPickerViewController::tapBackBtnAction();
}

void VideoMakedViewController::pushMaker(const VideoModelPtr& model, const std::string& path,
                                         const AVAssetPtr& asset) {
    auto maker = std::make_shared<VideoToLivePhotoViewController>();
    // A missing model costs just the thumbnail; path and asset still reach the maker.
    maker->videoThumImg = model ? model->videoPreviewImg : nullptr;
    maker->videoFilePath = path;
    maker->asset = asset;
    if (auto navigation = navigationController()) navigation->pushViewController(maker, true);
}
