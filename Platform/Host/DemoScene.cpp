#include "Host/DemoScene.hpp"

#include "Graphics/UIImage.hpp"
#include "UIKit/CAGradientLayer.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UIVisualEffectView.hpp"

namespace {

UIColorPtr rgb(int r, int g, int b, CGFloat a = 1) {
    return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, a);
}

std::shared_ptr<UILabel> label(const std::string& text, UIFontPtr font, UIColorPtr color,
                               NSTextAlignment alignment) {
    auto l = std::make_shared<UILabel>();
    l->setText(text);
    l->setFont(std::move(font));
    l->setTextColor(std::move(color));
    l->setTextAlignment(alignment);
    return l;
}

}  // namespace

std::shared_ptr<UIWindow> DemoScene::show() {
    // Kept for the whole process, past static destruction (the window registry goes first).
    static auto* kept = new std::shared_ptr<UIWindow>();
    auto& window = *kept;
    const CGRect screen = UIScreen::mainScreen().bounds();
    const CGFloat W = screen.size.width, top = UIScreen::mainScreen().safeAreaInsets().top;
    window = std::make_shared<UIWindow>(screen);
    window->setBackgroundColor(UIColor::whiteColor());

    auto background = CAGradientLayer::layer();
    background->setFrame(screen);
    background->setColors({rgb(255, 151, 110), rgb(255, 74, 73), rgb(93, 66, 255)});
    background->setLocations({0, 0.45, 1});
    background->setStartPoint({0, 0});
    background->setEndPoint({1, 1});
    window->layer()->insertSublayerAtIndex(background, 0);

    auto title =
        label("动态壁纸", UIFont::boldSystemFontOfSize(30), UIColor::whiteColor(), NSTextAlignment::Center);
    title->setFrame({{0, top + 24}, {W, 42}});
    window->addSubview(title);
    auto subtitle = label("Live wallpapers · 每日精选", UIFont::systemFontOfSize(16),
                          rgb(255, 255, 255, 0.85), NSTextAlignment::Center);
    subtitle->setFrame({{0, top + 70}, {W, 24}});
    window->addSubview(subtitle);

    // A card with rounded corners holding the picture, a caption and a frosted badge.
    auto card = std::make_shared<UIView>(CGRectMake(24, top + 120, W - 48, 300));
    card->setBackgroundColor(UIColor::whiteColor());
    card->layer()->setCornerRadius(20);
    card->layer()->setShadowColor(UIColor::blackColor());
    card->layer()->setShadowOpacity(0.25);
    card->layer()->setShadowOffset({0, 6});
    card->layer()->setShadowRadius(12);
    window->addSubview(card);
    auto clip = std::make_shared<UIView>(card->bounds());
    clip->setClipsToBounds(true);
    clip->layer()->setCornerRadius(20);
    card->addSubview(clip);
    auto picture = std::make_shared<UIImageView>(CGRectMake(0, 0, W - 48, 220));
    picture->setContentMode(UIViewContentMode::ScaleAspectFill);
    picture->setClipsToBounds(true);
    picture->setImage(UIImage::imageNamed("demo_wallpaper"));
    picture->accessibilityIdentifier = "demo.picture";
    clip->addSubview(picture);
    auto badge = std::make_shared<UIVisualEffectView>(UIBlurEffect::effectWithStyle(UIBlurEffectStyle::Light),
                                                      CGRectMake(14, 14, 64, 28));
    badge->layer()->setCornerRadius(14);
    badge->setClipsToBounds(true);
    auto badgeText =
        label("高清", UIFont::boldSystemFontOfSize(14), UIColor::whiteColor(), NSTextAlignment::Center);
    badgeText->setFrame(badge->bounds());
    badge->contentView()->addSubview(badgeText);
    clip->addSubview(badge);
    auto caption =
        label("星空下的山谷", UIFont::boldSystemFontOfSize(18), rgb(38, 36, 58), NSTextAlignment::Left);
    caption->setFrame({{16, 232}, {W - 80, 26}});
    clip->addSubview(caption);
    auto detail = label("Starry valley · 1125 × 2436 · 动态", UIFont::systemFontOfSize(13),
                        rgb(150, 150, 150), NSTextAlignment::Left);
    detail->setFrame({{16, 262}, {W - 80, 20}});
    clip->addSubview(detail);

    // A pill-shaped button face with a gradient under its title.
    auto button = std::make_shared<UIView>(CGRectMake((W - 300) / 2, top + 450, 300, 48));
    button->layer()->setCornerRadius(24);
    button->setClipsToBounds(true);
    auto buttonGradient = CAGradientLayer::layer();
    buttonGradient->setFrame(button->bounds());
    buttonGradient->setColors({rgb(255, 151, 110), rgb(255, 74, 73)});
    buttonGradient->setStartPoint({0, 0});
    buttonGradient->setEndPoint({1, 1});
    button->layer()->insertSublayerAtIndex(buttonGradient, 0);
    button->layer()->setBorderWidth(1.5);
    button->layer()->setBorderColor(rgb(255, 255, 255, 0.8));
    auto buttonTitle =
        label("生成LivePhoto", UIFont::systemFontOfSize(18), UIColor::whiteColor(), NSTextAlignment::Center);
    buttonTitle->setFrame(button->bounds());
    button->addSubview(buttonTitle);
    window->addSubview(button);

    auto note = label("这是绘图层的演示画面：中文与 Latin 文字、渐变、圆角、图片和模糊效果。",
                      UIFont::systemFontOfSize(14), rgb(255, 255, 255, 0.9), NSTextAlignment::Center);
    note->setNumberOfLines(0);
    note->setFrame({{32, top + 520}, {W - 64, 60}});
    window->addSubview(note);

    window->makeKeyAndVisible();
    return window;
}
