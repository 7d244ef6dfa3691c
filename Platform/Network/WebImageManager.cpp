/*
 * Takes a picture request through the memory cache, the disk cache and an HTTP download, in that
 * order, and hands the outcome to every caller waiting on that address. The shared state is a
 * table of loads keyed by address; later callers join the load already there. The table has no
 * lock, so it belongs to the main thread, and only decoding leaves it for the global queue. Each
 * asynchronous step holds the state weakly and goes on only while its load is still in the table,
 * so taking a load out of the table is what ends it.
 */
#include "Network/WebImageManager.hpp"

#include <algorithm>
#include <cctype>
#include <unordered_map>
#include <vector>

#include "Foundation/BuildSettings.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/RunLoop.hpp"

namespace {

struct Waiter {
    long id;
    WebImageCompletion completion;
    WebImageDisplaySize displaySize;
};

// The work for one address: a disk look-up, then possibly a download and a decode. Every waiter is
// told the one outcome.
struct Load {
    std::string url;
    std::vector<Waiter> waiters;
    HTTPTaskPtr task;

    // What every waiter needs: the largest of their sizes; the whole picture when one needs it whole.
    WebImageDisplaySize displaySize() const {
        // The returned function owns copies of the waiters' size functions, so it can run on a
        // decoding thread without touching the waiter list.
        std::vector<WebImageDisplaySize> sizes;
        for (const auto& waiter : waiters) {
            if (!waiter.displaySize) return nullptr;
            sizes.push_back(waiter.displaySize);
        }
        if (sizes.empty()) return nullptr;
        return [sizes = std::move(sizes)](CGSize picture) {
            CGSize largest{0, 0};
            // Width and height are maximised separately: needs of 100×50 and 60×80 give 100×80,
            // which covers both.
            for (const auto& size : sizes) {
                const CGSize needed = size(picture);
                largest = {std::max(largest.width, needed.width), std::max(largest.height, needed.height)};
            }
            return largest;
        };
    }
};

NSError makeError(long code, const std::string& description, const std::string& url) {
    NSError error(WebImageErrorDomain, code, description);
    error.userInfo[NSURLErrorFailingURLStringErrorKey] = url;
    return error;
}

long long configuredMaxBytes() {
    const double bytes = BuildSettings::number("maxPictureDownloadBytes", 0);
    // A setting below 1, not a number or too big for a long long falls back to the default, since
    // casting an out-of-range double is undefined.
    return bytes >= 1 && bytes < 9e18 ? static_cast<long long>(bytes) : HTTPRequest::kDefaultMaxBodyBytes;
}

}  // namespace

struct WebImageManager::State : std::enable_shared_from_this<WebImageManager::State> {
    WebImageCache cache;
    HTTPClient* client;
    double downloadTimeout = 15;
    long long maxDownloadBytes = configuredMaxBytes();
    std::unordered_map<std::string, std::shared_ptr<Load>> loads;
    // Ids are never reused within one manager, so cancelling an old operation cannot remove a
    // newer waiter for the same address.
    long nextWaiter = 1;

    State(std::string folder, HTTPClient* client) : cache(std::move(folder)), client(client) {}

    // The load for url if it is still the one in flight (a cancelled or finished load is not).
    std::shared_ptr<Load> current(const std::shared_ptr<Load>& load) const {
        auto it = loads.find(load->url);
        // Pointers are compared, not just addresses: after a cancel and a new request the same
        // address maps to another Load, and callbacks of the old one must stop here.
        return it != loads.end() && it->second == load ? load : nullptr;
    }

    void finish(const std::shared_ptr<Load>& load, const UIImagePtr& image, const NSError* error,
                WebImageCacheType type) {
        if (!current(load)) return;
        // Out of the table first, so a completion that asks again starts from the caches.
        loads.erase(load->url);
        // The list is moved to a local because completions are free to call back into the manager
        // while the loop runs.
        auto waiters = std::move(load->waiters);
        for (auto& waiter : waiters) {
            if (waiter.completion) waiter.completion(image, error, type, load->url);
        }
    }

    void start(const std::shared_ptr<Load>& load) {
        cache.queryDiskCacheForKey(
            load->url,
            [weak = weak_from_this(), load](UIImagePtr image) {
                auto self = weak.lock();
                if (!self || !self->current(load)) return;
                if (image) {
                    // Stored before the waiters are told, so a completion that asks for the same
                    // address again can be answered from memory.
                    self->cache.storeImageInMemory(image, load->url);
                    self->finish(load, image, nullptr, WebImageCacheType::Disk);
                } else {
                    self->download(load);
                }
            },
            load->displaySize());
    }

    void download(const std::shared_ptr<Load>& load) {
        HTTPRequest request = HTTPRequest::GET(load->url);
        request.timeoutInterval = downloadTimeout;
        request.maxBodyBytes = maxDownloadBytes;
        request.setValue("image/*,*/*;q=0.8", "Accept");
        // The task is kept so that a cancel can stop the transfer. It is null during the disk
        // look-up and the decoding; a cancel then only removes the load, and the next current()
        // check ends the chain.
        load->task = client->dataTask(
            std::move(request),
            [weak = weak_from_this(), load](const HTTPResponse* response, const NSError* error) {
                auto self = weak.lock();
                if (!self || !self->current(load)) return;
                load->task = nullptr;
                if (error) {
                    self->finish(load, nullptr, error, WebImageCacheType::None);
                    return;
                }
                // The response is read only once an error has been ruled out.
                if (!response->isSuccess()) {
                    // The error lives on this stack frame. finish() runs the completions before it
                    // returns, so the pointer they get is valid only during the call.
                    NSError bad =
                        makeError(WebImageErrorInvalidDownloadStatusCode,
                                  "Download marked as failed because of invalid response status code " +
                                      std::to_string(response->statusCode),
                                  load->url);
                    bad.userInfo[HTTPStatusCodeErrorKey] = response->statusCode;
                    self->finish(load, nullptr, &bad, WebImageCacheType::None);
                    return;
                }
                self->decode(load, response->body);
            });
    }

    void decode(const std::shared_ptr<Load>& load, std::string bytes) {
        // The display size is worked out here, before the hop to the global queue, because it
        // reads the waiter list. Callers that joined during the download are therefore counted.
        DispatchQueue::global()->async([weak = weak_from_this(), load, displaySize = load->displaySize(),
                                        bytes = std::move(bytes)]() mutable {
            UIImagePtr image = bytes.empty() ? nullptr : imageForDisplay(bytes, displaySize);
            // The bytes travel back with the picture: they are what goes to disk, and their being
            // empty selects the error text.
            DispatchQueue::main()->async([weak, load, image, bytes = std::move(bytes)]() mutable {
                auto self = weak.lock();
                if (!self || !self->current(load)) return;
                if (!image) {
                    NSError bad =
                        makeError(WebImageErrorBadImageData,
                                  bytes.empty() ? "Downloaded image has 0 pixels"
                                                : "Downloaded image is not a picture that can be decoded",
                                  load->url);
                    self->finish(load, nullptr, &bad, WebImageCacheType::None);
                    return;
                }
                self->cache.storeImageInMemory(image, load->url);
                // The disk gets the downloaded bytes, not the decoded picture, so a later request
                // can decode them at a larger size. This comes after the decoding check, so a body
                // that does not decode is not stored.
                self->cache.storeDataToDisk(std::move(bytes), load->url);
                self->finish(load, image, nullptr, WebImageCacheType::None);
            });
        });
    }

    void cancelWaiter(const std::string& url, long id) {
        auto it = loads.find(url);
        if (it == loads.end()) return;
        // A second owner keeps the load alive after the table entry is erased below.
        auto load = it->second;
        std::erase_if(load->waiters, [id](const Waiter& w) { return w.id == id; });
        if (!load->waiters.empty()) return;
        loads.erase(it);
        // The load has already left the table, so should the cancelled task still report back,
        // current() turns it away.
        if (load->task) load->task->cancel();
    }

    void cancelAll() {
        // The whole table is detached before any task is cancelled, so nothing that happens during
        // a cancel can disturb the loop. The waiters are dropped with it, uncalled.
        auto all = std::move(loads);
        loads.clear();
        for (auto& [url, load] : all) {
            if (load->task) load->task->cancel();
        }
    }
};

namespace {

// One caller's handle, naming its waiter by address and id. It holds the state weakly, so it may
// outlive the manager, and cancelling is then harmless. isCancelled() reports only a cancel made
// through this handle, not the manager's cancelAll().
class Operation final : public WebImageOperation {
public:
    Operation(std::weak_ptr<WebImageManager::State> state, std::string url, long id)
        : state_(std::move(state)), url_(std::move(url)), id_(id) {}

    void cancel() override {
        if (cancelled_) return;
        cancelled_ = true;
        if (auto state = state_.lock()) state->cancelWaiter(url_, id_);
    }
    bool isCancelled() const override { return cancelled_; }

private:
    std::weak_ptr<WebImageManager::State> state_;
    std::string url_;
    long id_;
    bool cancelled_ = false;
};

}  // namespace

WebImageManager& WebImageManager::shared() {
    // Never destroyed: completions queued at exit must not find a dead manager.
    static WebImageManager* manager = new WebImageManager();
    return *manager;
}

// A client passed in is kept as a plain pointer and not owned, so it must outlive the manager.
WebImageManager::WebImageManager(std::string diskFolder, HTTPClient* client)
    : state_(std::make_shared<State>(std::move(diskFolder), client ? client : &HTTPClient::shared())) {}

WebImageManager::~WebImageManager() {
    state_->cancelAll();
}

WebImageCache& WebImageManager::imageCache() {
    return state_->cache;
}

bool WebImageManager::isLoadableURL(const std::string& url) {
    auto schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos || schemeEnd + 3 >= url.size()) return false;
    std::string scheme = url.substr(0, schemeEnd);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme == "http" || scheme == "https";
}

WebImageOperationPtr WebImageManager::loadImageWithURL(const std::string& url,
                                                       WebImageCompletion completion,
                                                       WebImageDisplaySize displaySize) {
    if (!isLoadableURL(url)) {
        NSError error =
            makeError(WebImageErrorInvalidURL,
                      url.empty() ? "Image url is nil" : "Image url is not an http or https address", url);
        if (completion) completion(nullptr, &error, WebImageCacheType::None, url);
        return nullptr;
    }
    // A kept picture too small for this use counts as a miss, and the request goes on to the disk
    // and then the network.
    if (auto image = state_->cache.imageFromMemoryCacheForKey(url);
        image && imageCoversDisplaySize(image, displaySize)) {
        if (completion) completion(image, nullptr, WebImageCacheType::Memory, url);
        return nullptr;
    }
    const long id = state_->nextWaiter++;
    // The look-up inserts a null entry for a new address, and that null is what marks the load as
    // fresh.
    auto& load = state_->loads[url];
    const bool fresh = !load;
    if (fresh) {
        load = std::make_shared<Load>();
        load->url = url;
    }
    // The waiter must be added before start(), which reads the display size from the list at once;
    // an empty list would ask for the whole picture.
    load->waiters.push_back({id, std::move(completion), std::move(displaySize)});
    if (fresh) state_->start(load);
    return std::make_shared<Operation>(state_, url, id);
}

long long WebImageManager::maxDownloadBytes() const {
    return state_->maxDownloadBytes;
}

void WebImageManager::setMaxDownloadBytes(long long bytes) {
    state_->maxDownloadBytes = bytes;
}

double WebImageManager::downloadTimeout() const {
    return state_->downloadTimeout;
}

void WebImageManager::setDownloadTimeout(double seconds) {
    state_->downloadTimeout = seconds;
}

std::size_t WebImageManager::runningLoadCount() const {
    return state_->loads.size();
}

void WebImageManager::cancelAll() {
    state_->cancelAll();
}
