/*
 * Shows a web address in a full-screen sheet, fetching it once itself to decide what it is.
 * viewDidLoad builds the views and starts the fetch, and didReceive chooses between a failure
 * text, a configuration profile prompt and loading the address in the web view. A profile's bytes
 * wait in memory until answerProfile either writes them to the profiles folder or drops them.
 * Callbacks from the buttons and the fetch hold the controller weakly; the dismissal in done holds
 * it strongly so the delegate can be told.
 */
#include "UIKit/SFSafariViewController.hpp"

#include <algorithm>

#include "Foundation/AppContainer.hpp"
#include "Foundation/HandOff.hpp"
#include "Foundation/NSFileManager.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Foundation/SystemLog.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Network/HTTPClient.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/WKWebView.hpp"

namespace {

// Lower case, because names are lowered before being compared with it.
constexpr const char* kProfileExtension = ".mobileconfig";

bool isProfileAnswer(const HTTPResponse& response, const std::string& url) {
    if (response.MIMEType() == SFSafariViewController::kProfileMIMEType) return true;
    // A server that does not know the type sends the file under a generic one; the name tells.
    const auto parsed = NSURL::URLWithString(response.url.empty() ? url : response.url);
    return parsed && hasSuffix(lowercaseString(parsed->path()), kProfileExtension);
}

// A file name for the profile from the address's last component: no folders, no hidden names,
// bounded length, always with the profile extension.
std::string profileFileName(const std::string& url) {
    std::string name;
    // An address that does not parse leaves the name empty, and the fallback further down applies.
    if (auto parsed = NSURL::URLWithString(url)) name = parsed->lastPathComponent();
    std::string safe;
    // Separators and control characters become underscores, so the result stays a single path
    // component.
    for (char c : name) safe += (c == '/' || c == '\\' || c == '\0' || (unsigned char)c < 0x20) ? '_' : c;
    while (!safe.empty() && (safe.front() == '.' || safe.front() == ' ')) safe.erase(safe.begin());
    // The extension is 13 characters long and is removed in whatever case it came:
    // "Setup.MOBILECONFIG" becomes "Setup" and is returned as "Setup.mobileconfig".
    if (hasSuffix(lowercaseString(safe), kProfileExtension)) safe.resize(safe.size() - 13);
    // Cut before the extension is added, so a long name keeps its extension and the result is at
    // most 213 bytes.
    if (safe.size() > 200) safe.resize(200);
    // A name made only of dots and spaces, such as "..", has been stripped to nothing by now and
    // becomes "profile.mobileconfig".
    if (safe.empty()) safe = "profile";
    return safe + kProfileExtension;
}

UIButtonPtr promptButton(const std::string& title, const std::string& identifier, bool bold) {
    auto button = UIButton::buttonWithType(UIButtonType::System);
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(UIColor::colorWithRed(0, 122.0 / 255, 1, 1), UIControlStateNormal);
    if (bold) button->titleLabel()->setFont(UIFont::boldSystemFontOfSize(17));
    button->accessibilityIdentifier = identifier;
    return button;
}

}  // namespace

SFSafariViewController::SFSafariViewController(std::string url) : url_(std::move(url)) {
    // The sheet covers the screen; only its own button closes it, so the delegate always hears.
    modalPresentationStyle = UIModalPresentationStyle::FullScreen;
}

SFSafariViewControllerPtr SFSafariViewController::initWithURL(std::string url) {
    return std::make_shared<SFSafariViewController>(std::move(url));
}

SFSafariViewController::~SFSafariViewController() {
    // A fetch still under way has no one left to answer to.
    if (task_) task_->cancel();
}

std::string SFSafariViewController::downloadedProfilesFolder() {
    return AppContainer::home() + "/Profiles";
}

std::vector<std::string> SFSafariViewController::downloadedProfiles() {
    auto names = NSFileManager::defaultManager().contentsOfDirectoryAtPath(downloadedProfilesFolder());
    // The comparison is case-sensitive, which fits the files written here: profileFileName ends
    // each name with the lower-case extension.
    std::erase_if(names, [](const std::string& n) { return !hasSuffix(n, kProfileExtension); });
    std::sort(names.begin(), names.end());
    return names;
}

void SFSafariViewController::viewDidLoad() {
    const UIViewPtr& v = view();
    v->setBackgroundColor(UIColor::whiteColor());
    webView_ = std::make_shared<WKWebView>();
    v->addSubview(webView_);
    failureLabel_ = std::make_shared<UILabel>();
    failureLabel_->setNumberOfLines(0);
    failureLabel_->setTextAlignment(NSTextAlignment::Center);
    failureLabel_->setTextColor(UIColor::grayColor());
    failureLabel_->setHidden(true);
    v->addSubview(failureLabel_);

    bar_ = std::make_shared<UIView>();
    bar_->setBackgroundColor(UIColor::colorWithWhite(0.97, 1));
    v->addSubview(bar_);
    doneButton_ = promptButton(kDoneTitle, "safari.done", true);
    // The controller owns the button through its view, so a strong capture in the button's action
    // would keep both alive in a cycle.
    auto weak = weakOf(this);
    doneButton_->addTarget(
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->done();
        },
        UIControlEventTouchUpInside);
    bar_->addSubview(doneButton_);
    hostLabel_ = std::make_shared<UILabel>();
    hostLabel_->setTextAlignment(NSTextAlignment::Center);
    hostLabel_->setFont(UIFont::systemFontOfSize(15));
    if (auto parsed = NSURL::URLWithString(url_)) hostLabel_->setText(parsed->host());
    bar_->addSubview(hostLabel_);
    // Comes last, because the answer to the fetch uses the web view and the failure label made
    // above.
    startLoading();
}

void SFSafariViewController::viewDidLayoutSubviews() {
    const UIViewPtr& v = view();
    const CGSize size = v->bounds().size;
    const CGFloat top = v->safeAreaInsets().top;
    bar_->setFrame({{0, 0}, {size.width, top + kBarHeight}});
    doneButton_->setFrame({{8, top}, {64, kBarHeight}});
    // Leaves 80 on both sides, which keeps the host centred although only the left side has a
    // button: a width of 320 gives it 160. Narrower than 160, the width stops at zero.
    hostLabel_->setFrame({{80, top}, {std::max<CGFloat>(0, size.width - 160), kBarHeight}});
    const CGRect content{{0, top + kBarHeight},
                         {size.width, std::max<CGFloat>(0, size.height - top - kBarHeight)}};
    webView_->setFrame(content);
    failureLabel_->setFrame(CGRectInset(content, 30, 0));
    if (prompt_) {
        prompt_->setFrame(v->bounds());
        const CGFloat width = 270, height = 140;
        // Relies on offerProfile adding the box as the prompt's first subview.
        auto box = prompt_->subviews().front();
        box->setFrame({{(size.width - width) / 2, (size.height - height) / 2}, {width, height}});
    }
}

void SFSafariViewController::startLoading() {
    HandOff::record(url_);
    auto weak = weakOf(this);
    // The address is fetched here first: a profile never reaches the web view.
    task_ = HTTPClient::shared().dataTask(HTTPRequest::GET(url_),
                                          [weak](const HTTPResponse* response, const NSError* error) {
                                              if (auto self = weak.lock()) self->didReceive(response, error);
                                          });
}

void SFSafariViewController::didReceive(const HTTPResponse* response, const NSError* error) {
    // The fetch has been answered, so done and the destructor have nothing left to cancel.
    task_ = nullptr;
    // Only a missing response or a reported error counts as a failure; a response with an HTTP
    // error status goes on to the web view, which shows the server's page.
    if (!response || error) {
        failureLabel_->setText(std::string(kLoadFailedTitle) + "\n" +
                               (error ? error->localizedDescription : ""));
        failureLabel_->setHidden(false);
        webView_->setHidden(true);
        return;
    }
    // The status is checked as well, so an error page at an address ending in the profile
    // extension is not offered as a profile.
    if (response->isSuccess() && isProfileAnswer(*response, url_)) {
        HandOff::record(std::string(kProfileDownloadScheme) + ":" + std::to_string(response->body.size()) +
                        ":" + url_);
        offerProfile(response->body, profileFileName(url_));
        return;
    }
    // The web view makes its own request, so an ordinary page is fetched a second time and the
    // first body is not used.
    webView_->loadRequest(HTTPRequest::GET(url_));
}

void SFSafariViewController::offerProfile(const std::string& bytes, const std::string& name) {
    // Copied, because the prompt outlasts the response; nothing is written to disk before the user
    // allows it.
    profileBytes_ = bytes;
    profileName_ = name;
    prompt_ = std::make_shared<UIView>();
    prompt_->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
    auto box = std::make_shared<UIView>(CGRect{{0, 0}, {270, 140}});
    box->setBackgroundColor(UIColor::colorWithWhite(0.97, 1));
    box->layer()->setCornerRadius(13);
    prompt_->addSubview(box);
    auto message = std::make_shared<UILabel>(CGRect{{16, 16}, {238, 64}});
    message->setText(kProfilePrompt);
    message->setNumberOfLines(0);
    message->setTextAlignment(NSTextAlignment::Center);
    message->setFont(UIFont::systemFontOfSize(15));
    box->addSubview(message);
    auto weak = weakOf(this);
    auto ignore = promptButton(kIgnoreTitle, "safari.profile.ignore", false);
    // The two buttons fill the bottom of the box exactly: 135 + 135 is its width of 270, and 96 +
    // 44 its height of 140.
    ignore->setFrame({{0, 96}, {135, 44}});
    ignore->addTarget(
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->answerProfile(false);
        },
        UIControlEventTouchUpInside);
    auto allow = promptButton(kAllowTitle, "safari.profile.allow", true);
    allow->setFrame({{135, 96}, {135, 44}});
    allow->addTarget(
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->answerProfile(true);
        },
        UIControlEventTouchUpInside);
    box->addSubview(ignore);
    box->addSubview(allow);
    // Added after the bar and sized to the whole view, so the prompt also lies over the Done
    // button until it is answered.
    view()->addSubview(prompt_);
    // The prompt has no frame yet; the layout pass gives it one and centres the box.
    view()->setNeedsLayout();
}

void SFSafariViewController::answerProfile(bool allow) {
    // Answers once: a further call finds no prompt and changes nothing.
    if (!prompt_) return;
    prompt_->removeFromSuperview();
    prompt_ = nullptr;
    if (allow) {
        const std::string folder = downloadedProfilesFolder();
        NSError error;
        // The file is written only if the folder call succeeded, and whichever step fails leaves
        // its reason in the same error for the log.
        if (!NSFileManager::defaultManager().createDirectoryAtPath(folder, true, &error) ||
            !writeFileAtomically(folder + "/" + profileName_, profileBytes_, &error)) {
            SystemLog::write("Safari: the profile could not be kept: " + error.localizedDescription);
        }
    }
    // The bytes are released for either answer, and after a failed write too.
    profileBytes_.clear();
}

bool SFSafariViewController::isShowingProfilePrompt() const {
    return prompt_ != nullptr;
}

std::string SFSafariViewController::pageText() const {
    // The failure text stands in for the page when it is showing. Before viewDidLoad neither view
    // exists and the result is empty.
    if (failureLabel_ && !failureLabel_->isHidden()) return failureLabel_->text();
    return webView_ ? webView_->textContent() : std::string();
}

void SFSafariViewController::done() {
    // A second tap while the sheet is still being dismissed must not dismiss it or tell the
    // delegate again.
    if (finished_) return;
    finished_ = true;
    if (task_) task_->cancel();
    if (webView_) webView_->stopLoading();
    // The sheet stays alive until its delegate has heard, even when the presenter held the last
    // reference.
    auto self = sharedOf(this);
    // The delegate is looked up when the dismissal completes, so one that has gone by then is
    // simply not called.
    dismissViewControllerAnimated(true, [self] {
        if (auto d = self->delegate.lock()) d->safariViewControllerDidFinish(*self);
    });
}
