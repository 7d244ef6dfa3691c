/*
 * Lists the camera roll's videos that are short enough, newest first, and opens a maker for the
 * one tapped. Loading runs from permission through the album search to getDataToRefreshWithDatArr,
 * which keeps the list here and passes a copy to the view. A tap uses the cell's index in that
 * list, requests the file behind the library video and hands path and asset to pushMaker. Library
 * answers may arrive on other queues, so view work and the push are sent to the main queue.
 */
#include "Creation/Makers/AlbumVideoPickerViewController.hpp"

#include <cmath>
#include <cstdio>

#include "Common/ToolMgr.hpp"
#include "Common/UIColorHex.hpp"
#include "Creation/Makers/AlbumPhotos.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Media/ImgMgr.hpp"
#include "Photos/PHAsset.hpp"
#include "Photos/PHImageManager.hpp"
#include "UIKit/UINavigationController.hpp"

void AlbumVideoPickerViewController::viewDidLoad() {
    view()->setBackgroundColor(UIColorHex::colorWithHexString("161922"));
    configUIInVideoMakedVC();
    getLocalVideo();
}

void AlbumVideoPickerViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    // The loading indicator is not tied to this screen, so it would otherwise stay up after
    // leaving.
    DispatchQueue::main()->async([] { ToolMgr::hiddenLoadingUseSVProgress(); });
}

void AlbumVideoPickerViewController::configUIInVideoMakedVC() {
    videoMakeCV = std::make_shared<VideoMakeCustomView>(view()->bounds());
    view()->addSubview(videoMakeCV);
    // The titles are set before configUIInVideoMake builds the view's content, and the back button
    // is wired only after it.
    videoMakeCV->vcTitle = vcTitle();
    videoMakeCV->vcSubtitle = kSubtitle;
    videoMakeCV->configUIInVideoMake();
    videoMakeCV->backBtn->addTarget(
        videoMakeCV.get(), [this](UIControl&) { tapBackBtnAction(); }, UIControlEventTouchUpInside);
    // The view is owned by this controller and holds the block, so a strong capture would keep
    // both alive.
    auto weak = weakOf(this);
    videoMakeCV->tapVideoMakeCellSelectBlock = [weak](const NSIndexPath& indexPath) {
        if (auto self = weak.lock()) self->tapVideoMakeCellSelectAction(indexPath);
    };
}

void AlbumVideoPickerViewController::getLocalVideo() {
    auto weak = weakOf(this);
    AlbumPhotos::askPermission([weak] {
        if (auto self = weak.lock()) self->delayGetLocalVideo();
    });
}

void AlbumVideoPickerViewController::delayGetLocalVideo() {
    getAuthorizedGetLocalVideo();
}

bool AlbumVideoPickerViewController::isCameraRollAlbum(const PHAssetCollection& collection) {
    return collection.assetCollectionSubtype() == PHAssetCollectionSubtypeSmartAlbumUserLibrary;
}

// Gives minutes and two-digit seconds, with fractions cut off: 75.9 becomes 75 and then "1:15",
// and 5 becomes "0:05". There is no hour part, so 3600 reads "60:00".
std::string AlbumVideoPickerViewController::durationText(double seconds) {
    const long whole = long(std::trunc(seconds));
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%.2ld", whole / 60, whole % 60);
    return text;
}

// Compares whole seconds, so a video running a fraction past kMaximumSeconds is still listed.
bool AlbumVideoPickerViewController::isListed(double seconds) {
    return long(std::trunc(seconds)) <= kMaximumSeconds;
}

void AlbumVideoPickerViewController::getAuthorizedGetLocalVideo() {
    auto options = PHFetchOptions::withMediaType(PHAssetMediaTypeVideo);
    options.sortDescriptors.push_back(NSSortDescriptor::sortDescriptorWithKey("creationDate", false));
    const auto collections = PHAssetCollection::fetchAssetCollectionsWithType(
        PHAssetCollectionTypeSmartAlbum, PHAssetCollectionSubtypeAlbumRegular, std::nullopt);
    for (const auto& collection : collections) {
        // The fetch does not ask for the user library subtype, so the camera roll has to be picked
        // out of the smart albums here.
        if (!collection || collection->estimatedAssetCount() == 0 || !isCameraRollAlbum(*collection))
            continue;
        const auto assets = PHAsset::fetchAssetsInAssetCollection(collection, options);
        // The notice is for a roll with no video at all. When videos exist but all are too long,
        // the list comes out empty and getDataToRefreshWithDatArr returns without changing
        // anything.
        if (assets.count() == 0) {
            ToolMgr::showAlertViewWithoutVCTitle(AlbumPhotos::kNoticeTitle, kNoVideoMessage,
                                                 AlbumPhotos::kOkTitle, "");
            DispatchQueue::main()->async([] { ToolMgr::hiddenLoadingUseSVProgress(); });
            return;
        }
        std::vector<VideoModelPtr> list;
        for (const auto& asset : assets) {
            if (!isListed(asset->duration())) continue;
            // The path stays empty and only the asset is stored. The file is requested when a cell
            // is tapped, which spares a request for each listed video.
            list.push_back(VideoModel::initWithVideoModelWithVideoPath("", durationText(asset->duration()),
                                                                       nullptr, asset, nullptr));
        }
        getDataToRefreshWithDatArr(list);
    }
}

void AlbumVideoPickerViewController::getDataToRefreshWithDatArr(const std::vector<VideoModelPtr>& list) {
    if (list.empty()) return;
    // Taps are resolved against this copy, so it must hold the same videos in the same order as
    // the view's list.
    dataArr = list;
    auto weak = weakOf(this);
    DispatchQueue::main()->async([weak, list] {
        auto self = weak.lock();
        if (!self) return;
        // Set before the refresh, which draws the cells from it.
        self->videoMakeCV->dataArr = list;
        self->videoMakeCV->createCollectionViewAndRefreshInVideoMake();
        ToolMgr::hiddenLoadingUseSVProgress();
    });
}

void AlbumVideoPickerViewController::getVideoPathFromPHAsset(const PHAssetPtr& asset,
                                                             VideoPathBlock complete) {
    // Read before the request, so the answer can be handled without reaching back to the
    // controller from the image manager's queue.
    const bool withDuration = reportsAnsweredDuration();
    AlbumPhotos::requestVideoPath(
        asset, videoDeliveryMode(),
        [withDuration, complete = std::move(complete)](const std::string& path, const AVAssetPtr& video) {
            std::string text;
            bool flag = false;
            // Text and flag are filled in only when the duration is wanted and a video came back,
            // otherwise they stay "" and false. The flag is true for a video too long to be
            // listed.
            if (withDuration && video) {
                const double seconds = CMTimeGetSeconds(video->duration());
                text = durationText(seconds);
                flag = !isListed(seconds);
            }
            if (complete) complete(path, text, flag, video);
        });
}

void AlbumVideoPickerViewController::getVideoImageFromPHAsset(
    const PHAssetPtr& asset, std::function<void(const UIImagePtr&)> complete) {
    ImgMgr::getVideoImageFromPHAsset(asset, std::move(complete), CGSizeMake(300, 300), true);
}

void AlbumVideoPickerViewController::tapVideoMakeCellSelectAction(const NSIndexPath& indexPath) {
    if (indexPath.item < 0 || std::size_t(indexPath.item) >= dataArr.size()) return;
    // Holding the model itself keeps the tapped video fixed, even if dataArr is replaced before
    // the file arrives.
    const VideoModelPtr model = dataArr[std::size_t(indexPath.item)];
    auto weak = weakOf(this);
    getVideoPathFromPHAsset(model->videoPhasset, [weak, model](const std::string& path, const std::string&,
                                                               bool, const AVAssetPtr& asset) {
        // A maker needs both the asset and its path, so a request that lacks either one ends the
        // tap without a message.
        if (!asset || path.empty()) return;
        // The answer comes on the image manager's queue, and pushing a screen must happen on the
        // main one.
        DispatchQueue::main()->async([weak, model, path, asset] {
            if (auto self = weak.lock()) self->pushMaker(model, path, asset);
        });
    });
}

void AlbumVideoPickerViewController::tapBackBtnAction() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
