/*
 * Keeps decoded pictures in memory and their encoded bytes on disk, and makes scaled copies.
 * Pictures and copies sit in two lists ordered by last use, and share one cost total and one limit
 * under mutex_. Queued disk work runs in order on a serial queue and hands results to the main
 * queue; a disk load does not itself put the picture in memory. Background scaling requests are
 * drained newest first by a single run at a time, which the destructor waits for.
 */
#include "Network/WebImageCache.hpp"

#include <algorithm>

#include "Foundation/AppContainer.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/Digest.hpp"
#include "Foundation/NSFileManager.hpp"

namespace {

// The picture in a cache file. A damaged or foreign file would fail every time: it is removed so the
// next load downloads afresh.
UIImagePtr imageAtPath(const std::string& path, const WebImageDisplaySize& displaySize) {
    auto& files = NSFileManager::defaultManager();
    auto bytes = files.contentsAtPath(path);
    if (!bytes) return nullptr;
    auto image = imageForDisplay(*bytes, displaySize);
    if (!image) files.removeItemAtPath(path);
    return image;
}

// A setting that is absent, below 1 or not a number gives the default, so 0 here does not lift the
// limit as setMaxMemoryCost(0) does. The upper bound keeps the conversion to an integer in range.
std::size_t configuredMaxCost() {
    const double bytes = BuildSettings::number("maxWebImageMemoryBytes", 0);
    return bytes >= 1 && bytes < 1e18 ? static_cast<std::size_t>(bytes) : WebImageCache::kDefaultMaxMemoryCost;
}

}  // namespace

WebImageCache::WebImageCache(std::string diskFolder, DispatchQueuePtr scalingQueue)
    : diskFolder_(std::move(diskFolder)),
      ioQueue_(DispatchQueue::serial("WebImageCache.io")),
      scalingQueue_(scalingQueue ? std::move(scalingQueue) : DispatchQueue::serial("WebImageCache.scaling")),
      maxCost_(configuredMaxCost()) {}

// The background run uses this object through a plain pointer, so destruction must wait for it,
// even when it is queued but has not begun. The wait releases mutex_, which the run needs to
// finish.
WebImageCache::~WebImageCache() {
    std::unique_lock lock(mutex_);
    closing_ = true;  // copies not started are not made
    scalingDone_.wait(lock, [this] { return !scalingRuns_; });
}

// --- Memory -----------------------------------------------------------------------------------------

std::size_t WebImageCache::costForImage(const UIImagePtr& image) {
    // Four bytes a pixel: a 100 by 50 picture costs 20000. The sides are widened before
    // multiplying, so the product is not computed in int.
    if (!image || !image->CGImage()) return 0;
    const auto& bitmap = *image->CGImage();
    return static_cast<std::size_t>(bitmap.width()) * static_cast<std::size_t>(bitmap.height()) * 4;
}

UIImagePtr WebImageCache::imageFromMemoryCacheForKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    // Splicing moves the node to the front without invalidating the iterator held in index_.
    lru_.splice(lru_.begin(), lru_, it->second);
    return it->second->second;
}

void WebImageCache::storeImageInMemory(const UIImagePtr& image, const std::string& key) {
    if (!image) return;
    std::lock_guard lock(mutex_);
    // The old entry leaves first, so its cost is not counted twice. It is gone even if the new
    // picture then proves too large to keep.
    if (auto it = index_.find(key); it != index_.end()) {
        totalCost_ -= costForImage(it->second->second);
        lru_.erase(it->second);
        index_.erase(it);
    }
    const std::size_t cost = costForImage(image);
    // A picture over the whole limit would push out everything else and then itself.
    if (maxCost_ != 0 && cost > maxCost_) return;
    lru_.emplace_front(key, image);
    index_[key] = lru_.begin();
    totalCost_ += cost;
    evictLocked(maxCost_);
}

// The caller holds mutex_. A limit of 0 means none. Scaled copies go before pictures, since they
// can be made again from them: with a limit of 100, pictures costing 80 and copies costing 30 and
// 20, both copies go and the total stops at 80.
void WebImageCache::evictLocked(std::size_t limit) {
    if (limit == 0) return;
    while (totalCost_ > limit && !scaled_.empty()) dropScaledLocked(std::prev(scaled_.end()));
    while (totalCost_ > limit && !lru_.empty()) {
        totalCost_ -= costForImage(lru_.back().second);
        // The key lives in the list node, so the index entry is erased before the node is popped.
        index_.erase(lru_.back().first);
        lru_.pop_back();
    }
}

void WebImageCache::removeImageFromMemoryForKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = index_.find(key);
    if (it == index_.end()) return;
    // Scaled copies of this picture stay, as someone may still hold it; they are dropped once
    // their source has gone.
    totalCost_ -= costForImage(it->second->second);
    lru_.erase(it->second);
    index_.erase(it);
}

void WebImageCache::clearMemory() {
    std::lock_guard lock(mutex_);
    // Scaling requests still waiting are not touched, so their copies can enter the emptied cache
    // later.
    lru_.clear();
    index_.clear();
    scaled_.clear();
    scaledIndex_.clear();
    totalCost_ = 0;
}

// --- Scaled copies ------------------------------------------------------------------------------

namespace {
std::size_t bitmapCost(const CGImageRef& image) {
    return image ? static_cast<std::size_t>(image->width()) * static_cast<std::size_t>(image->height()) * 4
                 : 0;
}
}  // namespace

// The caller holds mutex_. The iterator is taken by value because callers pass the one stored in
// scaledIndex_, whose entry is erased here before the list node is.
void WebImageCache::dropScaledLocked(std::list<Scaled>::iterator it) {
    totalCost_ -= bitmapCost(it->copy);
    scaledIndex_.erase(it->key);
    scaled_.erase(it);
}

CGImageRef WebImageCache::scaledCopyFromMemory(const CGImageRef& image, int width, int height) {
    if (!image) return nullptr;
    std::lock_guard lock(mutex_);
    // The key contains the picture's address, which a new picture can reuse once the old one is
    // freed, so a hit also has to match the weak source.
    auto it = scaledIndex_.find(ScaledKey{image.get(), width, height});
    if (it == scaledIndex_.end()) return nullptr;
    if (it->second->source.lock() != image) {  // a copy of a picture that is gone
        dropScaledLocked(it->second);
        return nullptr;
    }
    scaled_.splice(scaled_.begin(), scaled_, it->second);
    return it->second->copy;
}

// The caller holds mutex_. An older copy under the same key is dropped first, which keeps
// totalCost_ and the index in step with the list.
void WebImageCache::keepScaledLocked(const CGImageRef& image, int width, int height, CGImageRef copy) {
    const ScaledKey key{image.get(), width, height};
    if (auto it = scaledIndex_.find(key); it != scaledIndex_.end()) dropScaledLocked(it->second);
    // Copies of pictures that are gone go first: they can never be asked for again.
    for (auto it = scaled_.begin(); it != scaled_.end();) {
        // The next position is taken before the drop, which invalidates it.
        auto next = std::next(it);
        if (it->source.expired()) dropScaledLocked(it);
        it = next;
    }
    const std::size_t cost = bitmapCost(copy);
    if (maxCost_ != 0 && cost > maxCost_) return;
    scaled_.push_front(Scaled{key, image, std::move(copy)});
    scaledIndex_[key] = scaled_.begin();
    totalCost_ += cost;
    evictLocked(maxCost_);
}

// Scales on the caller's thread without holding the lock. Two threads may therefore make the same
// copy, and the later one replaces the earlier. A copy too large to keep is still returned.
CGImageRef WebImageCache::scaledCopy(const CGImageRef& image, int width, int height) {
    if (auto kept = scaledCopyFromMemory(image, width, height)) return kept;
    CGImageRef copy = CGImageCreateScaledCopy(image, width, height);
    if (!copy) return nullptr;
    std::lock_guard lock(mutex_);
    keepScaledLocked(image, width, height, copy);
    return copy;
}

// ready runs after a copy has been made for this request. It is not called when the copy is
// already kept, the size is not positive, the cache is closing or the scaling fails.
void WebImageCache::makeScaledCopyInBackground(const CGImageRef& image, int width, int height,
                                               std::function<void()> ready) {
    if (!image || width <= 0 || height <= 0) return;
    const ScaledKey key{image.get(), width, height};
    std::lock_guard lock(mutex_);
    if (closing_) return;
    if (auto kept = scaledIndex_.find(key); kept != scaledIndex_.end() && kept->second->source.lock() == image)
        return;
    // Requests for the same picture and size share one entry, so the copy is made once and their
    // callbacks wait together.
    auto [it, first] = scaling_.try_emplace(key);
    if (!first && it->second.source.lock() != image) {
        // Asked for a picture that is gone, at an address a new one now has: start afresh.
        it->second = Scaling{};
        first = true;
        // The key is queued again below and must not stand in the order twice.
        std::erase(scalingOrder_, key);
    }
    if (ready) it->second.waiting.push_back(std::move(ready));
    if (first) {
        it->second.source = image;
        scalingOrder_.push_back(key);
    } else if (auto queued = std::find(scalingOrder_.begin(), scalingOrder_.end(), key);
               queued != scalingOrder_.end()) {
        // With A, B, C waiting, asking for A again gives B, C, A, and the run takes from the back.
        // A key not found in the order is being scaled right now, so it is enough to have added
        // its callback.
        std::rotate(queued, std::next(queued), scalingOrder_.end());  // asked again: now the latest
    }
    // The flag is set under the lock when the run is queued, not when it begins, so a second
    // request cannot queue another.
    if (!scalingRuns_ && !scalingOrder_.empty()) {
        scalingRuns_ = true;
        scalingQueue_->async([this] { makeScaledCopies(); });
    }
}

// Holds mutex_ except while scaling, so lookups and new requests go on during the slow step.
// Requests added meanwhile are picked up by the same loop.
void WebImageCache::makeScaledCopies() {
    std::unique_lock lock(mutex_);
    while (!closing_ && !scalingOrder_.empty()) {
        const ScaledKey key = scalingOrder_.back();
        scalingOrder_.pop_back();
        // The strong reference keeps the picture, and so its address, alive while the lock is
        // released. If the picture has already gone, nothing is scaled and the entry is dropped.
        CGImageRef image = scaling_[key].source.lock();
        CGImageRef copy;
        if (image) {
            lock.unlock();
            copy = CGImageCreateScaledCopy(image, key.width, key.height);
            lock.lock();
        }
        // The entry is looked up afresh, because the map may have changed while the lock was
        // released.
        auto it = scaling_.find(key);
        if (it == scaling_.end()) continue;
        std::vector<std::function<void()>> waiting;
        if (it->second.source.lock() == image) {  // not asked afresh for a new picture meanwhile
            waiting.swap(it->second.waiting);
            scaling_.erase(it);
        }
        // With no copy made, the callbacks taken from the entry are discarded uncalled.
        if (!copy) continue;
        // The copy is stored before the callbacks are queued, so they can find it in memory unless
        // the limit kept it out.
        keepScaledLocked(image, key.width, key.height, copy);
        for (auto& ready : waiting) DispatchQueue::main()->async(std::move(ready));
    }
    if (closing_) {
        scaling_.clear();
        scalingOrder_.clear();
    }
    scalingRuns_ = false;
    // Notified with the lock still held: once it is released the destructor may finish, and no
    // member may be used after that.
    scalingDone_.notify_all();
}

std::size_t WebImageCache::scaledCopyCount() const {
    std::lock_guard lock(mutex_);
    return scaled_.size();
}

std::size_t WebImageCache::waitingScaledCopyCount() const {
    std::lock_guard lock(mutex_);
    return scalingOrder_.size();
}

std::size_t WebImageCache::memoryCount() const {
    std::lock_guard lock(mutex_);
    return lru_.size();
}

std::size_t WebImageCache::totalMemoryCost() const {
    std::lock_guard lock(mutex_);
    return totalCost_;
}

std::size_t WebImageCache::maxMemoryCost() const {
    std::lock_guard lock(mutex_);
    return maxCost_;
}

void WebImageCache::setMaxMemoryCost(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    // Lowering the limit evicts at once; 0 lifts it and evicts nothing.
    maxCost_ = bytes;
    evictLocked(maxCost_);
}

// --- Disk -------------------------------------------------------------------------------------------

std::string WebImageCache::diskCachePath() const {
    return diskFolder_.empty() ? AppContainer::cachesPath() + "/WebImageCache" : diskFolder_;
}

// A digest gives a name of fixed length without the slashes a key such as a URL may contain.
std::string WebImageCache::fileNameForKey(const std::string& key) {
    return md5Hex(key);
}

std::string WebImageCache::cachePathForKey(const std::string& key) const {
    return diskCachePath() + "/" + fileNameForKey(key);
}

// Reads on the caller's thread, so it is not ordered against jobs waiting on ioQueue_.
UIImagePtr WebImageCache::diskImageForKeyBlocking(const std::string& key, const WebImageDisplaySize& displaySize) {
    return imageAtPath(cachePathForKey(key), displaySize);
}

bool WebImageCache::storeDataToDiskBlocking(const std::string& data, const std::string& key) {
    const std::string folder = diskCachePath();
    auto& files = NSFileManager::defaultManager();
    if (!files.createDirectoryAtPath(folder, true)) return false;
    return writeFileAtomically(folder + "/" + fileNameForKey(key), data);
}

void WebImageCache::queryDiskCacheForKey(const std::string& key, std::function<void(UIImagePtr)> done,
                                         WebImageDisplaySize displaySize) {
    // The path is fixed now, on the caller's thread, so the installation in force decides.
    const std::string path = cachePathForKey(key);
    ioQueue_->async([path, done = std::move(done), displaySize = std::move(displaySize)] {
        UIImagePtr image = imageAtPath(path, displaySize);
        // done gets null when the file is missing or cannot be decoded. It is called without a
        // test, so it must not be empty.
        DispatchQueue::main()->async([done, image] { done(image); });
    });
}

void WebImageCache::storeDataToDisk(std::string data, const std::string& key) {
    const std::string folder = diskCachePath();
    const std::string path = folder + "/" + fileNameForKey(key);
    ioQueue_->async([folder, path, data = std::move(data)] {
        // The folder is created inside the job, since a clearDisk queued earlier may just have
        // removed it. A failure here is not reported to the caller.
        if (NSFileManager::defaultManager().createDirectoryAtPath(folder, true))
            writeFileAtomically(path, data);
    });
}

void WebImageCache::removeImageFromDiskForKey(const std::string& key) {
    const std::string path = cachePathForKey(key);
    // The job captures the path and not the cache, so it does not depend on the cache still
    // existing.
    ioQueue_->async([path] { NSFileManager::defaultManager().removeItemAtPath(path); });
}

void WebImageCache::clearDisk(std::function<void()> done) {
    const std::string folder = diskCachePath();
    // Being on the serial queue, this removes what earlier stores wrote and leaves later ones
    // alone. done may be empty, and is queued whether or not the removal succeeded.
    ioQueue_->async([folder, done = std::move(done)] {
        NSFileManager::defaultManager().removeItemAtPath(folder);
        if (done) DispatchQueue::main()->async(done);
    });
}
