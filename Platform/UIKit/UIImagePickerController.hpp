#pragma once
// UIImagePickerController: the system photo picker drawn by our own layer over the photo library: a
// list of albums, a grid of an album's photos and, when editing is allowed, the square crop screen.
// The picked photo reaches the delegate as an info record; without access a message screen shows.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Graphics/UIImage.hpp"
#include "Photos/PHAsset.hpp"
#include "UIKit/UINavigationController.hpp"

class UIImagePickerController;
using UIImagePickerControllerPtr = std::shared_ptr<UIImagePickerController>;

enum class UIImagePickerControllerSourceType : long { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };

// Keys of the info the picker hands over.
inline constexpr const char* UIImagePickerControllerMediaType = "UIImagePickerControllerMediaType";
inline constexpr const char* UIImagePickerControllerOriginalImage = "UIImagePickerControllerOriginalImage";
inline constexpr const char* UIImagePickerControllerEditedImage = "UIImagePickerControllerEditedImage";
inline constexpr const char* UIImagePickerControllerCropRect = "UIImagePickerControllerCropRect";
inline constexpr const char* UIImagePickerControllerPHAsset = "UIImagePickerControllerPHAsset";
// The media type of photos (the uniform type identifier of images).
inline constexpr const char* kUTTypeImage = "public.image";

// The info record of a pick: the platform's dictionary with the keys above as fields.
struct UIImagePickerMediaInfo {
    std::string mediaType;
    UIImagePtr originalImage;
    // Only when editing is allowed: the square crop, and its rectangle in the original's pixels.
    UIImagePtr editedImage;
    std::optional<CGRect> cropRect;
    PHAssetPtr asset;

    // info[UIImagePickerControllerOriginalImage] / [UIImagePickerControllerEditedImage]; null for
    // other keys or when absent.
    UIImagePtr imageForKey(const std::string& key) const;
    // The asset's local identifier (the reference the platform hands over), empty without one.
    std::string assetIdentifier() const { return asset ? asset->localIdentifier() : std::string(); }
};

// Both calls default to what the platform does when the delegate does not implement them: the
// picker dismisses itself, animated.
class UIImagePickerControllerDelegate : public UINavigationControllerDelegate {
public:
    virtual void imagePickerControllerDidFinishPickingMediaWithInfo(UIImagePickerController& picker,
                                                                    const UIImagePickerMediaInfo& info);
    virtual void imagePickerControllerDidCancel(UIImagePickerController& picker);
};

class UIImagePickerController : public UINavigationController {
public:
    // Texts of the screens.
    static constexpr const char* kCancelTitle = "取消";
    static constexpr const char* kChooseTitle = "选取";
    static constexpr const char* kAlbumsTitle = "照片";
    static constexpr const char* kNoAccessTitle = "此应用程序没有权限访问您的照片或视频。";
    static constexpr const char* kNoAccessMessage = "您可以在“设置”>“隐私”中启用访问权限。";
    // Columns and spacing of the photo grid.
    static constexpr int kGridColumns = 4;
    static constexpr CGFloat kGridSpacing = 2;
    // How far the crop screen lets the user zoom in.
    static constexpr CGFloat kMaximumCropZoom = 4;

    UIImagePickerController();
    ~UIImagePickerController() override;

    // Only the photo library (and its saved-photos view) exists on this device.
    static bool isSourceTypeAvailable(UIImagePickerControllerSourceType sourceType);

    UIImagePickerControllerSourceType sourceType = UIImagePickerControllerSourceType::PhotoLibrary;
    bool allowsEditing = false;

    // The picker's delegate; the navigation delegate of the base class stays separate, as the same
    // object usually serves as both.
    std::weak_ptr<UIImagePickerControllerDelegate> pickerDelegate;
    void setDelegate(const std::shared_ptr<UIImagePickerControllerDelegate>& delegate);

    // Called by the screens.
    void cancelPicking();
    void finishPicking(UIImagePickerMediaInfo info);

protected:
    void containerViewDidLoad() override;

private:
    void showFirstScreen();
};
