#pragma once
// Pictures by address on image views and buttons, through the shared web-image manager. Each target
// (a view, or a button's image or background image for one state) follows only its latest address:
// setting a new one cancels the previous load, so a reused cell never shows an older picture.

#include <string>

#include "Network/WebImageManager.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UIImageView.hpp"

namespace WebImage {

// Main thread; the view must be owned by a shared pointer. A picture in the memory cache is set before
// the call returns (no placeholder is shown) and the completion runs at once with cacheType Memory;
// otherwise the placeholder is set at once and the picture replaces it when it arrives, on the main
// queue. An address that cannot be loaded, or a failed load, leaves the placeholder and reports the
// error. The completion (optional) is not called for a load that a newer call replaced.
void setImage(UIImageView& view, const std::string& url, UIImagePtr placeholder = nullptr,
              WebImageCompletion completion = nullptr);
void setImage(UIButton& button, const std::string& url, UIControlState state,
              UIImagePtr placeholder = nullptr, WebImageCompletion completion = nullptr);
void setBackgroundImage(UIButton& button, const std::string& url, UIControlState state,
                        UIImagePtr placeholder = nullptr, WebImageCompletion completion = nullptr);

// Stops the view's load in flight (its completion is not called); the image shown stays.
void cancelCurrentImageLoad(UIImageView& view);
void cancelImageLoad(UIButton& button, UIControlState state);
void cancelBackgroundImageLoad(UIButton& button, UIControlState state);

}  // namespace WebImage
