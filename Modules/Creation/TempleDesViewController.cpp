/*
 * Loads the template list, shows it and turns a tap on a cell into a preview of an installed
 * package. A tap either finds the template's folder and pushes the preview at once, or goes
 * through download, unpacking and then the preview. isIngTapTemCell locks out further taps for
 * that whole chain, so each way out has to release it. Work that outlives a call holds the
 * controller weakly and stops quietly when the screen is gone.
 */
#include "Creation/TempleDesViewController.hpp"

#include "Backend/NetworkManager.hpp"
#include "Common/FileToolMgr.hpp"
#include "Common/QVAnalysisMgr.hpp"
#include "Common/QVLottieMgr.hpp"
#include "Common/ToolMgr.hpp"
#include "Common/UIColorHex.hpp"
#include "Creation/TemplePackageInstaller.hpp"
#include "Creation/TemplePlayVideoViewController.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/WeakSelf.hpp"
#include "UIKit/UINavigationController.hpp"

void TempleDesViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColorHex::colorWithHexString("161922"));
    configUIInTempleDesVC();
    requestNetworkInTemDes();
}

void TempleDesViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, animated);
    QVAnalysisMgr::logBeginViewName(kPageName);
}

void TempleDesViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    QVAnalysisMgr::logEndViewName(kPageName);
    auto weak = weakOf(this);
    // Deferred to a later turn of the main queue. The progress display is hidden even if the
    // controller has been destroyed by then; the animation view can be removed only while it still
    // exists. The tap lock is left alone here, as a running install releases it itself.
    DispatchQueue::main()->async([weak] {
        ToolMgr::hiddenLoadingUseSVProgress();
        if (auto self = weak.lock())
            QVLottieMgr::removeLottieLoadingViewWithLottieView(self->lottieLoadingView);
    });
}

void TempleDesViewController::configUIInTempleDesVC() {
    templeDesCView = std::make_shared<TempleDesCView>(view()->bounds());
    templeDesCView->vcTitle = "模板定制";
    templeDesCView->vcSubtitle = "选择一个模板转化为LivePhoto";
    templeDesCView->CVDataArr = CVDataArr;
    templeDesCView->configUIInTempleDesCV();
    view()->addSubview(templeDesCView);
    templeDesCView->backBtn->addTarget([this](UIControl&) { tapBackBtnAction(); },
                                       UIControlEventTouchUpInside);
    auto weak = weakOf(this);
    // The view is owned by this controller and stores the block, so a strong capture would make a
    // cycle that keeps both alive.
    templeDesCView->tapTempleDesCellSelectBlock = [weak](const NSIndexPath& indexPath) {
        if (auto self = weak.lock()) self->tapTempleDesCellSelectAction(indexPath);
    };
}

void TempleDesViewController::requestNetworkInTemDes() {
    auto weak = weakOf(this);
    NetworkManager::getTemDesSRCWithSuccess(
        [weak](const nlohmann::json& answer) {
            auto models = TemDesModel::modelsFromAnswer(answer);
            // An answer without models keeps the list already shown, and so does a failed request.
            if (models.empty()) return;
            DispatchQueue::main()->async([weak, models = std::move(models)] {
                auto self = weak.lock();
                if (!self) return;
                self->CVDataArr = models;
                self->backToRefreshInTem();
            });
        },
        [](const NSError&) {});
}

void TempleDesViewController::backToRefreshInTem() {
    if (!templeDesCView) return;
    // The view has its own list, but taps are looked up in the controller's. Both must change
    // together, or a row would open a different template from the one shown.
    templeDesCView->CVDataArr = CVDataArr;
    templeDesCView->createCollectionView();
}

void TempleDesViewController::pushPreview(const TemDesModelPtr& model, const std::string& folder) {
    auto preview = std::make_shared<TemplePlayVideoViewController>();
    preview->unzipVideoPath = folder;
    preview->fileName = model->videoId;
    preview->videoCoverBg = model->videoImg;
    preview->videoPreviewURL = model->videoPreviewUrl;
    if (auto navigation = navigationController()) navigation->pushViewController(preview, true);
}

// Ends an install, whether it worked or not: clears both loading displays and releases the tap
// lock.
void TempleDesViewController::endInstall() {
    ToolMgr::hiddenLoadingUseSVProgress();
    QVLottieMgr::removeLottieLoadingViewWithLottieView(lottieLoadingView);
    isIngTapTemCell = false;
}

void TempleDesViewController::tapTempleDesCellSelectAction(const NSIndexPath& indexPath) {
    if (isIngTapTemCell) return;
    const NSInteger row = indexPath.item;
    // Checked before the lock is set, so a rejected row does not block later taps. With three
    // templates, rows 0 to 2 pass and 3 is ignored.
    if (row < 0 || std::size_t(row) >= CVDataArr.size()) return;
    isIngTapTemCell = true;
    // The closures below capture this model rather than the row, so a list refreshed during the
    // download cannot switch the template being installed.
    const TemDesModelPtr model = CVDataArr[std::size_t(row)];
    // Has to match TemplePackageInstaller::templateFolderForId; otherwise installed packages would
    // not be found and would be downloaded again.
    const std::string folder = FileToolMgr::getTempleDesSavePathInDocument() + "/" + model->videoId;
    // The folder's presence alone counts as installed. That works because the installer gives a
    // package its final name only after it has been unpacked completely.
    if (FileToolMgr::judgePathFile(folder)) {
        pushPreview(model, folder);
        isIngTapTemCell = false;
        return;
    }
    auto weak = weakOf(this);
    executeDownload(model->videoSrc, [weak, model](const std::string& filePath, const NSError* error) {
        auto self = weak.lock();
        if (!self) return;
        // An empty path counts as a failure even without an error. Ending the install here lets
        // the user tap again.
        if (error || filePath.empty()) {
            self->endInstall();
            return;
        }
        DispatchQueue::main()->async([weak, model, filePath] {
            auto self = weak.lock();
            if (!self) return;
            self->unzipDownloadFileWithZipFilePath(
                filePath, model->videoId, [weak, model](bool success, const std::string& folder) {
                    DispatchQueue::main()->async([weak, model, success, folder] {
                        auto self = weak.lock();
                        if (!self) return;
                        // Runs on failure too, and before the push, so the list is ready for taps
                        // when the user comes back.
                        self->endInstall();
                        if (success) self->pushPreview(model, folder);
                    });
                });
        });
    });
}

void TempleDesViewController::executeDownload(const std::string& url, DownloadCompletion completionBlock) {
    // The returned view is stored because endInstall and viewWillDisappear need it to remove the
    // animation.
    lottieLoadingView =
        QVLottieMgr::addLottieLoadingWithLottieView(lottieLoadingView, view()->bounds(), view());
    NetworkManager::downloadSRC(url, FileToolMgr::getTempleDesSavePathInDocument(), nullptr,
                                std::move(completionBlock), NetDataMgr::DownloadKind::Video);
}

// Works synchronously: the completion runs before this returns. Despite its name, unzipFilePath is
// the template id, from which the installer derives the folder. Failure is reported as false with
// an empty folder.
void TempleDesViewController::unzipDownloadFileWithZipFilePath(const std::string& zipFilePath,
                                                               const std::string& unzipFilePath,
                                                               UnzipCompletion completionBlock) {
    const auto folder = TemplePackageInstaller::installArchive(zipFilePath, unzipFilePath);
    if (completionBlock) completionBlock(folder.has_value(), folder.value_or(""));
}

void TempleDesViewController::tapBackBtnAction() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
