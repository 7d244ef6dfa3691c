#pragma once
// The tap-to-make-and-save flow the Live Photo makers share: the loading overlay over the whole
// screen from the tap until the build or the save answers, one successful build per screen, and a
// save of that screen's own pair at most once per tap. When another build of the application has
// replaced the Caches pair since, the screen builds its own again from its source before saving; a
// failed build lets the next tap build again.

#include <functional>
#include <memory>
#include <utility>

#include "Creation/Makers/MakerSupport.hpp"
#include "UIKit/UIViewController.hpp"

class LivePhotoMakerViewController : public UIViewController {
public:
    UIViewPtr lottieLoadingView;
    // A tap has come (never cleared).
    bool isTapSaveAlbumBtn = false;
    // A build runs now.
    bool isBuildingLivePhoto = false;
    // This screen's pair, once built.
    MakerLivePhotoPair livePhotoPair;

    // The make button: overlay, then the save when the pair is built, else the build (which saves
    // when it succeeds).
    void tapMakeAndSaveAction();
    // Starts the build unless one runs.
    void startBuildOnce();
    // Saves the built pair, building it again first when Caches holds another one.
    void exportBuiltPair();

    bool isLivePhotoBuilt() const { return livePhotoPair.isBuilt(); }
    // Whether a tap is waiting for its save.
    bool isSavePending() const { return savePending_; }

protected:
    // Builds the pair from the screen's own source; ends in buildDidFinish or buildDidFail, on the
    // main thread.
    virtual void buildLivePhotoPair() = 0;
    void buildDidFinish(const PHLivePhotoPtr& livePhoto);
    void buildDidFail();
    // Removes the overlay and any progress HUD.
    void endLoading();
    // The back button at the top left and the make button at the bottom, added with their actions;
    // returned as (back, make).
    std::pair<UIButtonPtr, UIButtonPtr> addBackAndMakeButtons(std::function<void()> back,
                                                              std::function<void()> make);

private:
    bool savePending_ = false;
    // Set when this tap's save has already rebuilt once, so a pair that still is not ours fails.
    bool rebuiltForSave_ = false;
};
