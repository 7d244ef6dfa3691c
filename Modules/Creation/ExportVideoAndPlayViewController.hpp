#pragma once
// The template export screen: has the compositor lay the package's movies over the user's photo, plays
// the result, builds its Live Photo in the background, saves it on request and keeps the movie in
// Documents/"MyMake". In already-made mode (from my makes) it plays and saves a kept movie without
// composing or keeping anything.

#include <memory>
#include <optional>
#include <string>

#include "Creation/ExportVideoAndPlayView.hpp"
#include "Foundation/NSNotificationCenter.hpp"
#include "Media/QorvAssetAlphaJoinBgImgExportVideo.hpp"
#include "UIKit/UIViewController.hpp"

class ExportVideoAndPlayViewController;
using ExportVideoAndPlayViewControllerPtr = std::shared_ptr<ExportVideoAndPlayViewController>;

class ExportVideoAndPlayViewController : public UIViewController {
public:
    static constexpr const char* kPageName = "模板制作导出界面页";
    static constexpr const char* kSavedText = "已保存到相册";
    static constexpr const char* kFailedToast = "导出失败";
    static constexpr const char* kKeptName = "dodoradaduExport";

    ExportVideoAndPlayViewController() = default;
    // A screen released before its composition has finished cancels it.
    ~ExportVideoAndPlayViewController() override;

    UIImagePtr bgImg;
    std::string mvColorPath;
    std::string mvMaskPath;
    std::string mvJsonPath;
    std::string exportPlayPath;
    bool isAleradyMaked = false;

    QorvAssetAlphaJoinBgImgExportVideoPtr exportVideoMgr;
    ExportVideoAndPlayViewPtr mainView;
    UIViewPtr lottieLoadingView;
    bool isProcessingLivePhoto = false;
    bool isGenerateLivePhoto = false;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void createUIInExportVideoAndPlayVC();
    void loadVideoData();
    // The compositor's finish (success read from its "isSuccess"), or the kept movie at once.
    void getQorvAnimationHandleFinish(bool success);
    void generateLivePhoto(const std::string& videoPath, bool isNeedLoading);
    void exportSaveLivePhoto();
    void tapSaveBtnAction();
    void tapBackBtnAction();

    // The placement of "mvJson.json": the point (x × 0.695, y) and the size (width, height); zeros for
    // what is missing, not a number or not finite.
    struct Placement {
        CGPoint point{};
        CGSize size{};
    };
    static Placement placementFromJSONFile(const std::string& path);
    // Copies the movie into the folder under "dodoradaduExport.mp4", or "dodoradaduExport-2.mp4",
    // "-3"… when taken; through a temporary file, so no half file is ever listed. The new path, or
    // nullopt when the copy failed.
    static std::optional<std::string> keepMovieInFolder(const std::string& moviePath,
                                                        const std::string& folder);

private:
    bool composing_ = false;
    // A save tap arrived while the automatic build was running: that build saves when it succeeds.
    bool saveWhenBuilt_ = false;
    // The pair is being built again because a save found another maker's pair in its place.
    bool rebuildingForSave_ = false;
    // The content identifier of the pair this screen built last.
    std::string livePhotoIdentifier_;
    NSNotificationCenter::Token finishToken_;
};
