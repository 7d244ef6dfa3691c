#pragma once
// The couple sets screen that the home tab's "情侣套图" entry pushes: the pairs list, "一键下载" saving
// both images of a pair, the once-per-launch unlock video before the second download of a screen
// (when the server asks for it), and the static detail on a tapped image.

#include <memory>
#include <set>
#include <string>
#include <utility>

#include "Categories/CouplesGroupView.hpp"
#include "Detail/PhotoDetailViewModel.hpp"
#include "Foundation/NSNotificationCenter.hpp"
#include "UIKit/UIViewController.hpp"

class CouplesGroupViewController;
using CouplesGroupViewControllerPtr = std::shared_ptr<CouplesGroupViewController>;

class CouplesGroupViewController : public UIViewController {
public:
    static constexpr const char* kTitle = CouplesGroupView::kTitle;
    // Set when the unlock video has been asked for in this launch (cleared at every launch).
    static constexpr const char* kUnlockedKey = "CoupleGroupDownUserDefault";

    CouplesGroupViewController() = default;

    CouplesGroupViewPtr couplesGroupView;
    PhotoDetailViewModelPtr photoDetailVM;
    std::string firstImgUrl;
    std::string secondImgUrl;
    // Pair downloads started on this screen (it stays 1 while the unlock is pending).
    int couplesDownNum = 0;

    void viewDidLoad() override;
    void createCouplesGroupVC();
    void tapBackBtnAction();
    // The download gate.
    void tapSectionHeaderDownWithFirstImgUrl(const std::string& firstImgUrl, const std::string& secondImgUrl);
    // Saves firstImgUrl and secondImgUrl; when both saves have ended, the result pop-up (both saved)
    // or "下载失败".
    void executeDownTwoImg();
    void showDownVideo();
    void watchVideoNotification(const NSNotification& notification);
    void showAdmobVideoFailOrClose();
    void showFeedAdWithIsCollect(bool isCollect);
    void tapCellPaperDetailWithPage(int page, int totalPageCount, const CouplesGroupView::PaperList& listDataMuArr,
                                    NSInteger currentIndex, const std::string& imgUrl, const CGRect& seeCellFrame);

    // A pair whose saves have not both ended yet.
    bool isSavingPair(const std::string& first, const std::string& second) const {
        return savingPairs_.count({first, second}) > 0;
    }
    // The unlock video's notification being waited for, if any.
    bool isWaitingForVideo() const { return bool(videoToken_) || bool(admobFailToken_); }

private:
    void stopWatchingVideo();

    std::set<std::pair<std::string, std::string>> savingPairs_;
    NSNotificationCenter::Token videoToken_;
    NSNotificationCenter::Token admobFailToken_;
};
