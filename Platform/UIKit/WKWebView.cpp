/*
 * Loads http and https pages through the HTTP client and shows either their extracted text or
 * their picture in a scroll view. loadRequest makes a navigation current and starts a task,
 * didReceive commits the answer, showContent parses and lays it out, and the delegate then hears
 * the outcome. The shared state is current_: an answer counts only while its navigation is still
 * the current one, so a stopped or replaced load cannot touch the view. Queued callbacks hold the
 * view weakly and do nothing once it is gone, except script completions, which do not need it.
 */
#include "UIKit/WKWebView.hpp"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "Foundation/DispatchQueue.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Network/HTTPClient.hpp"
#include "UIKit/UIDevice.hpp"

namespace {

// Applied on all four sides of the text: twice to the width, twice to the height.
constexpr CGFloat kTextMargin = 8;
// Tests: "navigator.userAgent" gives no value while set.
std::atomic<bool> gUserAgentUnavailable{false};

// Works on single bytes, which is sound for UTF-8 because bytes of multi-byte characters never
// equal these ASCII values. A no-break space is therefore kept as text and not collapsed.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::string lowercase(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char may hold for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool isWebURL(const std::string& url) {
    const std::string lower = lowercase(url.substr(0, 8));
    return (lower.starts_with("http://") && url.size() > 7) ||
           (lower.starts_with("https://") && url.size() > 8);
}

// Invalid bytes become U+FFFD, so the text can be laid out whatever the page sent.
std::string validUTF8(const std::string& text) {
    return isValidUTF8(text) ? text : fromUTF16(toUTF16(text));
}

// The text of a parsed page as a reader would see it: inline text flows with collapsed whitespace,
// block elements and <br> start new lines, preformatted text keeps its own line breaks.
class TextExtractor {
public:
    // Blank lines are dropped here, also those from <br><br> or preformatted text. For "<p>a
    // b</p>c" the walk leaves the lines "a b" and "c", joined as "a b\nc". Lines accumulate in the
    // object, so use a fresh extractor for each page.
    std::string text(xmlNode* root) {
        walk(root, false);
        std::string result;
        for (auto& line : lines_) {
            while (!line.empty() && line.back() == ' ') line.pop_back();
            if (line.empty()) continue;
            if (!result.empty()) result += '\n';
            result += line;
        }
        return result;
    }

private:
    // A match drops the element with its whole subtree. The title is left out of the text because
    // parseHTML reads it separately.
    static bool skipped(std::string_view name) {
        static constexpr std::string_view names[] = {"script", "style",  "head",   "noscript", "template",
                                                     "title",  "iframe", "object", "embed",    "svg"};
        return std::find(std::begin(names), std::end(names), name) != std::end(names);
    }
    static bool block(std::string_view name) {
        static constexpr std::string_view names[] = {
            "address", "article", "aside",   "blockquote", "body",  "caption",  "center",     "dd",
            "details", "dialog",  "div",     "dl",         "dt",    "fieldset", "figcaption", "figure",
            "footer",  "form",    "h1",      "h2",         "h3",    "h4",       "h5",         "h6",
            "header",  "hr",      "html",    "li",         "main",  "nav",      "ol",         "p",
            "pre",     "section", "summary", "table",      "tbody", "td",       "tfoot",      "th",
            "thead",   "tr",      "ul"};
        return std::find(std::begin(names), std::end(names), name) != std::end(names);
    }

    // Does nothing while the current line is empty, so nested blocks such as <div><p> start one
    // line, not two.
    void newLine() {
        if (!lines_.back().empty()) lines_.emplace_back();
    }
    void append(std::string_view content, bool preformatted) {
        for (char c : content) {
            if (preformatted) {
                // Only '\n' breaks the line and '\r' is dropped, so a CRLF pair gives one break.
                if (c == '\n') {
                    lines_.emplace_back();
                } else if (c != '\r') {
                    lines_.back() += c;
                }
            } else if (isSpace(c)) {
                // The check looks at the line built so far, not at this node's content, so
                // whitespace also collapses across nodes: "a " followed by " b" gives "a b".
                // Leading whitespace is dropped, which keeps a line of mere indentation empty for
                // newLine.
                if (!lines_.back().empty() && lines_.back().back() != ' ') lines_.back() += ' ';
            } else {
                lines_.back() += c;
            }
        }
    }
    // Visits the node and its following siblings in document order, recursing into children. The
    // preformatted flag is passed down, so elements nested in <pre> keep their line breaks too. A
    // null node ends the loop at once.
    void walk(xmlNode* node, bool preformatted) {
        for (xmlNode* child = node; child; child = child->next) {
            if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
                if (child->content) append(reinterpret_cast<const char*>(child->content), preformatted);
                continue;
            }
            if (child->type != XML_ELEMENT_NODE || !child->name) continue;
            const std::string name = lowercase(reinterpret_cast<const char*>(child->name));
            if (skipped(name)) continue;
            if (name == "br") {
                lines_.emplace_back();
                continue;
            }
            const bool isBlock = block(name);
            if (isBlock) newLine();
            walk(child->children, preformatted || name == "pre" || name == "textarea");
            if (isBlock) newLine();
        }
    }

    // Starts with one empty line and never shrinks during the walk, because newLine and append
    // call back() without checking for an empty vector.
    std::vector<std::string> lines_{std::string()};
};

// Depth first: a node's children are searched before its next sibling, so the first match in
// document order wins. Returns null for a null node or no match.
xmlNode* findElement(xmlNode* node, const char* name) {
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && node->name &&
            strcasecmp(reinterpret_cast<const char*>(node->name), name) == 0) {
            return node;
        }
        if (xmlNode* found = findElement(node->children, name)) return found;
    }
    return nullptr;
}

std::string collapsedText(xmlNode* element) {
    // Returns a newly allocated copy of the text of the element and its descendants, which must be
    // released with xmlFree.
    xmlChar* content = xmlNodeGetContent(element);
    if (!content) return {};
    std::string text;
    for (const char* p = reinterpret_cast<const char*>(content); *p; ++p) {
        if (isSpace(*p)) {
            if (!text.empty() && text.back() != ' ') text += ' ';
        } else {
            text += *p;
        }
    }
    xmlFree(content);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The charset parameter of a Content-Type field, lower case; empty when absent.
std::string charsetOf(const std::string& contentType) {
    const std::string lower = lowercase(contentType);
    auto at = lower.find("charset=");
    if (at == std::string::npos) return {};
    // Skips the 8 characters of "charset=". For 'text/html; Charset="UTF-8"; x=1' the match is at
    // 11, the value starts at 19, is cut at the next ';' and loses its quotes, giving "utf-8".
    std::string value = lower.substr(at + 8);
    value = value.substr(0, value.find(';'));
    std::erase_if(value, [](char c) { return c == '"' || c == '\'' || isSpace(c); });
    return value;
}

struct ParsedPage {
    std::string title;
    std::string text;
};

std::optional<ParsedPage> parseHTML(const std::string& body, const std::string& contentType,
                                    const std::string& url) {
    ParsedPage page;
    // An empty body is a valid empty page, so the load finishes; nullopt is kept for a body that
    // could not be parsed.
    if (body.empty()) return page;
    // Without a declared charset a body that is valid UTF-8 is read as UTF-8; otherwise libxml2 looks for
    // the page's own <meta> declaration.
    std::string encoding = charsetOf(contentType);
    if (encoding.empty() && isValidUTF8(body)) encoding = "utf-8";
    const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;
    htmlDocPtr doc = htmlReadMemory(body.data(), static_cast<int>(body.size()), url.c_str(),
                                    encoding.empty() ? nullptr : encoding.c_str(), options);
    if (!doc) {
        // An encoding libxml2 does not know: try again letting it detect one.
        if (!encoding.empty())
            doc = htmlReadMemory(body.data(), static_cast<int>(body.size()), url.c_str(), nullptr, options);
        if (!doc) return std::nullopt;
    }
    // May be null for a document without elements; findElement and TextExtractor accept that and
    // the page stays empty.
    xmlNode* root = xmlDocGetRootElement(doc);
    if (xmlNode* title = findElement(root, "title")) page.title = validUTF8(collapsedText(title));
    page.text = validUTF8(TextExtractor().text(root));
    // The nodes belong to the document, so this must come after the title and text have been
    // copied into strings.
    xmlFreeDoc(doc);
    return page;
}

NSError cancelledError(const std::string& url) {
    NSError error(NSURLErrorDomain, NSURLErrorCancelled, "cancelled");
    error.userInfo[NSURLErrorFailingURLStringErrorKey] = url;
    return error;
}

}  // namespace

WKWebView::WKWebView(const CGRect& frame, WKWebViewConfiguration configuration)
    : UIView(frame), configuration_(std::move(configuration)) {
    setBackgroundColor(UIColor::whiteColor());
    scrollView_ = std::make_shared<UIScrollView>(bounds());
    scrollView_->alwaysBounceVertical = true;
    addSubview(scrollView_);
    textLabel_ = std::make_shared<UILabel>();
    // Zero lifts the line limit, so the label can wrap to the full height measured in
    // layoutSubviews.
    textLabel_->setNumberOfLines(0);
    textLabel_->setFont(UIFont::systemFontOfSize(16));
    textLabel_->setTextColor(UIColor::blackColor());
    textLabel_->setLineBreakMode(NSLineBreakMode::ByWordWrapping);
    scrollView_->addSubview(textLabel_);
    imageView_ = std::make_shared<UIImageView>();
    imageView_->setContentMode(UIViewContentMode::ScaleAspectFit);
    imageView_->setHidden(true);
    scrollView_->addSubview(imageView_);
}

WKWebView::~WKWebView() {
    // Only the task is cancelled. Callbacks that still arrive fail to lock their weak pointer, so
    // the delegate hears nothing.
    if (task_) task_->cancel();
}

void WKWebView::setUserAgentUnavailable(bool unavailable) {
    gUserAgentUnavailable = unavailable;
}

std::string WKWebView::userAgent() const {
    if (!customUserAgent.empty()) return customUserAgent;
    std::string version;
    // Digits are kept, dots become underscores and other characters are dropped: "17.2.1" gives
    // "17_2_1".
    for (char c : UIDevice::currentDevice().systemVersion()) {
        if (std::isdigit(static_cast<unsigned char>(c)))
            version += c;
        else if (c == '.')
            version += '_';
    }
    if (version.empty()) version = "15_0";
    std::string agent = "Mozilla/5.0 (iPhone; CPU iPhone OS " + version +
                        " like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko)";
    if (!configuration_.applicationNameForUserAgent.empty())
        agent += " " + configuration_.applicationNameForUserAgent;
    return agent;
}

WKNavigationPtr WKWebView::loadRequest(HTTPRequest request) {
    // Comes first so that the old load's failure is queued ahead of the new load's start event.
    cancelCurrent(true);
    auto navigation = std::make_shared<WKNavigation>(request.url);
    current_ = navigation;
    url_ = request.url;
    loading_ = true;

    auto weak = weakOf(this);
    // Queued, so the caller can have the returned navigation before the first event. The lambda's
    // shared pointer keeps the navigation alive for the raw pointer given to the delegate.
    DispatchQueue::main()->async([weak, navigation] {
        auto self = weak.lock();
        if (!self) return;
        if (auto delegate = self->navigationDelegate.lock())
            delegate->webViewDidStartProvisionalNavigation(*self, navigation.get());
    });

    if (!isWebURL(request.url)) {
        NSError error(NSURLErrorDomain, NSURLErrorUnsupportedURL, "unsupported URL");
        error.userInfo[NSURLErrorFailingURLStringErrorKey] = request.url;
        // The load is over at once, so isLoading() is already false on return, while the failure
        // is queued behind the start event. url_ keeps the refused address.
        loading_ = false;
        current_ = nullptr;
        DispatchQueue::main()->async([weak, navigation, error] {
            if (auto self = weak.lock()) self->failProvisional(navigation, error);
        });
        return navigation;
    }
    // A User-Agent set on the request itself wins over customUserAgent and the default.
    if (request.valueForHTTPHeaderField("User-Agent").empty()) request.setValue(userAgent(), "User-Agent");
    task_ = HTTPClient::shared().dataTask(
        std::move(request), [weak, navigation](const HTTPResponse* response, const NSError* error) {
            if (auto self = weak.lock()) self->didReceive(navigation, response, error);
        });
    return navigation;
}

void WKWebView::stopLoading() {
    cancelCurrent(true);
}

void WKWebView::cancelCurrent(bool report) {
    if (!current_) return;
    WKNavigationPtr navigation = std::move(current_);
    // Cleared before the task is cancelled, so an answer delivered by or after the cancel no
    // longer matches in didReceive and the failure is reported once.
    current_ = nullptr;
    loading_ = false;
    if (auto task = std::move(task_)) task->cancel();
    if (!report) return;
    auto weak = weakOf(this);
    DispatchQueue::main()->async([weak, navigation, error = cancelledError(navigation->requestURL())] {
        if (auto self = weak.lock()) self->failProvisional(navigation, error);
    });
}

void WKWebView::failProvisional(const WKNavigationPtr& navigation, const NSError& error) {
    if (auto delegate = navigationDelegate.lock())
        delegate->webViewDidFailProvisionalNavigation(*this, navigation.get(), error);
}

void WKWebView::didReceive(const WKNavigationPtr& navigation, const HTTPResponse* response,
                           const NSError* error) {
    if (navigation != current_) return;   // stopped, or replaced by a newer load
    auto keepAlive = shared_from_this();  // a delegate may drop the view from inside its call
    task_ = nullptr;
    if (!response) {
        // State is reset before the delegate is called, so a loadRequest made from inside the
        // failure event starts clean and is not overwritten afterwards.
        current_ = nullptr;
        loading_ = false;
        failProvisional(navigation, error ? *error : NSError(NSURLErrorDomain, NSURLErrorUnknown));
        return;
    }
    // At commit the URL is already the answer's, while title and text are still the previous
    // page's until showContent runs.
    url_ = response->url;
    if (auto delegate = navigationDelegate.lock())
        delegate->webViewDidCommitNavigation(*this, navigation.get());
    if (current_ != navigation) return;  // the delegate started another load or stopped this one

    const bool shown = showContent(*response);
    // Cleared before the final event: a new load started there finds nothing to cancel, so this
    // finished navigation gets no extra cancellation failure.
    current_ = nullptr;
    loading_ = false;
    auto delegate = navigationDelegate.lock();
    if (!delegate) return;
    if (error) {
        // The answer broke off after its content had started: what arrived is shown, the load failed.
        delegate->webViewDidFailNavigation(*this, navigation.get(), *error);
    } else if (!shown) {
        NSError undecodable(NSURLErrorDomain, NSURLErrorCannotDecodeContentData, "cannot decode raw data");
        undecodable.userInfo[NSURLErrorFailingURLStringErrorKey] = response->url;
        delegate->webViewDidFailNavigation(*this, navigation.get(), undecodable);
    } else {
        delegate->webViewDidFinishNavigation(*this, navigation.get());
    }
}

bool WKWebView::showContent(const HTTPResponse& response) {
    const std::string type = response.MIMEType();
    // The old content goes first, so an answer that cannot be shown leaves an empty view rather
    // than the previous page.
    title_.clear();
    text_.clear();
    imageView_->setImage(nullptr);
    imageView_->setHidden(true);
    bool shown = true;
    if (type.starts_with("image/")) {
        if (auto image = UIImage::imageWithData(response.body)) {
            imageView_->setImage(image);
            imageView_->setHidden(false);
        } else {
            shown = false;
        }
    } else if (type == "text/plain") {
        // Shown as it came, without parsing, so markup characters stay visible. Types other than
        // images and plain text, a missing one included, go to the HTML parser.
        text_ = validUTF8(response.body);
    } else if (auto page = parseHTML(response.body, response.contentType, response.url)) {
        title_ = std::move(page->title);
        text_ = std::move(page->text);
    } else {
        shown = false;
    }
    textLabel_->setText(text_);
    scrollView_->setContentOffset({0, 0});
    setNeedsLayout();
    // Laid out now, so the frames and content size fit the new page before the delegate hears of
    // the end.
    layoutIfNeeded();
    return shown;
}

void WKWebView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    scrollView_->setFrame(b);
    CGFloat height = 0;
    if (!imageView_->isHidden() && imageView_->image()) {
        const CGSize size = imageView_->image()->size();
        // Scales the picture to the full width, keeping its proportions: 750 x 500 in a 375 wide
        // view gives 250. A zero width gives 0 instead of a division by zero.
        const CGFloat h = size.width > 0 ? b.size.width * size.height / size.width : 0;
        imageView_->setFrame({0, 0, b.size.width, h});
        height = h;
    }
    // Clamped because a view narrower than both margins, 16 points, would give a negative width.
    const CGFloat width = std::max<CGFloat>(0, b.size.width - 2 * kTextMargin);
    if (text_.empty()) {
        textLabel_->setFrame({kTextMargin, height, width, 0});
    } else {
        // The huge height leaves the text effectively unbounded. A fit of 100.2 is rounded up to
        // 101 so the last line is not cut, and adds 101 + 16 = 117 to the content height.
        const CGSize fit = textLabel_->sizeThatFits({width, 1e7});
        textLabel_->setFrame({kTextMargin, height + kTextMargin, width, std::ceil(fit.height)});
        height += std::ceil(fit.height) + 2 * kTextMargin;
    }
    scrollView_->setContentSize({b.size.width, height});
}

void WKWebView::evaluateJavaScript(
    const std::string& script,
    std::function<void(const nlohmann::json& result, const NSError* error)> completion) {
    std::string expression = script;
    while (!expression.empty() && (isSpace(expression.back()) || expression.back() == ';'))
        expression.pop_back();
    // For an empty or all-blank script find_first_not_of returns npos; the min turns that into a
    // valid count.
    expression.erase(0, std::min(expression.size(), expression.find_first_not_of(" \t\r\n\f")));

    // Answered now, as the page is now; delivered later, as the platform does.
    std::optional<nlohmann::json> result;
    // An empty optional means the expression is unsupported, whereas a JSON null inside it is an
    // answer without a value and is delivered without an error.
    if (expression == "navigator.userAgent")
        result = gUserAgentUnavailable ? nlohmann::json() : nlohmann::json(userAgent());
    else if (expression == "document.title")
        result = title_;
    if (!completion) return;
    if (result) {
        DispatchQueue::main()->async([completion, value = *result] { completion(value, nullptr); });
        return;
    }
    // The lambda below holds its own copy, so the error pointer the completion receives is valid
    // only during that call.
    NSError error(WKErrorDomain, WKErrorJavaScriptExceptionOccurred, "unsupported script");
    DispatchQueue::main()->async([completion, error] { completion(nlohmann::json(), &error); });
}
