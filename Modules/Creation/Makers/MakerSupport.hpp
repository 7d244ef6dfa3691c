#pragma once
// What the makers of the creation studio share: the tall-screen rule, their back button and their
// gradient main button, and the record of the Live Photo pair a maker built, so that a save adds only
// that maker's own pair (the Caches pair files are shared by every build of the application).

#include <memory>
#include <string>

#include "Foundation/CGGeometry.hpp"
#include "Photos/PHLivePhoto.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UILabel.hpp"

class UIView;

class MakerSupport {
public:
    // The makers' back button: image "backBtnBg", 10 pt larger than the image each way, 12 pt from
    // the left, its vertical centre at centreY.
    static UIButtonPtr backButton(CGFloat centreY);
    // The centre height of the back button on the full-screen makers: 66 pt on tall screens, else 42.
    static CGFloat backButtonCentreY();
    // The makers' main button: white system-font title at 18 pt over a diagonal gradient from "ff976e"
    // to "ff4a49", 300 pt wide and screen width × 45 / 375 tall, corner radius 20, clipped, centred
    // horizontally in hostWidth with its bottom 52 pt (tall screens) or 18 pt above hostHeight.
    static UIButtonPtr mainButton(const std::string& title, CGFloat hostWidth, CGFloat hostHeight);
    static CGFloat mainButtonHeight();

    // The album pickers' parts. The top bar: clear, full width, 50 pt tall, its top 44 pt (tall
    // screens) or 20 pt down, with the back button 12 pt from its left and the small title (hidden).
    static UIViewPtr pickerTopBar(CGFloat width, const std::string& title, UIButtonPtr* backBtn,
                                  UILabelPtr* titleLab);
    // The grid header's large title (33 pt) and the line under it (18 pt, white at alpha 0.7).
    static void fillPickerHeader(const UIViewPtr& container, const std::string& title,
                                 const std::string& subtitle);
    // Shows the small title past threshold, hides it before; exactly at it nothing changes.
    static void applyPickerTitleRule(UILabel& titleLab, CGFloat offsetY, CGFloat threshold);

    static constexpr const char* kBackImageName = "backBtnBg";
    static constexpr const char* kMakeTitle = "生成LivePhoto";
    static constexpr const char* kSavedText = "已保存到相册";
    static constexpr const char* kExportFailedText = "导出失败";
    static constexpr const char* kBuildFailedText = "LivePhoto生成失败";
};

// The content identifier of the pair a maker built last. A save checks it against Caches "IMG.JPG":
// when another build has replaced the pair since, the maker builds its own again before saving.
class MakerLivePhotoPair {
public:
    // Records a finished build; from then on wasEverBuilt() holds.
    void remember(const PHLivePhotoPtr& livePhoto);
    // Clears the identifier only; wasEverBuilt() stays as it was.
    void forget() { contentIdentifier_.clear(); }
    bool isBuilt() const { return !contentIdentifier_.empty(); }
    // remember() has run at least once, whether or not forget() ran since.
    bool wasEverBuilt() const { return wasEverBuilt_; }
    const std::string& contentIdentifier() const { return contentIdentifier_; }
    // Built, and the still in Caches still carries this maker's identifier.
    bool isStillInCaches() const;
    // The identifier of the still in Caches now, "" when there is none.
    static std::string cachedStillIdentifier();

private:
    std::string contentIdentifier_;
    bool wasEverBuilt_ = false;
};
