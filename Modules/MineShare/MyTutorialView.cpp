/*
 * Shows the shared top bar and, below it, a scroll view with a fixed series of numbered pictures
 * stacked without gaps. initWithFrame runs both building steps; the constructor alone leaves the
 * view empty.
 */
#include "MineShare/MyTutorialView.hpp"

#include <string>

#include "MineShare/MineTopBar.hpp"
#include "UIKit/UIImageView.hpp"

MyTutorialView::MyTutorialView(const CGRect& frame) : UIView(frame) {}

MyTutorialViewPtr MyTutorialView::initWithFrame(const CGRect& frame) {
    auto view = std::make_shared<MyTutorialView>(frame);
    view->createTopNavView();
    view->createTutorialUI();
    return view;
}

void MyTutorialView::createTopNavView() {
    topSearchOrBackView = MineTopBar::make(bounds().size.width, kTitle, &backBtn, &titleLab);
    addSubview(topSearchOrBackView);
}

void MyTutorialView::createTutorialUI() {
    const CGFloat top = MineTopBar::height();
    const CGFloat width = float(bounds().size.width);
    settingSV = std::make_shared<UIScrollView>(CGRectMake(0, top, width, bounds().size.height - top));
    // Keeps the system from adding safe area insets, so the first picture starts right at the
    // bar's lower edge.
    settingSV->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
    addSubview(settingSV);

    auto first = UIImage::imageNamed("dodoradadUetting1");
    // The first picture sets the height of all: 750 × 1500 at width 375 gives 750 each. A missing
    // or zero-width first picture gives 0, which also avoids a division by zero.
    const CGFloat pictureHeight =
        first && first->size().width > 0 ? float(width * (first->size().height / first->size().width)) : 0;
    CGFloat y = 0;
    for (int i = 1; i <= kPictureCount; ++i) {
        auto picture =
            std::make_shared<UIImageView>(UIImage::imageNamed("dodoradadUetting" + std::to_string(i)));
        // Pictures of other proportions are stretched to the shared height.
        picture->setContentMode(UIViewContentMode::ScaleToFill);
        picture->setFrame(CGRectMake(0, y, width, pictureHeight));
        settingSV->addSubview(picture);
        y += pictureHeight;
    }
    // Equals the sum of the stacked heights, so scrolling ends with the last picture.
    settingSV->setContentSize({0, kPictureCount * pictureHeight});
}
