/*
 * Looks a product up by its store identifier and shows the name and version found under a bar with
 * a done button. A load cancels the one before it and clears the stored result; the HTTP answer
 * then fills the fields, refreshes the labels and last of all calls the completion. Loading and
 * view creation may come in either order, because showProduct() does nothing until the labels
 * exist and viewDidLoad() ends by calling it. The callbacks hold the controller weakly, so a
 * running request does not keep the page alive.
 */
#include "UIKit/SKStoreProductViewController.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "Foundation/BuildSettings.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/JSONParse.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Network/HTTPClient.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UILabel.hpp"

namespace {

// A lookup field as text (the service sends numbers for some).
std::string textOf(const nlohmann::json& object, const char* key) {
    // A missing key, null, boolean, array or object gives an empty string, so callers have one
    // case to test.
    auto it = object.find(key);
    if (it == object.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number()) return it->dump();
    return {};
}

}  // namespace

SKStoreProductViewController::SKStoreProductViewController() = default;

SKStoreProductViewController::~SKStoreProductViewController() {
    // A cancelled answer returns before the completion, so destroying the page during a load
    // leaves the caller's completion uncalled.
    if (task_) task_->cancel();
}

void SKStoreProductViewController::loadProductWithParameters(
    const std::map<std::string, std::string>& parameters, Completion completion) {
    // The earlier request has to end first, or its late answer could fill the cleared fields with
    // the previous product.
    if (task_) task_->cancel();
    loaded_ = false;
    name_.clear();
    version_.clear();
    auto it = parameters.find(SKStoreProductParameterITunesItemIdentifier);
    const std::string identifier = it == parameters.end() ? std::string() : it->second;
    auto weak = weakOf(this);
    if (identifier.empty()) {
        // Posted, so the completion never runs inside this call. The error is built in the block
        // because the completion gets a pointer that is valid just for its call.
        DispatchQueue::main()->async([completion] {
            NSError error(SKErrorDomain, SKErrorStoreProductNotAvailable, "no product identifier");
            if (completion) completion(false, &error);
        });
        return;
    }
    const std::string url = BuildSettings::string("appStoreLookupBase") +
                            "/lookup?id=" + HTTPRequest::formEncodeComponent(identifier);
    task_ = HTTPClient::shared().dataTask(HTTPRequest::GET(url), [weak, completion, identifier](
                                                                     const HTTPResponse* response,
                                                                     const NSError* error) {
        auto self = weak.lock();
        // A replaced or cancelled load ends quietly.
        if (error && error->code == NSURLErrorCancelled) return;
        // Must stay below the cancelled return: by the time a cancelled load reports, task_ may
        // already hold its replacement.
        if (self) self->task_ = nullptr;
        if (error || !response) {
            if (completion) completion(false, error);
            return;
        }
        const auto answer = parseJSON(response->body);
        const nlohmann::json* product = nullptr;
        // A failing status, a body that is no object and a missing, empty or non-array "results"
        // all leave product null and end in the same not-available error.
        if (response->isSuccess() && answer.is_object()) {
            auto results = answer.find("results");
            if (results != answer.end() && results->is_array() && !results->empty() &&
                results->front().is_object())
                product = &results->front();
        }
        if (!product) {
            NSError notFound(SKErrorDomain, SKErrorStoreProductNotAvailable, "the product is not available");
            if (completion) completion(false, &notFound);
            return;
        }
        // If the page is gone the fields are skipped, but the completion still hears the outcome.
        if (self) {
            self->name_ = textOf(*product, "trackName");
            if (self->name_.empty()) self->name_ = textOf(*product, "trackId");
            // The identifier was checked to be non-empty above, so a loaded product has some name
            // to show.
            if (self->name_.empty()) self->name_ = identifier;
            self->version_ = textOf(*product, "version");
            self->loaded_ = true;
            self->showProduct();
        }
        if (completion) completion(true, nullptr);
    });
}

void SKStoreProductViewController::viewDidLoad() {
    const UIViewPtr& v = view();
    v->setBackgroundColor(UIColor::whiteColor());
    bar_ = std::make_shared<UIView>();
    bar_->setBackgroundColor(UIColor::colorWithWhite(0.97, 1));
    v->addSubview(bar_);
    doneButton_ = UIButton::buttonWithType(UIButtonType::System);
    doneButton_->setTitle(kDoneTitle, UIControlStateNormal);
    doneButton_->setTitleColor(UIColor::colorWithRed(0, 122.0 / 255, 1, 1), UIControlStateNormal);
    doneButton_->titleLabel()->setFont(UIFont::boldSystemFontOfSize(17));
    doneButton_->accessibilityIdentifier = "store.done";
    auto weak = weakOf(this);
    doneButton_->addTarget(
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->done();
        },
        UIControlEventTouchUpInside);
    bar_->addSubview(doneButton_);
    nameLabel_ = std::make_shared<UILabel>();
    nameLabel_->setFont(UIFont::boldSystemFontOfSize(22));
    nameLabel_->setNumberOfLines(2);
    versionLabel_ = std::make_shared<UILabel>();
    versionLabel_->setFont(UIFont::systemFontOfSize(15));
    versionLabel_->setTextColor(UIColor::grayColor());
    v->addSubview(nameLabel_);
    v->addSubview(versionLabel_);
    showProduct();
}

void SKStoreProductViewController::viewDidLayoutSubviews() {
    const UIViewPtr& v = view();
    const CGFloat width = v->bounds().size.width;
    bar_->setFrame({{0, 0}, {width, kBarHeight}});
    doneButton_->setFrame({{width - 72, 0}, {64, kBarHeight}});
    // Below a width of 40 the margins would make the label's width negative; 320 gives 280.
    nameLabel_->setFrame({{20, kBarHeight + 24}, {std::max<CGFloat>(0, width - 40), 60}});
    versionLabel_->setFrame({{20, kBarHeight + 88}, {std::max<CGFloat>(0, width - 40), 20}});
}

void SKStoreProductViewController::showProduct() {
    if (!nameLabel_) return;
    nameLabel_->setText(name_);
    versionLabel_->setText(version_.empty() ? std::string() : "版本 " + version_);
}

void SKStoreProductViewController::done() {
    if (auto d = delegate.lock()) {
        // The delegate may drop the last reference to the page while dismissing it; this keeps the
        // object alive until the call returns.
        auto self = shared_from_this();
        d->productViewControllerDidFinish(*this);
    } else {
        dismissViewControllerAnimated(true);
    }
}
