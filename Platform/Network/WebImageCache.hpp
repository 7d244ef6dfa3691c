#pragma once
// The web-image cache: decoded pictures in memory (least recently used out first, bounded by their
// bitmap bytes) and the downloaded bytes on disk, one file per address named by the address's MD5.

#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "Foundation/DispatchQueue.hpp"
#include "Graphics/UIImage.hpp"

// Where a loaded picture came from.
enum class WebImageCacheType { None, Disk, Memory };

class WebImageCache {
public:
    // 128 MiB of bitmaps.
    static constexpr std::size_t kDefaultMaxMemoryCost = 128u << 20;

    // An empty folder follows the installation: <Library/Caches>/WebImageCache of the container that is
    // set up when the disk is used, so a cache made early still lands in the right home.
    explicit WebImageCache(std::string diskFolder = {});
    WebImageCache(const WebImageCache&) = delete;
    WebImageCache& operator=(const WebImageCache&) = delete;

    // Memory. Safe from any thread.
    UIImagePtr imageFromMemoryCacheForKey(const std::string& key);
    // A picture costing more than the whole limit is not kept.
    void storeImageInMemory(const UIImagePtr& image, const std::string& key);
    void removeImageFromMemoryForKey(const std::string& key);
    void clearMemory();
    std::size_t memoryCount() const;
    std::size_t totalMemoryCost() const;
    std::size_t maxMemoryCost() const;
    // Evicts the least recently used pictures down to the new limit; 0 means no limit.
    void setMaxMemoryCost(std::size_t bytes);
    // Bitmap bytes: pixel width × height × 4.
    static std::size_t costForImage(const UIImagePtr& image);

    // Disk. The blocking calls do file I/O and decoding on the calling thread; the others run on the
    // cache's serial I/O queue, so a query queued after a store sees the stored file.
    std::string diskCachePath() const;
    // The file for a key: the lower-case hex MD5 of the key, so no address can name another path.
    std::string cachePathForKey(const std::string& key) const;
    static std::string fileNameForKey(const std::string& key);
    // The picture decoded from the key's file; a file that does not decode is removed.
    UIImagePtr diskImageForKeyBlocking(const std::string& key);
    bool storeDataToDiskBlocking(const std::string& data, const std::string& key);
    // done runs on the main queue with the picture or null.
    void queryDiskCacheForKey(const std::string& key, std::function<void(UIImagePtr)> done);
    void storeDataToDisk(std::string data, const std::string& key);
    void removeImageFromDiskForKey(const std::string& key);
    // Removes every cached file; done (optional) runs on the main queue afterwards.
    void clearDisk(std::function<void()> done = nullptr);

private:
    using Entry = std::pair<std::string, UIImagePtr>;
    void evictLocked(std::size_t limit);

    std::string diskFolder_;
    DispatchQueuePtr ioQueue_;

    mutable std::mutex mutex_;
    std::list<Entry> lru_;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
    std::size_t totalCost_ = 0;
    std::size_t maxCost_ = kDefaultMaxMemoryCost;
};
