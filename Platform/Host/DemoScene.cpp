/*
 * Builds a two-tab demonstration application out of the platform's own views, so that drawing,
 * navigation, scrolling and cell reuse can be seen working together. The entry point creates a
 * window whose tab bar controller holds two navigation controllers, one for the drawing screen and
 * one for a plain list. The button on the drawing screen calls back into its controller, which
 * pushes a grid; the grid and the list then act as data sources for their own scrolling views.
 * Pictures for the grid and the tab icons are drawn in image contexts at run time, while the
 * card's picture is loaded by name.
 */
#include "Host/DemoScene.hpp"

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "Graphics/CGContext.hpp"
#include "Graphics/UIFont.hpp"
#include "Graphics/UIGraphics.hpp"
#include "Graphics/UIImage.hpp"
#include "UIKit/CAGradientLayer.hpp"
#include "UIKit/SVProgressHUD.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UICollectionView.hpp"
#include "UIKit/UICollectionViewFlowLayout.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UINavigationController.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UITabBarController.hpp"
#include "UIKit/UITabBarItem.hpp"
#include "UIKit/UITableView.hpp"
#include "UIKit/UITableViewCell.hpp"
#include "UIKit/UIViewController.hpp"
#include "UIKit/UIVisualEffectView.hpp"

namespace {

// Takes channels as 0 to 255 but alpha as 0 to 1. Dividing by 255.0 keeps the fraction: 151
// becomes about 0.592, where integer division would give 0.
UIColorPtr rgb(int r, int g, int b, CGFloat a = 1) {
    return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, a);
}

// Leaves the frame unset, so each caller must give the label one before it can show.
std::shared_ptr<UILabel> label(const std::string& text, UIFontPtr font, UIColorPtr color,
                               NSTextAlignment alignment) {
    auto l = std::make_shared<UILabel>();
    l->setText(text);
    l->setFont(std::move(font));
    l->setTextColor(std::move(color));
    l->setTextAlignment(alignment);
    return l;
}

// The drawing demonstration: text, a gradient, rounded corners, an image and a blur, on a full-screen view.
void fillDrawingDemo(UIView& window, const std::function<void()>& openGrid) {
    const CGRect screen = UIScreen::mainScreen().bounds();
    const CGFloat W = screen.size.width, top = UIScreen::mainScreen().safeAreaInsets().top;

    auto background = CAGradientLayer::layer();
    background->setFrame(screen);
    background->setColors({rgb(255, 151, 110), rgb(255, 74, 73), rgb(93, 66, 255)});
    // The middle colour sits at 45% of the diagonal, so the last blend gets slightly more room
    // than the first. There must be one location for each colour.
    background->setLocations({0, 0.45, 1});
    background->setStartPoint({0, 0});
    background->setEndPoint({1, 1});
    // Index 0 puts the gradient beneath the layers of the subviews added below; on top it would
    // cover them.
    window.layer()->insertSublayerAtIndex(background, 0);

    auto title =
        label("动态壁纸", UIFont::boldSystemFontOfSize(30), UIColor::whiteColor(), NSTextAlignment::Center);
    title->setFrame({{0, top + 24}, {W, 42}});
    window.addSubview(title);
    auto subtitle = label("Live wallpapers · 每日精选", UIFont::systemFontOfSize(16),
                          rgb(255, 255, 255, 0.85), NSTextAlignment::Center);
    subtitle->setFrame({{0, top + 70}, {W, 24}});
    window.addSubview(subtitle);

    // A card with rounded corners holding the picture, a caption and a frosted badge.
    auto card = std::make_shared<UIView>(CGRectMake(24, top + 120, W - 48, 300));
    // The shadow and the clipping need separate views. Clipping the card to its rounded corners
    // would also cut off its shadow, which lies outside the bounds, so the card stays unclipped
    // and the inner view of the same size and radius does the clipping.
    card->setBackgroundColor(UIColor::whiteColor());
    card->layer()->setCornerRadius(20);
    card->layer()->setShadowColor(UIColor::blackColor());
    card->layer()->setShadowOpacity(0.25);
    card->layer()->setShadowOffset({0, 6});
    card->layer()->setShadowRadius(12);
    window.addSubview(card);
    auto clip = std::make_shared<UIView>(card->bounds());
    clip->setClipsToBounds(true);
    clip->layer()->setCornerRadius(20);
    card->addSubview(clip);
    auto picture = std::make_shared<UIImageView>(CGRectMake(0, 0, W - 48, 220));
    // Filling keeps the picture's proportions and lets it overflow the 220 point high frame, which
    // is why the image view clips as well.
    picture->setContentMode(UIViewContentMode::ScaleAspectFill);
    picture->setClipsToBounds(true);
    picture->setImage(UIImage::imageNamed("demo_wallpaper"));
    picture->accessibilityIdentifier = "demo.picture";
    clip->addSubview(picture);
    auto badge = std::make_shared<UIVisualEffectView>(UIBlurEffect::effectWithStyle(UIBlurEffectStyle::Light),
                                                      CGRectMake(14, 14, 64, 28));
    // Half of the height of 28, which makes the ends full semicircles; change the two together.
    // The button below follows the same rule with 24 and 48.
    badge->layer()->setCornerRadius(14);
    badge->setClipsToBounds(true);
    auto badgeText =
        label("高清", UIFont::boldSystemFontOfSize(14), UIColor::whiteColor(), NSTextAlignment::Center);
    badgeText->setFrame(badge->bounds());
    badge->contentView()->addSubview(badgeText);
    clip->addSubview(badge);
    auto caption =
        label("星空下的山谷", UIFont::boldSystemFontOfSize(18), rgb(38, 36, 58), NSTextAlignment::Left);
    // The width is that of the card, W - 48, less a margin of 16 on both sides. The caption starts
    // 12 points below the picture, and the detail line ends at 282, inside the card's 300.
    caption->setFrame({{16, 232}, {W - 80, 26}});
    clip->addSubview(caption);
    auto detail = label("Starry valley · 1125 × 2436 · 动态", UIFont::systemFontOfSize(13),
                        rgb(150, 150, 150), NSTextAlignment::Left);
    detail->setFrame({{16, 262}, {W - 80, 20}});
    clip->addSubview(detail);

    // A pill-shaped button with a gradient under its title; it opens the grid.
    auto button = std::make_shared<UIButton>(CGRectMake((W - 300) / 2, top + 450, 300, 48));
    // The callback is captured by copy because the parameter is a reference that may be gone by
    // the time the button is tapped.
    button->addTarget([openGrid](UIControl&) { openGrid(); }, UIControlEventTouchUpInside);
    button->layer()->setCornerRadius(24);
    button->setClipsToBounds(true);
    auto buttonGradient = CAGradientLayer::layer();
    buttonGradient->setFrame(button->bounds());
    buttonGradient->setColors({rgb(255, 151, 110), rgb(255, 74, 73)});
    buttonGradient->setStartPoint({0, 0});
    buttonGradient->setEndPoint({1, 1});
    // Placed at the bottom of the button's layers so that the title is drawn over the gradient.
    button->layer()->insertSublayerAtIndex(buttonGradient, 0);
    button->layer()->setBorderWidth(1.5);
    button->layer()->setBorderColor(rgb(255, 255, 255, 0.8));
    button->setTitle("打开网格", UIControlStateNormal);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(18));
    window.addSubview(button);

    auto note = label("这是绘图层的演示画面：中文与 Latin 文字、渐变、圆角、图片和模糊效果。",
                      UIFont::systemFontOfSize(14), rgb(255, 255, 255, 0.9), NSTextAlignment::Center);
    // Zero lifts the limit on lines, so the sentence can wrap within its 60 point high frame.
    note->setNumberOfLines(0);
    note->setFrame({{32, top + 520}, {W - 64, 60}});
    window.addSubview(note);
}

// A picture for grid item i: a diagonal gradient whose hue walks with the index, and the number.
UIImagePtr gridPicture(long index) {
    // Pictures repeat every 24 items and are shared, so the 200 items of the grid need at most 24
    // bitmaps. Items 0, 24 and 48 all use key 0. This works because the item's own number is not
    // part of the bitmap: the cell shows it in a label.
    static std::map<long, UIImagePtr> cache;
    const long key = index % 24;
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    const CGSize size{120, 160};
    // Begin pushes a context that End must pop, and the image has to be taken between the two. The
    // context is opaque since the gradient covers it all, and at scale 1 the bitmap is 120 by 160
    // pixels.
    UIGraphicsBeginImageContextWithOptions(size, true, 1);
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return nullptr;
    // Spreads the 24 keys evenly round the colour wheel: key 6 starts at hue 0.25 and ends at
    // 0.37.
    const CGFloat hue = double(key) / 24;
    auto from = UIColor::colorWithHue(hue, 0.55, 0.95, 1),
         to = UIColor::colorWithHue(hue + 0.12, 0.75, 0.6, 1);
    context->drawLinearGradient(CGGradient::create({from->cgColor(), to->cgColor()}), {0, 0},
                                {size.width, size.height},
                                kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation);
    UIImagePtr image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    cache[key] = image;
    return image;
}

// One grid cell: a rounded picture with a number over its lower edge. The constructor creates the
// subviews once, and layoutSubviews repeats their geometry so that they follow the cell when its
// size changes. The label is added last to stay above the picture.
class DemoGridCell : public UICollectionViewCell {
public:
    explicit DemoGridCell(const CGRect& frame) : UICollectionViewCell(frame) {
        picture = std::make_shared<UIImageView>(contentView()->bounds());
        picture->setContentMode(UIViewContentMode::ScaleAspectFill);
        picture->setClipsToBounds(true);
        picture->layer()->setCornerRadius(8);
        contentView()->addSubview(picture);
        number = label("", UIFont::boldSystemFontOfSize(15), UIColor::whiteColor(), NSTextAlignment::Center);
        number->setFrame(CGRectMake(0, frame.size.height - 28, frame.size.width, 22));
        contentView()->addSubview(number);
    }
    void layoutSubviews() override {
        // The base class goes first, so the content view is laid out before its bounds are read
        // for the picture.
        UICollectionViewCell::layoutSubviews();
        picture->setFrame(contentView()->bounds());
        // A height of 22 starting 28 above the bottom leaves a 6 point gap under the number. The
        // constructor uses the same figures, so keep them in step.
        number->setFrame(CGRectMake(0, bounds().size.height - 28, bounds().size.width, 22));
    }
    std::shared_ptr<UIImageView> picture;
    std::shared_ptr<UILabel> number;
};

// A pushed screen: a 3-column grid of 200 pictures; reaching the bottom shows a toast once.
class DemoGridController : public UIViewController,
                           public UICollectionViewDataSource,
                           public UICollectionViewDelegateFlowLayout {
public:
    static constexpr long kItems = 200;
    static constexpr CGFloat kInset = 12, kSpacing = 8;

    void viewDidLoad() override {
        setTitle("网格");
        auto layout = std::make_shared<UICollectionViewFlowLayout>();
        // The frame given here is provisional; viewWillLayoutSubviews sets the real one.
        grid = std::make_shared<UICollectionView>(view()->bounds(), layout);
        grid->setBackgroundColor(UIColor::whiteColor());
        grid->accessibilityIdentifier = "demo.grid";
        // Must happen before the first dequeue, and with this class: cellForItemAtIndexPath casts
        // whatever comes back under "cell" to DemoGridCell without a check.
        grid->registerClass<DemoGridCell>("cell");
        // Needs the controller to be owned by a shared_ptr already, so this could not be done in a
        // constructor.
        auto self = std::dynamic_pointer_cast<DemoGridController>(shared_from_this());
        grid->setDataSource(self);
        grid->setDelegate(self);
        view()->addSubview(grid);
    }
    void viewWillAppear(bool animated) override {
        // The drawing screen hides the bar, so the grid has to bring it back; the drawing screen
        // hides it again when it reappears.
        if (auto nav = navigationController()) nav->setNavigationBarHidden(false, animated);
    }
    void viewWillLayoutSubviews() override {
        // Below the navigation bar, down to the screen's bottom.
        const CGFloat top = UIScreen::mainScreen().safeAreaInsets().top + 44;
        const CGRect b = view()->bounds();
        grid->setFrame(CGRectMake(0, top, b.size.width, b.size.height - top));
    }
    NSInteger numberOfItemsInSection(UICollectionView&, NSInteger) override { return kItems; }
    UICollectionViewCellPtr cellForItemAtIndexPath(UICollectionView& collectionView,
                                                   const NSIndexPath& indexPath) override {
        auto cell = std::static_pointer_cast<DemoGridCell>(
            collectionView.dequeueReusableCellWithReuseIdentifier("cell", indexPath));
        // A dequeued cell may still show another item, so both the picture and the number are set
        // every time. Item 24 shares the picture of item 0 but reads 25.
        cell->picture->setImage(gridPicture(indexPath.item));
        cell->number->setText(std::to_string(indexPath.item + 1));
        return cell;
    }
    std::optional<CGSize> sizeForItemAtIndexPath(UICollectionView& collectionView, UICollectionViewLayout&,
                                                 const NSIndexPath&) override {
        // Takes two side insets and the two gaps between three columns off the width, then divides
        // by three. A width of 400 gives (400 - 24 - 16) / 3 = 120 and a height of 160, the same
        // 3:4 shape as the generated pictures, so filling the cell crops nothing.
        const CGFloat width = (collectionView.bounds().size.width - 2 * kInset - 2 * kSpacing) / 3;
        return CGSize{width, width * 4 / 3};
    }
    std::optional<UIEdgeInsets> insetForSectionAtIndex(UICollectionView&, UICollectionViewLayout&,
                                                       NSInteger) override {
        return UIEdgeInsets{kInset, kInset, kInset, kInset};
    }
    std::optional<CGFloat> minimumLineSpacingForSectionAtIndex(UICollectionView&, UICollectionViewLayout&,
                                                               NSInteger) override {
        return kSpacing;
    }
    std::optional<CGFloat> minimumInteritemSpacingForSectionAtIndex(UICollectionView&,
                                                                    UICollectionViewLayout&,
                                                                    NSInteger) override {
        return kSpacing;
    }
    // A scroll that comes to rest at the bottom says so.
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool decelerate) override {
        // When the grid goes on gliding after the finger lifts, the check is left to
        // scrollViewDidEndDecelerating, so it uses the final offset and runs once per gesture.
        if (!decelerate) restedAt(scrollView);
    }
    void scrollViewDidEndDecelerating(UIScrollView& scrollView) override { restedAt(scrollView); }
    void restedAt(UIScrollView& scrollView) {
        // One point of tolerance absorbs fractional offsets: with a maximum of 1000, resting at
        // 999 counts as the bottom and 998 does not.
        if (scrollView.contentOffset().y < scrollView.maximumContentOffset().y - 1) return;
        // These are static settings shared by the whole process, so they are applied before each
        // toast and stay in force afterwards.
        SVProgressHUD::setMinimumDismissTimeInterval(1);
        SVProgressHUD::setMaximumDismissTimeInterval(1.5);
        SVProgressHUD::setDefaultStyle(SVProgressHUDStyle::Dark);
        SVProgressHUD::showImage(nullptr, "已经到底了~");
    }

    std::shared_ptr<UICollectionView> grid;
};

// The first tab: the drawing demonstration, full screen, with the button that pushes the grid.
class DemoDrawingController : public UIViewController {
public:
    void viewDidLoad() override {
        setTitle("演示");
        view()->setBackgroundColor(UIColor::whiteColor());
        // The view keeps the button and the button keeps this callback, so a strong pointer to the
        // controller would form a cycle and keep it alive. If the controller has gone, a tap does
        // nothing.
        std::weak_ptr<UIViewController> weak = weak_from_this();
        fillDrawingDemo(*view(), [weak] {
            auto self = weak.lock();
            if (!self) return;
            if (auto nav = self->navigationController()) {
                auto grid = std::make_shared<DemoGridController>();
                // Set before the push, since the transition consults it to decide whether the tab
                // bar slides away.
                grid->hidesBottomBarWhenPushed = true;
                nav->pushViewController(grid, true);
            }
        });
    }
    void viewWillAppear(bool animated) override {
        if (auto nav = navigationController()) nav->setNavigationBarHidden(true, animated);
    }
};

// The second tab: a plain list.
class DemoListController : public UIViewController, public UITableViewDataSource {
public:
    void viewDidLoad() override {
        setTitle("列表");
        view()->setBackgroundColor(UIColor::whiteColor());
        table = std::make_shared<UITableView>(view()->bounds());
        table->registerClass<UITableViewCell>("row");
        // The controller serves as its own data source; as in the grid, it must already be held by
        // a shared_ptr.
        table->setDataSource(std::dynamic_pointer_cast<DemoListController>(shared_from_this()));
        view()->addSubview(table);
    }
    void viewWillLayoutSubviews() override {
        // The list starts below the safe area and a 44 point navigation bar: an inset of 20 gives
        // a top of 64, and the height shrinks by the same amount so the bottom edge stays put.
        const CGFloat top = UIScreen::mainScreen().safeAreaInsets().top + 44;
        const CGRect b = view()->bounds();
        table->setFrame(CGRectMake(0, top, b.size.width, b.size.height - top));
    }
    NSInteger numberOfRowsInSection(UITableView&, NSInteger) override { return 40; }
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override {
        auto cell = tableView.dequeueReusableCellWithIdentifier("row", indexPath);
        // Rows count from 0 but are shown from 1, and the text is rewritten on every dequeue
        // because cells are reused.
        cell->textLabel()->setText("第 " + std::to_string(indexPath.row() + 1) + " 行");
        return cell;
    }
    std::shared_ptr<UITableView> table;
};

// Draws a square or a disc of 18 points centred in 24, leaving a margin of 3. As a template only
// the shape's coverage matters and the tint supplies the colour, so black is arbitrary, but the
// context must not be opaque or the whole 24 point square would be tinted.
UIImagePtr tabIcon(bool square) {
    UIGraphicsBeginImageContextWithOptions({24, 24}, false, UIScreen::mainScreen().scale());
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return nullptr;
    context->setFillColor({0, 0, 0, 1});
    if (square)
        context->fillRect(CGRectMake(3, 3, 18, 18));
    else
        context->fillEllipseInRect(CGRectMake(3, 3, 18, 18));
    UIImagePtr image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image ? image->imageWithRenderingMode(UIImageRenderingMode::AlwaysTemplate) : nullptr;
}

}  // namespace

std::shared_ptr<UIWindow> DemoScene::show() {
    // Kept for the whole process, past static destruction (the window registry goes first).
    static auto* kept = new std::shared_ptr<UIWindow>();
    auto& window = *kept;
    // Calling this again replaces the kept window and drops this reference to the previous one.
    window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    window->setBackgroundColor(UIColor::whiteColor());

    auto drawing = std::make_shared<DemoDrawingController>();
    auto drawingNav = UINavigationController::initWithRootViewController(drawing);
    drawingNav->setTabBarItem(UITabBarItem::initWithTitle("演示", tabIcon(false), nullptr));
    auto list = std::make_shared<DemoListController>();
    auto listNav = UINavigationController::initWithRootViewController(list);
    listNav->setTabBarItem(UITabBarItem::initWithTitle("列表", tabIcon(true), nullptr));
    auto tabs = std::make_shared<UITabBarController>();
    tabs->setViewControllers({drawingNav, listNav});
    // The controllers are fully assembled and attached before the window becomes visible, so it
    // never appears without content.
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    return window;
}
