/*
 * Runs one creation request as a library change and hands its outcome to the completion.
 */
#include "Photos/UIImageWriteToSavedPhotosAlbum.hpp"

#include "Photos/PHAssetChangeRequest.hpp"
#include "Photos/PHPhotoLibrary.hpp"

void UIImageWriteToSavedPhotosAlbum(const UIImagePtr& image, UIImageSaveCompletion completion) {
    PHPhotoLibrary::sharedPhotoLibrary()->performChanges(
        [image] { PHAssetChangeRequest::creationRequestForAssetFromImage(image); },
        [image, completion = std::move(completion)](bool success, const std::optional<NSError>& error) {
            // An empty std::function would throw when called; success forces the error to nullopt.
            if (completion) completion(image, success ? std::nullopt : error);
        });
}
