#include "UIKit/UIImageViewWebImage.hpp"

#include <functional>
#include <map>
#include <utility>


namespace {

using Setter = std::function<void(UIView&, const UIImagePtr&)>;

// The load each target waits for. A target is a view and a slot of it; the weak pointer tells a live
// view from a dead one whose address was reused, and the token tells the latest load from older ones.
using TargetKey = std::pair<const UIView*, std::string>;
struct PendingLoad {
    std::weak_ptr<UIView> view;
    unsigned long token = 0;
    WebImageOperationPtr operation;
};

// Main thread only, like the views it serves.
std::map<TargetKey, PendingLoad>& pendingLoads() {
    static auto* table = new std::map<TargetKey, PendingLoad>();
    return *table;
}
unsigned long gNextToken = 0;

// Takes the target's load out of the table; the caller cancels it.
WebImageOperationPtr takeTarget(const UIView& view, const std::string& slot) {
    auto& table = pendingLoads();
    auto it = table.find({&view, slot});
    if (it == table.end()) return nullptr;
    WebImageOperationPtr operation = std::move(it->second.operation);
    table.erase(it);
    return operation;
}

void cancelTarget(const UIView& view, const std::string& slot) {
    if (auto operation = takeTarget(view, slot)) operation->cancel();
}

void loadInto(UIView& target, const std::string& slot, const std::string& url, const UIImagePtr& placeholder,
              WebImageCompletion completion, Setter set, WebImageDisplaySize displaySize) {
    // The previous load is cancelled only after the new one has joined the manager, so giving a view
    // the address it is already loading keeps the download in flight.
    WebImageOperationPtr previous = takeTarget(target, slot);
    auto& manager = WebImageManager::shared();
    if (WebImageManager::isLoadableURL(url)) {
        if (auto image = manager.imageCache().imageFromMemoryCacheForKey(url);
            image && imageCoversDisplaySize(image, displaySize)) {
            if (previous) previous->cancel();
            set(target, image);
            if (completion) completion(image, nullptr, WebImageCacheType::Memory, url);
            return;
        }
    }
    set(target, placeholder);

    const TargetKey key{&target, slot};
    const unsigned long token = ++gNextToken;
    pendingLoads()[key] = PendingLoad{target.weak_from_this(), token, nullptr};
    auto operation =
        manager.loadImageWithURL(url, [key, token, set = std::move(set), completion = std::move(completion)](
                                          const UIImagePtr& image, const NSError* error,
                                          WebImageCacheType type, const std::string& imageURL) {
            auto& table = pendingLoads();
            auto it = table.find(key);
            if (it == table.end() || it->second.token != token) return;
            UIViewPtr view = it->second.view.lock();
            table.erase(it);
            if (!view) return;
            if (image) set(*view, image);
            if (completion) completion(image, error, type, imageURL);
        },
        std::move(displaySize));
    // A load that failed at once has already left the table.
    if (auto it = pendingLoads().find(key); it != pendingLoads().end() && it->second.token == token) {
        it->second.operation = std::move(operation);
    }
    if (previous) previous->cancel();
}

std::string buttonSlot(const char* kind, UIControlState state) {
    return kind + std::to_string(state);
}

}  // namespace

namespace WebImage {

void setImage(UIImageView& view, const std::string& url, UIImagePtr placeholder,
              WebImageCompletion completion) {
    loadInto(
        view, "image", url, placeholder, std::move(completion),
        [](UIView& target, const UIImagePtr& image) { static_cast<UIImageView&>(target).setImage(image); },
        drawnPixelSize(view.layer()->contentsGravity(), view.bounds()));
}

void setImage(UIButton& button, const std::string& url, UIControlState state, UIImagePtr placeholder,
              WebImageCompletion completion) {
    loadInto(button, buttonSlot("image.", state), url, placeholder, std::move(completion),
             [state](UIView& target, const UIImagePtr& image) {
                 static_cast<UIButton&>(target).setImage(image, state);
             },
             // A button's picture never takes more than its content box.
             drawnPixelSize(CAGravity::Resize, button.contentRectForBounds(button.bounds())));
}

void setBackgroundImage(UIButton& button, const std::string& url, UIControlState state,
                        UIImagePtr placeholder, WebImageCompletion completion) {
    loadInto(button, buttonSlot("background.", state), url, placeholder, std::move(completion),
             [state](UIView& target, const UIImagePtr& image) {
                 static_cast<UIButton&>(target).setBackgroundImage(image, state);
             },
             drawnPixelSize(CAGravity::Resize, button.backgroundRectForBounds(button.bounds())));
}

void cancelCurrentImageLoad(UIImageView& view) {
    cancelTarget(view, "image");
}

void cancelImageLoad(UIButton& button, UIControlState state) {
    cancelTarget(button, buttonSlot("image.", state));
}

void cancelBackgroundImageLoad(UIButton& button, UIControlState state) {
    cancelTarget(button, buttonSlot("background.", state));
}

}  // namespace WebImage
