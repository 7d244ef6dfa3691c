#pragma once
// WKWebView: fetches a page through the HTTP client and shows its text (read with libxml2's HTML
// parser; the page's scripts never run) or its picture in a scroll view, with the navigation
// delegate's events in the platform's order and the evaluation of a few read-only expressions.

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Foundation/NSError.hpp"
#include "Network/HTTPRequest.hpp"
#include "Network/HTTPResponse.hpp"
#include "Network/HTTPTask.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIScrollView.hpp"
#include "UIKit/UIView.hpp"

class WKWebView;
using WKWebViewPtr = std::shared_ptr<WKWebView>;

inline constexpr const char* WKErrorDomain = "WKErrorDomain";
enum WKErrorCode : long {
    WKErrorUnknown = 1,
    WKErrorJavaScriptExceptionOccurred = 4,
};

// One load started by loadRequest; the delegate's calls name it.
class WKNavigation {
public:
    explicit WKNavigation(std::string url) : url_(std::move(url)) {}
    const std::string& requestURL() const { return url_; }

private:
    std::string url_;
};
using WKNavigationPtr = std::shared_ptr<WKNavigation>;

// Events of a load, each on the main queue: start; then either a provisional failure (no answer came:
// connection refused, time-out, cancelled by stopLoading or a newer load) or commit (an answer came,
// whatever its status) followed by finish, or by a failure when the content broke off or cannot be shown.
class WKNavigationDelegate {
public:
    virtual ~WKNavigationDelegate() = default;
    virtual void webViewDidStartProvisionalNavigation(WKWebView& webView, WKNavigation* navigation) {}
    virtual void webViewDidFailProvisionalNavigation(WKWebView& webView, WKNavigation* navigation,
                                                     const NSError& error) {}
    virtual void webViewDidCommitNavigation(WKWebView& webView, WKNavigation* navigation) {}
    virtual void webViewDidFinishNavigation(WKWebView& webView, WKNavigation* navigation) {}
    virtual void webViewDidFailNavigation(WKWebView& webView, WKNavigation* navigation,
                                          const NSError& error) {}
};

struct WKPreferences {
    double minimumFontSize = 0;
    bool javaScriptCanOpenWindowsAutomatically = false;
};

struct WKWebViewConfiguration {
    WKPreferences preferences;
    // Appended to the default user agent.
    std::string applicationNameForUserAgent = "Mobile/15E148";
};

class WKWebView : public UIView {
public:
    explicit WKWebView(const CGRect& frame = CGRectZero, WKWebViewConfiguration configuration = {});
    ~WKWebView() override;  // stops a load in flight without telling the delegate

    const WKWebViewConfiguration& configuration() const { return configuration_; }
    const UIScrollViewPtr& scrollView() const { return scrollView_; }
    std::weak_ptr<WKNavigationDelegate> navigationDelegate;

    // Main thread. Stops a load in flight first (its provisional failure is NSURLErrorCancelled).
    // Only http and https addresses load; others fail provisionally with NSURLErrorUnsupportedURL.
    WKNavigationPtr loadRequest(HTTPRequest request);
    // Cancels a load in flight: no finish; the delegate hears a provisional failure NSURLErrorCancelled.
    void stopLoading();

    // The address of the page shown or being loaded (after redirects once the answer came).
    const std::string& URL() const { return url_; }
    // The text of the page's <title>, whitespace collapsed.
    const std::string& title() const { return title_; }
    bool isLoading() const { return loading_; }
    // The text shown: block elements on lines of their own; no script, style or head content.
    const std::string& textContent() const { return text_; }

    // Replaces the whole user agent when not empty.
    std::string customUserAgent;
    // The user agent of this view: customUserAgent, else the mobile Safari agent for the reported system
    // version followed by the configuration's application name.
    std::string userAgent() const;

    // Tests: while set, "navigator.userAgent" answers no value (null, without an error), as a web
    // process that gave none.
    static void setUserAgentUnavailable(bool unavailable);

    // Only the expressions "navigator.userAgent" and "document.title" are answered (as JSON strings);
    // anything else fails with WKErrorJavaScriptExceptionOccurred and is not run. The completion
    // (optional) runs on the main queue, also when the view is gone by then.
    void evaluateJavaScript(
        const std::string& script,
        std::function<void(const nlohmann::json& result, const NSError* error)> completion);

    void layoutSubviews() override;

private:
    void didReceive(const WKNavigationPtr& navigation, const HTTPResponse* response, const NSError* error);
    // Shows the answer's body; false when it cannot be shown.
    bool showContent(const HTTPResponse& response);
    void cancelCurrent(bool report);
    void failProvisional(const WKNavigationPtr& navigation, const NSError& error);

    WKWebViewConfiguration configuration_;
    UIScrollViewPtr scrollView_;
    UILabelPtr textLabel_;
    UIImageViewPtr imageView_;
    WKNavigationPtr current_;
    HTTPTaskPtr task_;
    std::string url_;
    std::string title_;
    std::string text_;
    bool loading_ = false;
};
