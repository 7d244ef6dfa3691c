#pragma once
// The save-to-album function for still images: adds the image to the photo library as a new photo.
// The completion (the platform's target and selector) gets the image and the error (none on success)
// on the photo library's queue; callers hop to the main queue themselves.

#include <functional>
#include <optional>

#include "Foundation/NSError.hpp"
#include "Graphics/UIImage.hpp"

using UIImageSaveCompletion =
    std::function<void(const UIImagePtr& image, const std::optional<NSError>& error)>;

// Access not determined yet is asked for first; limited access may add. An empty completion is allowed.
void UIImageWriteToSavedPhotosAlbum(const UIImagePtr& image, UIImageSaveCompletion completion);
