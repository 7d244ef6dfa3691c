/*
 * Builds a dimmed full-size cover with a centred card on it, in one of two layouts, and removes
 * the whole view when a card button is tapped. Both builders fill the same fields, so the same
 * button field can carry a different title and action depending on which layout ran. Positions are
 * computed once from the bounds at the time of the call, so the view needs its final frame first.
 * Each builder adds a new cover and repoints the fields, so one instance takes one layout call.
 * Playback elsewhere is paused and resumed through notifications around the full-screen tutorial.
 */
#include "MineShare/SettingTutorialView.hpp"

#include <string>

#include "Common/ToolMgr.hpp"
#include "Foundation/NSNotificationCenter.hpp"
#include "Foundation/NSUserDefaults.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Graphics/UIFont.hpp"
#include "MineShare/MyTutorialViewController.hpp"
#include "UIKit/CAGradientLayer.hpp"
#include "UIKit/UIScreen.hpp"

namespace {
// Takes components from 0 to 255; dividing by 255.0 keeps the fraction, where integer division
// would turn 51 / 255 into 0 instead of 0.2.
UIColorPtr rgb(int r, int g, int b) {
    return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, 1);
}

UIButtonPtr titledButton(const std::string& title, UIFontPtr font) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    button->titleLabel()->setFont(std::move(font));
    return button;
}
}  // namespace

SettingTutorialView::SettingTutorialView(const CGRect& frame) : UIView(frame) {}

// The view has to live in a shared_ptr, because the tutorial action calls shared_from_this; create
// it here and not on the stack.
SettingTutorialViewPtr SettingTutorialView::initWithFrame(const CGRect& frame) {
    return std::make_shared<SettingTutorialView>(frame);
}

// Connects a tap to a member function. The button is owned by this view, so a strong capture in
// its handler would form a cycle and neither would be freed. The handler locks the weak pointer
// for the duration of the action, and does nothing once the view is gone.
void SettingTutorialView::bind(const UIButtonPtr& button, void (SettingTutorialView::*action)()) {
    auto weak = weakOf(this);
    button->addTarget(
        [weak, action](UIControl&) {
            if (auto self = weak.lock()) ((*self).*action)();
        },
        UIControlEventTouchUpInside);
}

void SettingTutorialView::createSettingTutorialUIWithRootVC(const UIViewControllerPtr& controller) {
    rootVC = controller;

    coverView = std::make_shared<UIView>(bounds());
    coverView->setBackgroundColor(UIColor::colorWithWhite(0, 0.6));
    addSubview(coverView);

    contentView = std::make_shared<UIView>(CGRectMake(0, 0, 295, 145));
    // The centre is in the cover's own coordinates, hence its bounds and not its frame.
    contentView->setCenter({CGRectGetMidX(coverView->bounds()), CGRectGetMidY(coverView->bounds())});
    contentView->setBackgroundColor(rgb(51, 45, 57));
    contentView->layer()->setCornerRadius(9);
    // The picture starts 13.5 points above the card's top edge, so clipping here would cut it off.
    contentView->setClipsToBounds(false);
    coverView->addSubview(contentView);

    auto picture = UIImage::imageNamed("collect_success_topimg2");
    settingIV = std::make_shared<UIImageView>(picture);
    // A missing image counts as zero size, which leaves the label and buttons below with a valid
    // position: the label then starts at -13.5 + 0 + 14 = 0.5.
    const CGSize pictureSize = picture ? picture->size() : CGSizeZero;
    settingIV->setFrame(
        CGRectMake((295 - pictureSize.width) / 2, -13.5, pictureSize.width, pictureSize.height));
    contentView->addSubview(settingIV);

    topSettingLab = std::make_shared<UILabel>();
    topSettingLab->setText("保存成功");
    topSettingLab->setTextColor(UIColor::whiteColor());
    topSettingLab->setFont(UIFont::boldSystemFontOfSize(14));
    topSettingLab->setTextAlignment(NSTextAlignment::Center);
    topSettingLab->setBackgroundColor(UIColor::clearColor());
    // sizeToFit supplies the text height; the frame is then widened to the full 295 so that the
    // centred alignment has room to act.
    topSettingLab->sizeToFit();
    topSettingLab->setFrame(
        CGRectMake(0, CGRectGetMaxY(settingIV->frame()) + 14, 295, topSettingLab->frame().size.height));
    contentView->addSubview(topSettingLab);

    const CGFloat buttonTop = CGRectGetMaxY(topSettingLab->frame()) + 23;
    settingBtn = titledButton("我知道了", UIFont::boldSystemFontOfSize(14));
    // The two buttons sit symmetrically around the middle of the card: this one spans 12 to 140
    // and the other 155 to 283, leaving 12 at each side and 15 between them.
    settingBtn->setFrame(CGRectMake(295 / 2.0 - 7.5 - 128, buttonTop, 128, 43));
    settingBtn->layer()->setCornerRadius(21.5);
    settingBtn->layer()->setMasksToBounds(true);
    settingBtn->layer()->setBorderColor(UIColor::whiteColor());
    settingBtn->layer()->setBorderWidth(2);
    contentView->addSubview(settingBtn);

    // In this layout the field holds the button that opens the tutorial; it does not touch the
    // reminder setting.
    noRemindBtn = titledButton("查看教程", UIFont::boldSystemFontOfSize(14));
    noRemindBtn->setFrame(CGRectMake(295 / 2.0 + 7.5, buttonTop, 128, 43));
    noRemindBtn->layer()->setCornerRadius(21.5);
    noRemindBtn->layer()->setMasksToBounds(true);
    // Index 0 puts the gradient beneath the title. Its rectangle repeats the button's size and
    // must change with it, and masksToBounds trims its square corners to the rounded shape.
    noRemindBtn->layer()->insertSublayerAtIndex(
        ToolMgr::setGradualChangingColor(CGRectMake(0, 0, 128, 43), rgb(106, 120, 242), rgb(197, 134, 243),
                                         {0, 0}, {1, 1}),
        0);
    contentView->addSubview(noRemindBtn);

    bind(settingBtn, &SettingTutorialView::tapSettingBtnAction);
    bind(noRemindBtn, &SettingTutorialView::tapWatchSettingTutorialBtnAction);
}

void SettingTutorialView::hideAndRemove() {
    setHidden(true);
    removeFromSuperview();
}

void SettingTutorialView::tapSettingBtnAction() {
    hideAndRemove();
}
void SettingTutorialView::tapCloseBtnAction() {
    hideAndRemove();
}

// Removing the view can drop the last outside reference to it, so keepAlive holds it until rootVC
// has been read. The back block captures nothing and can therefore run long after this card has
// been destroyed.
void SettingTutorialView::tapWatchSettingTutorialBtnAction() {
    auto keepAlive = shared_from_this();
    hideAndRemove();
    auto tutorial = std::make_shared<MyTutorialViewController>();
    tutorial->modalPresentationStyle = UIModalPresentationStyle::FullScreen;
    if (auto presenter = rootVC.lock()) presenter->presentViewController(tutorial, true);
    tutorial->tapBackBlock = [](bool) {
        NSNotificationCenter::defaultCenter().postNotificationName(kContinuePlayNotification);
    };
    NSNotificationCenter::defaultCenter().postNotificationName(kPausePlayNotification);
}

void SettingTutorialView::tapNoRemindBtnAction() {
    hideAndRemove();
    // Only this button stores the flag; closing or acknowledging the card leaves the setting as it
    // was.
    NSUserDefaults::standardUserDefaults().setBool(true, kNoRemindUserDefault);
}

void SettingTutorialView::twoCreateSettingTutorialUI() {
    const CGSize screen = UIScreen::mainScreen().bounds().size;
    coverView = std::make_shared<UIView>(bounds());
    coverView->setBackgroundColor(UIColor::colorWithWhite(0, 0.6));
    addSubview(coverView);

    // The card scales with the screen width and its height follows from its own width, so the
    // proportions stay fixed: a width of 375 gives 334 by 631, and 414 gives about 368.7 by 696.6.
    const CGFloat cardWidth = float(screen.width * 334 / 375);
    const CGFloat cardHeight = float(cardWidth * 631 / 334);
    contentView = std::make_shared<UIView>(CGRectMake(0, 0, cardWidth, cardHeight));
    contentView->setCenter({CGRectGetMidX(coverView->bounds()), CGRectGetMidY(coverView->bounds())});
    contentView->setBackgroundColor(rgb(52, 45, 58));
    contentView->layer()->setCornerRadius(10);
    contentView->layer()->setMasksToBounds(true);
    coverView->addSubview(contentView);

    settingCloseBtn = UIButton::buttonWithType(UIButtonType::Custom);
    auto close = UIImage::imageNamed("setting_close_img");
    settingCloseBtn->setImage(close, UIControlStateNormal);
    const CGSize closeSize = close ? close->size() : CGSizeZero;
    // The button is 32 points larger than its image in both directions and flush with the card's
    // top right corner. The centred image thus appears 16 points in from the edges, with a larger
    // area to tap.
    settingCloseBtn->setFrame(
        CGRectMake(cardWidth - closeSize.width - 32, 0, closeSize.width + 32, closeSize.height + 32));
    contentView->addSubview(settingCloseBtn);

    topSettingLab = std::make_shared<UILabel>();
    topSettingLab->setText("设置教程");
    topSettingLab->setTextColor(UIColor::whiteColor());
    topSettingLab->setFont(UIFont::systemFontOfSize(18));
    topSettingLab->setTextAlignment(NSTextAlignment::Center);
    topSettingLab->sizeToFit();
    const CGFloat headingHeight = topSettingLab->frame().size.height;
    topSettingLab->setFrame(CGRectMake(0, screen.height * 18 / 667, cardWidth, headingHeight));
    contentView->addSubview(topSettingLab);

    auto tutorialPicture = UIImage::imageNamed("setting_tutorial_img");
    // Leaves 19.5 points at each side. The height keeps the image's aspect ratio, and a missing or
    // zero-width image gives 0 instead of a division by zero.
    const CGFloat pictureWidth = cardWidth - 39;
    const CGFloat pictureHeight =
        tutorialPicture && tutorialPicture->size().width > 0
            ? pictureWidth * tutorialPicture->size().height / tutorialPicture->size().width
            : 0;
    settingIV = std::make_shared<UIImageView>(tutorialPicture);
    settingIV->setFrame(CGRectMake((cardWidth - pictureWidth) / 2,
                                   CGRectGetMaxY(topSettingLab->frame()) + screen.height * 15 / 667,
                                   pictureWidth, pictureHeight));
    contentView->addSubview(settingIV);

    settingBtn = titledButton("我知道了", UIFont::systemFontOfSize(16));
    settingBtn->setFrame(CGRectMake(cardWidth / 2 + 7, cardHeight - 20 - 40, 130, 40));
    settingBtn->layer()->setCornerRadius(20);
    settingBtn->layer()->setMasksToBounds(true);
    settingBtn->layer()->insertSublayerAtIndex(
        ToolMgr::setGradualChangingColor(CGRectMake(0, 0, 130, 40), rgb(213, 127, 248), rgb(101, 116, 254),
                                         {1, 0.5}, {0, 0.5}),
        0);
    contentView->addSubview(settingBtn);

    noRemindBtn = titledButton("不在提醒", UIFont::systemFontOfSize(16));
    noRemindBtn->setFrame(CGRectMake(cardWidth / 2 - 7 - 130, cardHeight - 20 - 40, 130, 40));
    noRemindBtn->layer()->setCornerRadius(20);
    noRemindBtn->layer()->setMasksToBounds(true);
    noRemindBtn->layer()->setBorderColor(UIColor::whiteColor());
    noRemindBtn->layer()->setBorderWidth(0.5);
    contentView->addSubview(noRemindBtn);

    // Covers exactly the picture's frame: 33 / 667 of the screen height is the heading's offset of
    // 18 plus the gap of 15, and 19.5 is half of the 39 taken off the width. Change these together
    // with the picture's frame. It stays hidden until the tutorial variant swaps the two.
    settingSV = std::make_shared<UIScrollView>(
        CGRectMake(19.5, screen.height * 33 / 667 + headingHeight, pictureWidth, pictureHeight));
    settingSV->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
    settingSV->setHidden(true);
    auto first = UIImage::imageNamed("dodoradadUetting1");
    // The first image sets the height for all five steps, so an image with another aspect ratio is
    // stretched to fit. Step i starts at (i - 1) * stepHeight, which stacks them without gaps.
    const CGFloat stepHeight =
        first && first->size().width > 0 ? pictureWidth * first->size().height / first->size().width : 0;
    for (int i = 1; i <= 5; ++i) {
        auto step =
            std::make_shared<UIImageView>(UIImage::imageNamed("dodoradadUetting" + std::to_string(i)));
        step->setFrame(CGRectMake(0, (i - 1) * stepHeight, pictureWidth, stepHeight));
        settingSV->addSubview(step);
    }
    // A content width of 0 rules out sideways scrolling; the height covers the five stacked steps.
    settingSV->setContentSize({0, 5 * stepHeight});
    contentView->addSubview(settingSV);

    bind(settingCloseBtn, &SettingTutorialView::tapCloseBtnAction);
    bind(settingBtn, &SettingTutorialView::tapSettingBtnAction);
    bind(noRemindBtn, &SettingTutorialView::tapNoRemindBtnAction);
}

// Reworks the finished second layout, so the builder has to run first to create the views changed
// here. With the reminder button hidden, the remaining one moves to the middle: on a 334 wide card
// its left edge goes from 174 to 102. Its size stays 130 by 40, so the gradient still fits.
void SettingTutorialView::createSetTutorialUIInMyVC() {
    twoCreateSettingTutorialUI();
    settingIV->setHidden(true);
    noRemindBtn->setHidden(true);
    settingSV->setHidden(false);
    const CGSize card = contentView->bounds().size;
    settingBtn->setFrame(CGRectMake((card.width - 130) / 2, card.height - 20 - 40, 130, 40));
}
