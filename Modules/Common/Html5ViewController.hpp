#pragma once
// A pushed screen showing one web page (privacy policy, user agreement, tutorials) under the
// navigation bar, with a loading overlay until the page has loaded or failed.

#include <memory>
#include <string>

#include "UIKit/UIViewController.hpp"
#include "UIKit/WKWebView.hpp"

class Html5ViewController : public UIViewController, public WKNavigationDelegate {
public:
    // Shown when a page cannot be loaded.
    static constexpr const char* kLoadFailedMessage = "网页加载失败，请稍后重试";

    Html5ViewController() = default;
    ~Html5ViewController() override;

    // The page's address; set with the title before the screen is pushed.
    std::string requestUrl;
    // The loading overlay while the page loads; null once removed.
    UIViewPtr lottieLoadingView;

    // Created on first use, with this screen as its navigation delegate.
    const WKWebViewPtr& webView();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void createHtmlVCUI();

    void webViewDidStartProvisionalNavigation(WKWebView& webView, WKNavigation* navigation) override {}
    void webViewDidFinishNavigation(WKWebView& webView, WKNavigation* navigation) override;
    void webViewDidFailProvisionalNavigation(WKWebView& webView, WKNavigation* navigation,
                                             const NSError& error) override;
    void webViewDidFailNavigation(WKWebView& webView, WKNavigation* navigation,
                                  const NSError& error) override;

private:
    CGRect webViewFrame();
    void removeLoadingOverlay();
    void loadFailed(const NSError& error);

    WKWebViewPtr webView_;
};
