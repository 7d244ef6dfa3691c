/*
 * Shows one page in a web view built on first demand. viewDidLoad puts up the loading overlay,
 * then createHtmlVCUI adds the page below the bar and requests requestUrl, which is read only
 * there and so must be set before the view loads. The navigation callbacks later take the overlay
 * away, with a message if the load really failed. Code that must not create the web view tests
 * webView_ directly instead of calling webView().
 */
#include "Common/Html5ViewController.hpp"

#include <algorithm>

#include "Common/QVLottieMgr.hpp"
#include "Common/SVProgressHUDCategory.hpp"
#include "Common/ScreenMetrics.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Network/HTTPRequest.hpp"
#include "UIKit/UINavigationController.hpp"
#include "UIKit/UIScreen.hpp"

// The delegate is cleared before loading stops, so that a cancellation cannot call back into a
// screen already being destroyed.
Html5ViewController::~Html5ViewController() {
    if (webView_) {
        webView_->navigationDelegate.reset();
        webView_->stopLoading();
        webView_.reset();
    }
}

const WKWebViewPtr& Html5ViewController::webView() {
    if (!webView_) {
        WKWebViewConfiguration configuration;
        configuration.preferences = WKPreferences{};
        webView_ = std::make_shared<WKWebView>(view()->frame(), configuration);
        webView_->navigationDelegate = sharedOf(this);
    }
    return webView_;
}

void Html5ViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    lottieLoadingView = QVLottieMgr::addLottieLoadingWithLottieView(nullptr, view()->bounds(), view());
    createHtmlVCUI();
}

// The height is what remains under the top offset: a view 736 high with offset 64 gives a page of
// 672. A view shorter than the offset gets height 0, not a negative one.
CGRect Html5ViewController::webViewFrame() {
    const CGFloat top = isTallScreen() ? 88 : 64;
    const CGSize size = view()->bounds().size;
    return CGRectMake(0, top, size.width, std::max<CGFloat>(0, size.height - top));
}

void Html5ViewController::createHtmlVCUI() {
    view()->addSubview(webView());
    webView()->setFrame(webViewFrame());
    // The overlay was made before the page; keep it above the page until the load ends.
    if (lottieLoadingView) view()->bringSubviewToFront(lottieLoadingView);
    webView()->loadRequest(HTTPRequest::GET(requestUrl));
}

void Html5ViewController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    // Layout can run before the page exists; testing the member keeps it from creating the web
    // view early.
    if (webView_) webView_->setFrame(webViewFrame());
}

void Html5ViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, animated);
}

void Html5ViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, animated);
}

// Finish and failure both end here, and a page can navigate again later; resetting the pointer
// makes every further call return at once.
void Html5ViewController::removeLoadingOverlay() {
    if (!lottieLoadingView) return;
    QVLottieMgr::removeLottieLoadingViewWithLottieView(lottieLoadingView);
    lottieLoadingView.reset();
}

void Html5ViewController::loadFailed(const NSError& error) {
    removeLoadingOverlay();
    // A cancelled load also arrives as an error, for instance when a new navigation replaces it,
    // so it ends without a message.
    if (error.domain == NSURLErrorDomain && error.code == NSURLErrorCancelled) return;
    SVProgressHUDCategory::SVProgressHUDShowRoundRectMsg(kLoadFailedMessage, nullptr);
}

void Html5ViewController::webViewDidFinishNavigation(WKWebView&, WKNavigation*) {
    removeLoadingOverlay();
}

void Html5ViewController::webViewDidFailProvisionalNavigation(WKWebView&, WKNavigation*,
                                                              const NSError& error) {
    loadFailed(error);
}

void Html5ViewController::webViewDidFailNavigation(WKWebView&, WKNavigation*, const NSError& error) {
    loadFailed(error);
}
