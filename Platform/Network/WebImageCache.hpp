#pragma once
// The web-image cache: decoded pictures in memory (least recently used out first, bounded by their
// bitmap bytes) and the downloaded bytes on disk, one file per address named by the address's MD5.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Foundation/DispatchQueue.hpp"
#include "Graphics/ImageDecoding.hpp"
#include "Graphics/UIImage.hpp"

// Where a loaded picture came from.
enum class WebImageCacheType { None, Disk, Memory };

// The pixel size one use of a picture needs (see imageForDisplay).
using WebImageDisplaySize = ImageDisplaySize;

class WebImageCache {
public:
    // 128 MiB of bitmaps, when the build setting maxWebImageMemoryBytes gives no limit.
    static constexpr std::size_t kDefaultMaxMemoryCost = 128u << 20;

    // An empty folder follows the installation: <Library/Caches>/WebImageCache of the container that is
    // set up when the disk is used, so a cache made early still lands in the right home.
    // Scaled copies are made on scalingQueue, a serial queue of the cache's own when none is given.
    explicit WebImageCache(std::string diskFolder = {}, DispatchQueuePtr scalingQueue = nullptr);
    // Waits for the scaled copy being made; those not started are not made.
    ~WebImageCache();
    WebImageCache(const WebImageCache&) = delete;
    WebImageCache& operator=(const WebImageCache&) = delete;

    // Memory. Safe from any thread.
    UIImagePtr imageFromMemoryCacheForKey(const std::string& key);
    // A picture costing more than the whole limit is not kept.
    void storeImageInMemory(const UIImagePtr& image, const std::string& key);
    void removeImageFromMemoryForKey(const std::string& key);
    void clearMemory();
    std::size_t memoryCount() const;
    // Pictures and scaled copies.
    std::size_t totalMemoryCost() const;
    std::size_t maxMemoryCost() const;
    // Evicts the least recently used pictures down to the new limit; 0 means no limit.
    void setMaxMemoryCost(std::size_t bytes);
    // Bitmap bytes: pixel width × height × 4.
    static std::size_t costForImage(const UIImagePtr& image);

    // Scaled copies of pictures (any picture, not only web ones) for drawing at a smaller pixel size:
    // one per picture and pixel size, made with a good filter (an SVG-rendered picture is rendered
    // again), kept in the same byte budget as the pictures and evicted before them, least recently used
    // first. A copy never outlives its picture's use: once the picture is gone, its copies are dropped.
    // Safe from any thread.
    // The copy when it is kept, else nullptr.
    CGImageRef scaledCopyFromMemory(const CGImageRef& image, int width, int height);
    // The copy, made now when it is not kept; nullptr for an empty size.
    CGImageRef scaledCopy(const CGImageRef& image, int width, int height);
    // Makes the copy in the background when it is not kept or being made; ready runs on the main
    // queue once it is kept (not when it was already), for every caller that asked while it was made.
    // Copies are made one at a time on one worker, the latest asked first: a burst of new pictures
    // starts no crowd of threads and takes no more than one core from the frames, and the pictures on
    // screen now come before those that scrolled past. A picture that is gone before its turn is
    // skipped.
    void makeScaledCopyInBackground(const CGImageRef& image, int width, int height,
                                    std::function<void()> ready);
    std::size_t scaledCopyCount() const;
    // Copies asked for in the background and not started yet.
    std::size_t waitingScaledCopyCount() const;

    // Disk. The blocking calls do file I/O and decoding on the calling thread; the others run on the
    // cache's serial I/O queue, so a query queued after a store sees the stored file.
    std::string diskCachePath() const;
    // The file for a key: the lower-case hex MD5 of the key, so no address can name another path.
    std::string cachePathForKey(const std::string& key) const;
    static std::string fileNameForKey(const std::string& key);
    // The picture decoded from the key's file; a file that does not decode is removed.
    UIImagePtr diskImageForKeyBlocking(const std::string& key, const WebImageDisplaySize& displaySize = nullptr);
    bool storeDataToDiskBlocking(const std::string& data, const std::string& key);
    // done runs on the main queue with the picture or null.
    void queryDiskCacheForKey(const std::string& key, std::function<void(UIImagePtr)> done,
                              WebImageDisplaySize displaySize = nullptr);
    void storeDataToDisk(std::string data, const std::string& key);
    void removeImageFromDiskForKey(const std::string& key);
    // Removes every cached file; done (optional) runs on the main queue afterwards.
    void clearDisk(std::function<void()> done = nullptr);

private:
    using Entry = std::pair<std::string, UIImagePtr>;
    struct ScaledKey {
        const CGImage* image;
        int width, height;
        bool operator==(const ScaledKey&) const = default;
    };
    struct ScaledKeyHash {
        std::size_t operator()(const ScaledKey& k) const {
            return std::hash<const void*>()(k.image) ^ (std::size_t(k.width) << 20) ^ std::size_t(k.height);
        }
    };
    struct Scaled {
        ScaledKey key;
        std::weak_ptr<CGImage> source;  // tells a live picture from a new one at a reused address
        CGImageRef copy;
    };
    void evictLocked(std::size_t limit);
    void keepScaledLocked(const CGImageRef& image, int width, int height, CGImageRef copy);
    void dropScaledLocked(std::list<Scaled>::iterator it);

    std::string diskFolder_;
    DispatchQueuePtr ioQueue_;

    mutable std::mutex mutex_;
    std::list<Entry> lru_;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
    std::list<Scaled> scaled_;  // most recently used first
    std::unordered_map<ScaledKey, std::list<Scaled>::iterator, ScaledKeyHash> scaledIndex_;
    struct Scaling {
        std::weak_ptr<CGImage> source;
        std::vector<std::function<void()>> waiting;  // the callers to tell when the copy is kept
    };
    void makeScaledCopies();

    // Copies asked for in the background, with the callers waiting for each; the keys not started yet,
    // latest last; whether the worker runs.
    std::unordered_map<ScaledKey, Scaling, ScaledKeyHash> scaling_;
    std::vector<ScaledKey> scalingOrder_;
    bool scalingRuns_ = false;
    bool closing_ = false;
    std::condition_variable scalingDone_;
    DispatchQueuePtr scalingQueue_;
    std::size_t totalCost_ = 0;
    std::size_t maxCost_ = kDefaultMaxMemoryCost;
};
