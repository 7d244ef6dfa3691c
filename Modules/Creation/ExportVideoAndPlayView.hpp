#pragma once
// The export screen's view: the finished movie in a player whose picture grows out of the middle when
// it is ready and loops, the user's photo under it, the back button and "保存到相册".

#include <memory>

#include "Foundation/NSNotificationCenter.hpp"
#include "Foundation/Observable.hpp"
#include "Media/AVVPlayerVideoViewFitst.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UIView.hpp"

class ExportVideoAndPlayView;
using ExportVideoAndPlayViewPtr = std::shared_ptr<ExportVideoAndPlayView>;

class ExportVideoAndPlayView : public UIView {
public:
    static constexpr double kRevealDuration = 0.5;

    static ExportVideoAndPlayViewPtr initWithFrame(const CGRect& frame, const UIImagePtr& bgCoverImg);
    explicit ExportVideoAndPlayView(const CGRect& frame);

    UIImagePtr bgCoverImg;
    UIImageViewPtr bgCoverIV;
    AVVPlayerVideoViewFitstPtr avPlayerV;
    UIButtonPtr backBtn;
    UIButtonPtr saveAlbumBtn;

    void createUIInExportVideoAndPlayView();
    void preCreateAvplayView();
    void createOperateView();
    void loadPlaySrcToPlayWithVideoUrl(const std::string& videoPath);
    void addPlayItemObserver();
    void avPlayFinish();
    void avPlayContinuePlay();

    // Where the picture starts its reveal: a third in from the top left, half the view's size.
    CGRect revealStartFrame() const;

private:
    void playItemStatusChanged(AVPlayerItemStatus status);

    ObservationToken statusObservation_;
    NSNotificationCenter::Token endObservation_;
};
