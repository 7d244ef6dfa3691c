#pragma once
// UIViewController: owns a lazily loaded view and reports its lifecycle (load, appear, disappear,
// layout); it holds child controllers and presents other controllers modally (full screen, over the
// current context or full screen, page sheet), with the platform's animations or a custom animator.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UIKit/UIResponder.hpp"
#include "UIKit/UIView.hpp"
#include "UIKit/UIViewControllerTransitioning.hpp"

class UIViewController;
class UINavigationController;
class UITabBarController;
class UITabBarItem;
class UIPanGestureRecognizer;
using UIViewControllerPtr = std::shared_ptr<UIViewController>;
using UITabBarItemPtr = std::shared_ptr<UITabBarItem>;

enum class UIModalPresentationStyle {
    FullScreen = 0,
    PageSheet = 1,
    FormSheet = 2,
    CurrentContext = 3,
    Custom = 4,
    OverFullScreen = 5,
    OverCurrentContext = 6,
    Automatic = -2,  // a page sheet on the system version we report
};

enum class UIModalTransitionStyle { CoverVertical, FlipHorizontal, CrossDissolve, PartialCurl };

enum class UIStatusBarStyle { Default, LightContent, DarkContent };

// The navigation bar's view of a controller.
struct UINavigationItem {
    std::string title;
    bool hidesBackButton = false;
};

// Told when the user swipes a page sheet away.
class UIAdaptivePresentationControllerDelegate {
public:
    virtual ~UIAdaptivePresentationControllerDelegate() = default;
    virtual bool presentationControllerShouldDismiss(UIViewController& presented) { return true; }
    virtual void presentationControllerWillDismiss(UIViewController& presented) {}
    virtual void presentationControllerDidDismiss(UIViewController& presented) {}
};

class UIViewController : public UIResponder, public std::enable_shared_from_this<UIViewController> {
public:
    // Platform timings.
    static constexpr double kTransitionDuration = 0.35;
    // A page sheet's top below the status bar, and its corner radius.
    static constexpr CGFloat kSheetTopGap = 10;
    static constexpr CGFloat kSheetCornerRadius = 10;

    UIViewController();
    ~UIViewController() override;
    UIViewController(const UIViewController&) = delete;
    UIViewController& operator=(const UIViewController&) = delete;

    // The view, loaded on first use (loadView, then viewDidLoad).
    const UIViewPtr& view();
    UIViewPtr viewIfLoaded() const { return view_; }
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(UIViewPtr view);
    void loadViewIfNeeded() { view(); }

    // Lifecycle hooks.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) {}
    virtual void viewDidAppear(bool animated) {}
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated) {}
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}

    // Appearance as containers drive it: will... now, did... at endAppearanceTransition. Calls that
    // repeat the current direction do nothing; the calls reach the children that show.
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();
    // On screen (did appear, not yet told it will disappear).
    bool isAppeared() const { return appearance_ == Appearance::Appeared; }
    bool isVisibleOrAppearing() const {
        return appearance_ == Appearance::Appeared || appearance_ == Appearance::Appearing;
    }

    // Titles: setting the title also titles the tab bar item and the navigation item.
    const std::string& title() const { return title_; }
    virtual void setTitle(const std::string& title);
    const UITabBarItemPtr& tabBarItem();
    void setTabBarItem(UITabBarItemPtr item);
    UINavigationItem& navigationItem() { return navigationItem_; }

    // The enclosing containers, found through the parents.
    std::shared_ptr<UINavigationController> navigationController() const;
    std::shared_ptr<UITabBarController> tabBarController() const;
    UIViewControllerPtr parentViewController() const { return parent_.lock(); }

    // Child controllers.
    const std::vector<UIViewControllerPtr>& childViewControllers() const { return children_; }
    void addChildViewController(const UIViewControllerPtr& child);
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(UIViewController* parent) {}
    virtual void didMoveToParentViewController(UIViewController* parent) {}

    bool hidesBottomBarWhenPushed = false;

    // Modal presentation.
    UIModalPresentationStyle modalPresentationStyle = UIModalPresentationStyle::Automatic;
    UIModalTransitionStyle modalTransitionStyle = UIModalTransitionStyle::CoverVertical;
    std::weak_ptr<UIViewControllerTransitioningDelegate> transitioningDelegate;
    std::weak_ptr<UIAdaptivePresentationControllerDelegate> presentationControllerDelegate;
    // The controller this one (or an ancestor) is presented by, and the one it presents.
    UIViewControllerPtr presentingViewController() const;
    UIViewControllerPtr presentedViewController() const;
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const { return beingDismissed_; }
    // presentViewController:animated:completion:. The outermost ancestor presents; when it already
    // presents a controller, nothing is presented and a warning is logged.
    void presentViewController(const UIViewControllerPtr& controller, bool animated,
                               std::function<void()> completion = nullptr);
    // From the presented controller: dismisses it; from the presenter: dismisses what it presents.
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = nullptr);

    // Status bar wishes.
    virtual bool prefersStatusBarHidden() const { return false; }
    virtual UIStatusBarStyle preferredStatusBarStyle() const { return UIStatusBarStyle::Default; }

    UIResponder* nextResponder() const override;

protected:
    // Containers say which children take part in their appearance calls (default: the children
    // whose views are inside this view).
    virtual std::vector<UIViewControllerPtr> appearanceChildren() const;
    // Containers build their own view content here, after loadView and before viewDidLoad.
    virtual void containerViewDidLoad() {}
    // The transition context keeps the presented controller's own style (alerts override it).
    virtual UIModalPresentationStyle resolvedPresentationStyle() const;

private:
    friend class UIWindow;
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    struct Presentation;

    UIViewControllerPtr outermostAncestor();
    void dismissPresented(bool animated, std::function<void()> completion);
    void finishPresentation(bool completed, const UIViewControllerPtr& presented,
                            std::function<void()> completion);
    void finishDismissal(bool completed, const UIViewControllerPtr& presented,
                         std::function<void()> completion);
    void installSheetPan(const UIViewControllerPtr& presented);
    void sheetPanChanged(UIPanGestureRecognizer& pan);

    UIViewPtr view_;
    std::string title_;
    UITabBarItemPtr tabBarItem_;
    UINavigationItem navigationItem_;
    std::weak_ptr<UIViewController> parent_;
    std::vector<UIViewControllerPtr> children_;
    Appearance appearance_ = Appearance::Disappeared;
    bool appearanceAnimated_ = false;

    UIViewControllerPtr presented_;
    std::weak_ptr<UIViewController> presenting_;
    std::unique_ptr<Presentation> presentation_;  // on the presented controller
    bool beingPresented_ = false;
    bool beingDismissed_ = false;
};
