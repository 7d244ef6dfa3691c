#pragma once
// The category browser that the home tab's "壁纸分类" entry pushes: one full-screen PaperSortView, the
// interstitial of the screen, and where a tapped category leads (the group screen for 头像 and 颜色,
// the search results for a group of 壁纸 and 动漫).

#include <memory>
#include <string>

#include "Advertising/QVBuadInterstitialAd.hpp"
#include "Categories/PaperSortView.hpp"
#include "UIKit/UIViewController.hpp"

class PaperSortViewController;
using PaperSortViewControllerPtr = std::shared_ptr<PaperSortViewController>;

class PaperSortViewController : public UIViewController {
public:
    PaperSortViewController() = default;

    PaperSortViewPtr paperSortV;
    std::shared_ptr<QVBuadInterstitialAd> interstitialAd;

    void viewDidLoad() override;
    void createUIInpaperSortVC();
    // With the screen's switch on, one interstitial for the screen.
    void requestBuadInterstitialAd();
    void tapCellSelectedIndexWithIsLivePaper(bool isLivePaper, const std::string& typeId,
                                             const std::string& sortName);
    void tapBackBtnAction();
    void tapSearchBtnAction();
};
