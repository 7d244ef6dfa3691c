/*
 * Wraps the shared bar in a view; create it through initWithFrame, since the constructor alone
 * leaves the bar, its button and its label null.
 */
#include "MineShare/MyCollectView.hpp"

#include "MineShare/MineTopBar.hpp"

MyCollectView::MyCollectView(const CGRect& frame) : UIView(frame) {}

MyCollectViewPtr MyCollectView::initWithFrame(const CGRect& frame) {
    auto view = std::make_shared<MyCollectView>(frame);
    view->createTopNavView();
    return view;
}

CGFloat MyCollectView::barHeight() {
    return MineTopBar::height();
}

void MyCollectView::createTopNavView() {
    topSearchOrBackView = MineTopBar::make(bounds().size.width, kTitle, &backBtn, &titleLab);
    addSubview(topSearchOrBackView);
}
