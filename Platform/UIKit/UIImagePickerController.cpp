/*
 * Shows the photo library as a stack of screens and hands one picked photo, whole or cropped to a
 * square, to the delegate. The access status decides the first screen: the album list, or a
 * message while access is refused or undecided. A tap on an album pushes its grid; a tap on a
 * photo reads the full image, then pushes the crop screen or finishes at once. The picker's stack
 * owns the screens, so they point back at it weakly and leave through cancelPicking or
 * finishPicking. Picker and screens must be held by shared pointers before their views load.
 */
#include "UIKit/UIImagePickerController.hpp"

#include <algorithm>
#include <cmath>

#include "Foundation/DispatchQueue.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Graphics/UIGraphics.hpp"
#include "Photos/PHAssetCollection.hpp"
#include "Photos/PHImageManager.hpp"
#include "Photos/PHPhotoLibrary.hpp"
#include "UIKit/UIButton.hpp"
#include "UIKit/UICollectionView.hpp"
#include "UIKit/UICollectionViewLayout.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UIScrollView.hpp"
#include "UIKit/UITableView.hpp"

namespace {

using PickerWeak = std::weak_ptr<UIImagePickerController>;

// Written as 122.0 to keep the division in floating point, about 0.478; with integers 122 / 255
// would be 0 and the green part would be lost.
UIColorPtr systemBlue() {
    return UIColor::colorWithRed(0, 122.0 / 255, 1, 1);
}

// The bar at the top of each screen: a title between an optional left and right button.
struct PickerBar {
    static constexpr CGFloat kHeight = 44;
    // The owning screen adds this one view to its own; the title and the buttons are already its
    // subviews and come along with it.
    UIViewPtr view;
    UILabelPtr title;
    // Either is null when its text was empty, so a screen may add a target only to a button it
    // gave a text.
    UIButtonPtr left, right;

    PickerBar(const std::string& titleText, const std::string& leftText, const std::string& rightText,
              UIColorPtr background = UIColor::colorWithWhite(0.97, 1)) {
        view = std::make_shared<UIView>();
        view->setBackgroundColor(std::move(background));
        title = std::make_shared<UILabel>();
        title->setText(titleText);
        title->setFont(UIFont::boldSystemFontOfSize(17));
        title->setTextAlignment(NSTextAlignment::Center);
        view->addSubview(title);
        // makeButton adds the button to the bar's view, so the view has to exist before these two
        // calls.
        left = makeButton(leftText, "picker.back");
        right = makeButton(rightText, "picker.cancel");
    }

    UIButtonPtr makeButton(const std::string& text, const std::string& identifier) {
        if (text.empty()) return nullptr;
        auto button = UIButton::buttonWithType(UIButtonType::System);
        button->setTitle(text, UIControlStateNormal);
        button->setTitleColor(systemBlue(), UIControlStateNormal);
        button->accessibilityIdentifier = identifier;
        view->addSubview(button);
        return button;
    }

    // Spans the host's width and reaches up under the status bar; returns the bar's bottom.
    CGFloat layoutIn(UIView& host) const {
        // With a top inset of 44 the bar is 88 high: its background starts at 0, its title and
        // buttons fill 44 to 88, and the screen's content begins at the returned 88.
        const CGFloat top = host.safeAreaInsets().top;
        const CGFloat width = host.bounds().size.width;
        view->setFrame({{0, 0}, {width, top + kHeight}});
        // The 80 points kept free on each side are a button's 72 plus its margin of 8, so a long
        // title cannot run under the buttons. A host 375 wide leaves 215 for the title, and one
        // narrower than 160 gives 0 instead of a negative width.
        title->setFrame({{80, top}, {std::max<CGFloat>(0, width - 160), kHeight}});
        if (left) left->setFrame({{8, top}, {72, kHeight}});
        if (right) right->setFrame({{width - 80, top}, {72, kHeight}});
        return top + kHeight;
    }
};

// The picker's image of an asset at a size in points, fitted by aspect fill, delivered on the main
// queue (twice for the opportunistic delivery: degraded, then final).
void requestThumbnail(const PHAssetPtr& asset, CGFloat side, std::weak_ptr<UIImageView> target) {
    // The image manager takes its target size in pixels, so 60 points on a screen of scale 3 ask
    // for 180 by 180.
    const CGFloat scale = UIScreen::mainScreen().scale();
    const std::string identifier = asset->localIdentifier();
    // The label doubles as a tag naming the asset the view is waiting for. It must be set before
    // the request, because the handler compares against it and drops an image whose tag differs.
    if (auto view = target.lock()) view->accessibilityLabel = identifier;
    PHImageManager::defaultManager().requestImageForAsset(
        asset, {side * scale, side * scale}, PHImageContentModeAspectFill, std::nullopt,
        [target, identifier](UIImagePtr image, const nlohmann::json&) {
            // The view is held weakly, so a request that outlives its screen does not keep the
            // cell's image view alive and its late result is dropped.
            auto view = target.lock();
            // A reused cell may show another asset by now.
            if (view && image && view->accessibilityLabel == identifier) view->setImage(image);
        });
}

// The full-size image of an asset, on the main queue; null when it cannot be read.
void requestFullImage(const PHAssetPtr& asset, std::function<void(UIImagePtr)> done) {
    PHImageRequestOptions options;
    // High quality format gives one final result instead of a degraded one first. pickAsset
    // depends on that, since a second call would push a second crop screen or finish twice.
    options.deliveryMode = PHImageRequestOptionsDeliveryModeHighQualityFormat;
    options.resizeMode = PHImageRequestOptionsResizeModeNone;
    PHImageManager::defaultManager().requestImageForAsset(
        asset, PHImageManagerMaximumSize, PHImageContentModeDefault, options,
        [done = std::move(done)](UIImagePtr image, const nlohmann::json&) {
            // The block takes its own copies of the callback and the image, so both outlive the
            // manager's handler. A null image is passed on too, and the callback has to test for
            // it.
            DispatchQueue::main()->async([done, image] { done(image); });
        });
}

// ---- Crop screen --------------------------------------------------------------------------------

class CropController : public UIViewController, public UIScrollViewDelegate {
public:
    // Takes the full-size image already read by pickAsset; the asset is only carried along for the
    // info record.
    CropController(PickerWeak picker, PHAssetPtr asset, UIImagePtr image)
        : picker_(std::move(picker)), asset_(std::move(asset)), image_(std::move(image)) {}

    void viewDidLoad() override {
        const UIViewPtr& v = view();
        v->setBackgroundColor(UIColor::blackColor());
        scroll_ = std::make_shared<UIScrollView>();
        // The scroll view is just the square in the middle. Without clipping, the rest of the
        // picture stays visible above and below it, under the dimmed bands.
        scroll_->setClipsToBounds(false);
        scroll_->showsHorizontalScrollIndicator = false;
        scroll_->showsVerticalScrollIndicator = false;
        // Automatic insets would shift the content offset, which cropRectInPixels reads as the
        // distance from the picture's corner to the square's.
        scroll_->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
        scroll_->alwaysBounceHorizontal = true;
        scroll_->alwaysBounceVertical = true;
        scroll_->accessibilityIdentifier = "picker.crop";
        // The delegate interface is a sibling base of the view controller, so the cast has to be
        // dynamic. shared_from_this works here but would not in the constructor, where no shared
        // pointer owns the object yet.
        scroll_->delegate = std::dynamic_pointer_cast<UIScrollViewDelegate>(shared_from_this());
        imageView_ = std::make_shared<UIImageView>(image_);
        // Stretching does not distort the picture, because viewDidLayoutSubviews gives the view a
        // frame with the picture's own proportions.
        imageView_->setContentMode(UIViewContentMode::ScaleToFill);
        scroll_->addSubview(imageView_);
        v->addSubview(scroll_);
        // Dimmed bands over the picture outside the square.
        for (auto* mask : {&topMask_, &bottomMask_}) {
            *mask = std::make_shared<UIView>();
            (*mask)->setBackgroundColor(UIColor::colorWithWhite(0, 0.6));
            (*mask)->setUserInteractionEnabled(false);
            // Added after the scroll view, so the bands lie over the picture, and before the hint
            // and the buttons, which therefore stay undimmed.
            v->addSubview(*mask);
        }
        hint_ = std::make_shared<UILabel>();
        hint_->setText("移动和缩放");
        hint_->setTextColor(UIColor::whiteColor());
        hint_->setTextAlignment(NSTextAlignment::Center);
        v->addSubview(hint_);
        // The controller owns the buttons and the buttons own these closures, so a strong pointer
        // in them would form a cycle and the screen would never be freed.
        auto weak = weakOf(this);
        cancel_ = makeButton(UIImagePickerController::kCancelTitle, "picker.crop.cancel");
        cancel_->addTarget(
            [weak](UIControl&) {
                if (auto self = weak.lock())
                    if (auto nav = self->navigationController()) nav->popViewControllerAnimated(true);
            },
            UIControlEventTouchUpInside);
        choose_ = makeButton(UIImagePickerController::kChooseTitle, "picker.choose");
        choose_->addTarget(
            [weak](UIControl&) {
                if (auto self = weak.lock()) self->choose();
            },
            UIControlEventTouchUpInside);
    }

    void viewDidLayoutSubviews() override {
        const UIViewPtr& v = view();
        const CGSize size = v->bounds().size;
        const CGFloat side = size.width;
        // Rounded down to a whole point. In a view of 375 by 812 the top band is 218 high, the
        // square 375 and the bottom band takes the remaining 219.
        const CGFloat top = std::floor((size.height - side) / 2);
        const UIEdgeInsets safe = v->safeAreaInsets();
        topMask_->setFrame({{0, 0}, {size.width, top}});
        bottomMask_->setFrame({{0, top + side}, {size.width, size.height - top - side}});
        hint_->setFrame({{0, safe.top}, {size.width, 44}});
        const CGFloat barY = size.height - safe.bottom - 60;
        cancel_->setFrame({{8, barY}, {80, 60}});
        choose_->setFrame({{size.width - 88, barY}, {80, 60}});
        // The steps above follow every layout pass, those below run once, since repeating them
        // would throw away the user's zoom and position. A pass with no width yet leaves the flag
        // unset, so a later one does the setup.
        if (configured_ || side <= 0 || !image_) return;
        configured_ = true;
        scroll_->setFrame({{0, top}, {side, side}});
        const CGSize picture = image_->size();
        // Scales the shorter side to the square, so the square is covered at zoom 1. A picture of
        // 3000 by 2000 in a square of 375 gives 0.1875 and a view of 562.5 by 375. The lower bound
        // of 1e-6 keeps an empty picture from dividing by zero.
        fill_ = side / std::max<CGFloat>(1e-6, std::min(picture.width, picture.height));
        // A frame is only meaningful under the identity transform, and zooming works by changing
        // the transform, so it is reset first.
        imageView_->setTransform(CGAffineTransformIdentity);
        imageView_->setFrame({{0, 0}, {picture.width * fill_, picture.height * fill_}});
        scroll_->setContentSize(imageView_->frame().size);
        // Zoom 1 is the fill scale worked out above, so at rest the picture cannot shrink below
        // the square and leave a gap in the crop.
        scroll_->minimumZoomScale = 1;
        scroll_->maximumZoomScale = UIImagePickerController::kMaximumCropZoom;
        // Starts with the picture centred: 562.5 by 375 in a square of 375 gives the offset 93.75,
        // 0. The content size is set before this, as it defines the range to scroll in.
        scroll_->setContentOffset({(picture.width * fill_ - side) / 2, (picture.height * fill_ - side) / 2});
    }

    // The scroll view zooms the view returned here. The pointer is borrowed, and imageView_ keeps
    // the view alive as long as the controller.
    UIView* viewForZoomingInScrollView(UIScrollView&) override { return imageView_.get(); }

    // The square under the frame, in the original's pixels.
    CGRect cropRectInPixels() const {
        const CGSize picture = image_->size();
        // Screen points per point of the picture, fill scale and current zoom together. Dividing
        // an offset or a length in the scroll view by it gives picture points.
        const CGFloat k = fill_ * scroll_->zoomScale();
        // During a bounce the zoom can be below 1 and the square would reach past the picture, so
        // the side is capped by both picture sides. That also keeps the upper limits of the clamps
        // below from going negative.
        const CGFloat side = std::min({scroll_->bounds().size.width / k, picture.width, picture.height});
        const CGPoint offset = scroll_->contentOffset();
        // An offset in mid-bounce can be negative or too large and is pulled back inside. For the
        // 3000 by 2000 picture at zoom 1, 93.75 / 0.1875 gives x = 500 and the side is 2000, so at
        // image scale 1 the crop is 500, 0, 2000, 2000.
        const CGFloat x = std::clamp(offset.x / k, CGFloat(0), picture.width - side);
        const CGFloat y = std::clamp(offset.y / k, CGFloat(0), picture.height - side);
        const CGFloat s = image_->scale();
        return {{x * s, y * s}, {side * s, side * s}};
    }

private:
    UIButtonPtr makeButton(const std::string& text, const std::string& identifier) {
        auto button = UIButton::buttonWithType(UIButtonType::System);
        button->setTitle(text, UIControlStateNormal);
        button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
        button->accessibilityIdentifier = identifier;
        view()->addSubview(button);
        return button;
    }

    // Renders the square under the frame into a new image and finishes the pick with both images,
    // the crop rectangle and the asset. Nothing happens if the picker is already gone.
    void choose() {
        auto picker = picker_.lock();
        if (!picker || !image_) return;
        const CGRect crop = cropRectInPixels();
        // The square at the screen's scale over the frame's width, never finer than the picture.
        const CGFloat screenScale = UIScreen::mainScreen().scale();
        // A square 375 points wide on a screen of scale 3 allows 1125 pixels; a crop of 2000 is
        // reduced to that, while one of 500 stays at 500 and is not blown up. At least one pixel
        // is kept so the context is never empty.
        const CGFloat pixels = std::max<CGFloat>(
            1, std::min(std::round(scroll_->bounds().size.width * screenScale), std::floor(crop.size.width)));
        const CGFloat outSide = pixels / screenScale;
        const CGFloat s = image_->scale();
        // Output points per picture point. The crop is in pixels, so it is divided by the image's
        // scale first: 375 / (2000 / 1) is 0.1875 in the running example.
        const CGFloat q = outSide / (crop.size.width / s);
        const CGSize picture = image_->size();
        UIGraphicsBeginImageContextWithOptions({outSide, outSide}, false, screenScale);
        // Draws the whole picture shifted left and up by the crop's origin, and the context cuts
        // off what falls outside. In the example it is drawn at -93.75, 0 with a size of 562.5 by
        // 375.
        image_->drawInRect(
            {{-crop.origin.x / s * q, -crop.origin.y / s * q}, {picture.width * q, picture.height * q}});
        // Must be read before the context is ended, and the end call has to match the begin call
        // above so the previous context becomes current again.
        UIImagePtr edited = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        UIImagePickerMediaInfo info;
        info.mediaType = kUTTypeImage;
        info.originalImage = image_;
        info.editedImage = edited;
        info.cropRect = crop;
        info.asset = asset_;
        picker->finishPicking(std::move(info));
    }

    PickerWeak picker_;
    PHAssetPtr asset_;
    UIImagePtr image_;
    UIScrollViewPtr scroll_;
    UIImageViewPtr imageView_;
    UIViewPtr topMask_, bottomMask_;
    UILabelPtr hint_;
    UIButtonPtr cancel_, choose_;
    // Screen points per picture point at zoom 1, set once by viewDidLayoutSubviews.
    CGFloat fill_ = 1;
    // True once the scroll view has its frame, content size and starting offset.
    bool configured_ = false;
};

// Picks an asset: straight to the delegate, or through the crop screen when editing is allowed.
void pickAsset(const PickerWeak& weakPicker, const PHAssetPtr& asset, const std::shared_ptr<bool>& inFlight) {
    // Reading a full image can take a while, so further taps are ignored until the result is in;
    // otherwise two taps could open two crop screens.
    if (*inFlight) return;
    *inFlight = true;
    // The flag is captured as a shared pointer, so it is still valid when the result comes after
    // the grid has been popped and freed.
    requestFullImage(asset, [weakPicker, asset, inFlight](UIImagePtr image) {
        auto picker = weakPicker.lock();
        if (!picker) return;
        *inFlight = false;
        // The flag is cleared before this test, so after a failed read the grid stays up and the
        // user can tap again.
        if (!image) return;
        if (picker->allowsEditing) {
            picker->pushViewController(std::make_shared<CropController>(weakPicker, asset, image), true);
            return;
        }
        UIImagePickerMediaInfo info;
        info.mediaType = kUTTypeImage;
        info.originalImage = image;
        info.asset = asset;
        picker->finishPicking(std::move(info));
    });
}

// ---- Photo grid ---------------------------------------------------------------------------------

class PhotoCell : public UICollectionViewCell {
public:
    explicit PhotoCell(const CGRect& frame) : UICollectionViewCell(frame) {
        imageView = std::make_shared<UIImageView>();
        imageView->setContentMode(UIViewContentMode::ScaleAspectFill);
        // Aspect fill lets a photo that is not square overflow the view, and without clipping it
        // would cover the neighbouring cells.
        imageView->setClipsToBounds(true);
        imageView->setBackgroundColor(UIColor::colorWithWhite(0.9, 1));
        contentView()->addSubview(imageView);
    }
    void layoutSubviews() override {
        UICollectionViewCell::layoutSubviews();
        imageView->setFrame(contentView()->bounds());
    }
    void prepareForReuse() override {
        imageView->setImage(nullptr);
        // An image still on its way for the previous asset no longer matches the cleared tag, so
        // requestThumbnail's handler drops it.
        imageView->accessibilityLabel.clear();
    }
    UIImageViewPtr imageView;
};

// Rows of square cells from the left edge, the last row left-aligned too (a flow layout would
// spread or centre a short last row).
class PhotoGridLayout : public UICollectionViewLayout {
public:
    void prepareLayout() override {
        UICollectionView* view = collectionView();
        const CGFloat spacing = UIImagePickerController::kGridSpacing;
        const int columns = UIImagePickerController::kGridColumns;
        width_ = view ? view->bounds().size.width : 0;
        // The width less the gaps, split among the columns and rounded down to hundredths so that
        // a full row never exceeds the width. At 375 it is (375 - 6) / 4 = 92.25. A width too
        // small for the gaps gives 0.
        side_ = std::max<CGFloat>(0, std::floor((width_ - spacing * (columns - 1)) / columns * 100) / 100);
        count_ = view && view->numberOfSections() > 0 ? view->numberOfItemsInSection(0) : 0;
    }
    CGSize collectionViewContentSize() const override {
        // Rounds up to whole rows: 9 photos in 4 columns are (9 + 3) / 4 = 3 rows, 3 * 92.25 + 2 *
        // 2 = 280.75 high. Without photos the height is 0, as one gap less than no rows would be
        // negative.
        const NSInteger rows =
            (count_ + UIImagePickerController::kGridColumns - 1) / UIImagePickerController::kGridColumns;
        return {width_, rows == 0 ? 0 : rows * side_ + (rows - 1) * UIImagePickerController::kGridSpacing};
    }
    std::vector<UICollectionViewLayoutAttributes> layoutAttributesForElementsInRect(
        const CGRect& rect) const override {
        std::vector<UICollectionViewLayoutAttributes> found;
        const CGFloat pitch = side_ + UIImagePickerController::kGridSpacing;
        if (pitch <= 0 || count_ == 0) return found;
        const int columns = UIImagePickerController::kGridColumns;
        // Rows follow from the vertical position alone, so the work depends on the visible area
        // and not on the size of the album. With a pitch of 94.25 a rectangle from 200 to 800
        // covers rows 2 to 8. A pull past the top makes the quotient negative, hence the lower
        // bound of 0.
        const NSInteger firstRow = std::max<NSInteger>(0, NSInteger(std::floor(rect.origin.y / pitch)));
        const NSInteger lastRow = NSInteger(std::floor((rect.origin.y + rect.size.height) / pitch));
        for (NSInteger row = firstRow; row <= lastRow; ++row)
            for (int column = 0; column < columns; ++column) {
                const NSInteger item = row * columns + column;
                // Items are numbered row by row, so the first one past the end means there are no
                // more in later rows either.
                if (item >= count_) return found;
                auto attributes = attributesFor(item);
                // A rectangle can start in the gap under a row: from 93 the division still gives
                // row 0, whose cells end at 92.25, and this test leaves them out.
                if (CGRectIntersectsRect(attributes.frame, rect)) found.push_back(attributes);
            }
        return found;
    }
    std::optional<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
        const NSIndexPath& indexPath) const override {
        if (indexPath.section != 0 || indexPath.item < 0 || indexPath.item >= count_) return std::nullopt;
        return attributesFor(indexPath.item);
    }
    bool shouldInvalidateLayoutForBoundsChange(const CGRect& newBounds) const override {
        // Scrolling changes the bounds' origin too, but the cells depend on the width alone, so
        // the layout is only redone when that differs.
        return newBounds.size.width != width_;
    }

private:
    UICollectionViewLayoutAttributes attributesFor(NSInteger item) const {
        const int columns = UIImagePickerController::kGridColumns;
        const CGFloat pitch = side_ + UIImagePickerController::kGridSpacing;
        auto attributes = UICollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath(
            NSIndexPath::indexPathForItem(item, 0));
        // Item 9 in 4 columns is column 1 of row 2, so with a pitch of 94.25 it sits at 94.25,
        // 188.5.
        attributes.frame = {{CGFloat(item % columns) * pitch, CGFloat(item / columns) * pitch},
                            {side_, side_}};
        return attributes;
    }
    // Worked out by prepareLayout and read by the const methods, which therefore agree with each
    // other until the next prepare.
    CGFloat width_ = 0, side_ = 0;
    NSInteger count_ = 0;
};

// Shows the photos of one album from the fetch result it was given and passes a tapped one to
// pickAsset. It acts as its grid's data source and delegate.
class PhotoGridController : public UIViewController,
                            public UICollectionViewDataSource,
                            public UICollectionViewDelegate {
public:
    PhotoGridController(PickerWeak picker, std::string title, PHFetchResult<PHAssetPtr> assets)
        : picker_(std::move(picker)), title_(std::move(title)), assets_(std::move(assets)) {}

    void viewDidLoad() override {
        const UIViewPtr& v = view();
        v->setBackgroundColor(UIColor::whiteColor());
        grid_ = std::make_shared<UICollectionView>(CGRectZero, std::make_shared<PhotoGridLayout>());
        grid_->setBackgroundColor(UIColor::whiteColor());
        grid_->accessibilityIdentifier = "picker.grid";
        grid_->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
        grid_->registerClass<PhotoCell>("photo");
        auto self = shared_from_this();
        grid_->setDataSource(std::dynamic_pointer_cast<UICollectionViewDataSource>(self));
        grid_->setDelegate(std::dynamic_pointer_cast<UICollectionViewDelegate>(self));
        v->addSubview(grid_);
        bar_ = std::make_unique<PickerBar>(title_, "〈 照片", UIImagePickerController::kCancelTitle);
        v->addSubview(bar_->view);
        std::weak_ptr<UIViewController> weak = self;
        bar_->left->addTarget(
            [weak](UIControl&) {
                if (auto me = weak.lock())
                    if (auto nav = me->navigationController()) nav->popViewControllerAnimated(true);
            },
            UIControlEventTouchUpInside);
        bar_->right->addTarget(
            [picker = picker_](UIControl&) {
                if (auto p = picker.lock()) p->cancelPicking();
            },
            UIControlEventTouchUpInside);
    }

    void viewDidLayoutSubviews() override {
        const UIViewPtr& v = view();
        const CGFloat top = bar_->layoutIn(*v);
        const CGRect frame{{0, top}, {v->bounds().size.width, v->bounds().size.height - top}};
        // Layout passes repeat, and the frame is only touched when it really differs.
        if (grid_->frame() != frame) grid_->setFrame(frame);
        // Automatic insets are off, so the bottom safe area is added by hand to let the last row
        // scroll clear of it.
        grid_->setContentInset({0, 0, v->safeAreaInsets().bottom, 0});
    }

    NSInteger numberOfItemsInSection(UICollectionView&, NSInteger) override {
        return NSInteger(assets_.count());
    }

    UICollectionViewCellPtr cellForItemAtIndexPath(UICollectionView& collectionView,
                                                   const NSIndexPath& indexPath) override {
        // The static cast holds because the identifier was registered for PhotoCell in
        // viewDidLoad; both places must change together.
        auto cell = std::static_pointer_cast<PhotoCell>(
            collectionView.dequeueReusableCellWithReuseIdentifier("photo", indexPath));
        // A null asset leaves the cell with its grey background.
        if (auto asset = assets_.objectAtIndex(NSUInteger(indexPath.item)))
            requestThumbnail(asset, cell->bounds().size.width, cell->imageView);
        return cell;
    }

    void didSelectItemAtIndexPath(UICollectionView& collectionView, const NSIndexPath& indexPath) override {
        collectionView.deselectItemAtIndexPath(indexPath, false);
        if (auto asset = assets_.objectAtIndex(NSUInteger(indexPath.item)))
            pickAsset(picker_, asset, inFlight_);
    }

private:
    PickerWeak picker_;
    std::string title_;
    PHFetchResult<PHAssetPtr> assets_;
    UICollectionViewPtr grid_;
    std::unique_ptr<PickerBar> bar_;
    // Shared with the pending callback in pickAsset, true while a full image is being read.
    std::shared_ptr<bool> inFlight_ = std::make_shared<bool>(false);
};

// ---- Album list ---------------------------------------------------------------------------------

struct Album {
    PHAssetCollectionPtr collection;
    // Fetched once with the list and used for the count, the thumbnail and the grid, so the three
    // agree.
    PHFetchResult<PHAssetPtr> photos;
};

// The smart albums, then the user's albums, each with its photos; the library's own album always
// shows, the others only when they hold a photo.
std::vector<Album> loadAlbums() {
    std::vector<Album> albums;
    // Limits the fetches to images, so an album holding only videos counts as empty.
    const auto photosOnly = PHFetchOptions::withMediaType(PHAssetMediaTypeImage);
    for (auto type : {PHAssetCollectionTypeSmartAlbum, PHAssetCollectionTypeAlbum}) {
        for (const auto& collection : PHAssetCollection::fetchAssetCollectionsWithType(
                 type, PHAssetCollectionSubtypeAlbumRegular, std::nullopt)) {
            if (!collection) continue;
            auto photos = PHAsset::fetchAssetsInAssetCollection(collection, photosOnly);
            const bool library =
                collection->assetCollectionSubtype() == PHAssetCollectionSubtypeSmartAlbumUserLibrary;
            // The count has to be read before the result is moved into the list. An empty library
            // still gives one row, with the count 0, so the list is not blank for that reason.
            if (library || photos.count() > 0) albums.push_back({collection, std::move(photos)});
        }
    }
    return albums;
}

// A row of the album list: thumbnail at the left, name above photo count beside it. The controller
// fills it, and the cell only places and resets its views.
class AlbumCell : public UITableViewCell {
public:
    static constexpr CGFloat kThumbnail = 60;
    AlbumCell(UITableViewCellStyle style, const std::string& identifier)
        : UITableViewCell(style, identifier) {
        thumbnail = std::make_shared<UIImageView>();
        thumbnail->setContentMode(UIViewContentMode::ScaleAspectFill);
        thumbnail->setClipsToBounds(true);
        thumbnail->setBackgroundColor(UIColor::colorWithWhite(0.9, 1));
        name = std::make_shared<UILabel>();
        name->setFont(UIFont::systemFontOfSize(17));
        count = std::make_shared<UILabel>();
        count->setFont(UIFont::systemFontOfSize(13));
        count->setTextColor(UIColor::grayColor());
        for (const UIViewPtr& v : {UIViewPtr(thumbnail), UIViewPtr(name), UIViewPtr(count)})
            contentView()->addSubview(v);
    }
    void layoutSubviews() override {
        UITableViewCell::layoutSubviews();
        const CGSize size = contentView()->bounds().size;
        // Centres the thumbnail: in a content height of 76 it starts at 8, the name at 16 and the
        // count at 42. The texts begin at 16 + 60 + 12 = 88 and end 16 before the right edge.
        const CGFloat y = (size.height - kThumbnail) / 2;
        thumbnail->setFrame({{16, y}, {kThumbnail, kThumbnail}});
        const CGFloat x = 16 + kThumbnail + 12;
        name->setFrame({{x, y + 8}, {std::max<CGFloat>(0, size.width - x - 16), 22}});
        count->setFrame({{x, y + 34}, {std::max<CGFloat>(0, size.width - x - 16), 18}});
    }
    void prepareForReuse() override {
        UITableViewCell::prepareForReuse();
        thumbnail->setImage(nullptr);
        // Clears the tag along with the image, so a late thumbnail of the former album is not
        // shown in this row.
        thumbnail->accessibilityLabel.clear();
    }
    UIImageViewPtr thumbnail;
    UILabelPtr name, count;
};

// Lists the albums and pushes the grid of the tapped one. Albums are loaded once, when the view
// loads, so row numbers stay valid for the screen's life.
class AlbumListController : public UIViewController,
                            public UITableViewDataSource,
                            public UITableViewDelegate {
public:
    static constexpr CGFloat kRowHeight = 76;
    explicit AlbumListController(PickerWeak picker) : picker_(std::move(picker)) {}

    void viewDidLoad() override {
        albums_ = loadAlbums();
        const UIViewPtr& v = view();
        v->setBackgroundColor(UIColor::whiteColor());
        table_ = std::make_shared<UITableView>();
        table_->accessibilityIdentifier = "picker.albums";
        table_->setRowHeight(kRowHeight);
        table_->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
        // An empty footer keeps the table from drawing separator lines for empty rows below the
        // last album.
        table_->setTableFooterView(std::make_shared<UIView>());
        table_->registerClass<AlbumCell>("album");
        auto self = shared_from_this();
        table_->setDataSource(std::dynamic_pointer_cast<UITableViewDataSource>(self));
        table_->setDelegate(std::dynamic_pointer_cast<UITableViewDelegate>(self));
        v->addSubview(table_);
        // The empty left text leaves out the back button, as this is the bottom screen of the
        // stack; only bar_->right may be used here.
        bar_ = std::make_unique<PickerBar>(UIImagePickerController::kAlbumsTitle, "",
                                           UIImagePickerController::kCancelTitle);
        v->addSubview(bar_->view);
        bar_->right->addTarget(
            [picker = picker_](UIControl&) {
                if (auto p = picker.lock()) p->cancelPicking();
            },
            UIControlEventTouchUpInside);
    }

    void viewDidLayoutSubviews() override {
        const UIViewPtr& v = view();
        const CGFloat top = bar_->layoutIn(*v);
        const CGRect frame{{0, top}, {v->bounds().size.width, v->bounds().size.height - top}};
        if (table_->frame() != frame) table_->setFrame(frame);
    }

    NSInteger numberOfRowsInSection(UITableView&, NSInteger) override { return NSInteger(albums_.size()); }

    UITableViewCellPtr cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override {
        auto cell = std::static_pointer_cast<AlbumCell>(
            tableView.dequeueReusableCellWithIdentifier("album", indexPath));
        // at() throws for a row out of range instead of reading past the end of the list.
        const Album& album = albums_.at(std::size_t(indexPath.row()));
        cell->name->setText(album.collection->localizedTitle());
        cell->count->setText(std::to_string(album.photos.count()));
        cell->accessoryType = UITableViewCellAccessoryType::DisclosureIndicator;
        // The row's picture is the last photo of the album's fetch result; an empty album has none
        // and keeps the grey background.
        if (auto last = album.photos.lastObject())
            requestThumbnail(last, AlbumCell::kThumbnail, cell->thumbnail);
        return cell;
    }

    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override {
        tableView.deselectRowAtIndexPath(indexPath, false);
        const Album& album = albums_.at(std::size_t(indexPath.row()));
        // The grid gets its own copies of the title and the fetch result, so it does not depend on
        // this list staying alive.
        if (auto nav = navigationController())
            nav->pushViewController(std::make_shared<PhotoGridController>(
                                        picker_, album.collection->localizedTitle(), album.photos),
                                    true);
    }

private:
    PickerWeak picker_;
    std::vector<Album> albums_;
    UITableViewPtr table_;
    std::unique_ptr<PickerBar> bar_;
};

// ---- Message screens ----------------------------------------------------------------------------

// Shown without access to the photos, and (without a message) while access is being asked for.
class MessageController : public UIViewController {
public:
    MessageController(PickerWeak picker, std::string title, std::string message)
        : picker_(std::move(picker)), title_(std::move(title)), message_(std::move(message)) {}

    void viewDidLoad() override {
        const UIViewPtr& v = view();
        v->setBackgroundColor(UIColor::whiteColor());
        bar_ = std::make_unique<PickerBar>(UIImagePickerController::kAlbumsTitle, "",
                                           UIImagePickerController::kCancelTitle);
        v->addSubview(bar_->view);
        bar_->right->addTarget(
            [picker = picker_](UIControl&) {
                if (auto p = picker.lock()) p->cancelPicking();
            },
            UIControlEventTouchUpInside);
        // Goes through the addresses of the two members to create both labels alike. Zero lines
        // means no limit, so long texts wrap.
        for (auto* label : {&titleLabel_, &messageLabel_}) {
            *label = std::make_shared<UILabel>();
            (*label)->setNumberOfLines(0);
            (*label)->setTextAlignment(NSTextAlignment::Center);
            v->addSubview(*label);
        }
        titleLabel_->setText(title_);
        titleLabel_->setFont(UIFont::boldSystemFontOfSize(20));
        messageLabel_->setText(message_);
        messageLabel_->setFont(UIFont::systemFontOfSize(15));
        messageLabel_->setTextColor(UIColor::grayColor());
    }

    void viewDidLayoutSubviews() override {
        const UIViewPtr& v = view();
        const CGFloat top = bar_->layoutIn(*v);
        // Leaves 30 points free on both sides. The labels are measured at that width with 1000 as
        // a generous height, and the message is placed 12 below however many lines the title took.
        const CGFloat width = v->bounds().size.width - 60;
        const CGSize titleSize = titleLabel_->sizeThatFits({width, 1000});
        const CGSize messageSize = messageLabel_->sizeThatFits({width, 1000});
        const CGFloat y = top + 100;
        titleLabel_->setFrame({{30, y}, {width, titleSize.height}});
        messageLabel_->setFrame({{30, y + titleSize.height + 12}, {width, messageSize.height}});
    }

private:
    PickerWeak picker_;
    std::string title_, message_;
    std::unique_ptr<PickerBar> bar_;
    UILabelPtr titleLabel_, messageLabel_;
};

}  // namespace

// Only the two image keys give a result; the other fields are not images and are read directly.
// The edited image is null when the pick skipped the crop screen.
UIImagePtr UIImagePickerMediaInfo::imageForKey(const std::string& key) const {
    if (key == UIImagePickerControllerOriginalImage) return originalImage;
    if (key == UIImagePickerControllerEditedImage) return editedImage;
    return nullptr;
}

// finishPicking leaves closing the picker to the delegate, so an override has to dismiss it
// itself.
void UIImagePickerControllerDelegate::imagePickerControllerDidFinishPickingMediaWithInfo(
    UIImagePickerController& picker, const UIImagePickerMediaInfo&) {
    picker.dismissViewControllerAnimated(true);
}

// As with a finished pick, an override takes over the dismissal.
void UIImagePickerControllerDelegate::imagePickerControllerDidCancel(UIImagePickerController& picker) {
    picker.dismissViewControllerAnimated(true);
}

UIImagePickerController::UIImagePickerController() {
    // The picker covers the screen on every system version.
    modalPresentationStyle = UIModalPresentationStyle::FullScreen;
}

UIImagePickerController::~UIImagePickerController() = default;

bool UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType sourceType) {
    return sourceType != UIImagePickerControllerSourceType::Camera;
}

// One object serves both roles. A null pointer clears them, and then cancelPicking and
// finishPicking dismiss the picker themselves.
void UIImagePickerController::setDelegate(const std::shared_ptr<UIImagePickerControllerDelegate>& d) {
    pickerDelegate = d;
    delegate = d;
}

void UIImagePickerController::containerViewDidLoad() {
    UINavigationController::containerViewDidLoad();
    // The screens draw their own bars and the crop screen has none, so the navigation bar would
    // only double them.
    setNavigationBarHidden(true, false);
    showFirstScreen();
}

void UIImagePickerController::showFirstScreen() {
    // The screens and the pending access request get a weak pointer; a strong one in a screen
    // would form a cycle with the stack that owns it.
    auto weak = std::weak_ptr<UIImagePickerController>(sharedOf(this));
    const PHAuthorizationStatus status = PHPhotoLibrary::authorizationStatus();
    if (status == PHAuthorizationStatusNotDetermined) {
        // Gives the user a screen with a cancel button while the system asks for access. Its texts
        // are empty, as there is nothing to report yet.
        setViewControllers({std::make_shared<MessageController>(weak, "", "")}, false);
        PHPhotoLibrary::requestAuthorization([weak](PHAuthorizationStatus answer) {
            // The answer may arrive on another queue, and views may only be changed on the main
            // one. If the picker was closed in the meantime, the weak pointer is empty and the
            // answer is ignored.
            DispatchQueue::main()->async([weak, answer] {
                auto self = weak.lock();
                if (!self) return;
                // Limited access also leads to the album list, which then holds just the photos
                // the user has released. The waiting screen is replaced, not covered, so there is
                // no way back to it.
                if (answer == PHAuthorizationStatusAuthorized || answer == PHAuthorizationStatusLimited)
                    self->setViewControllers({std::make_shared<AlbumListController>(weak)}, false);
                else
                    self->setViewControllers(
                        {std::make_shared<MessageController>(weak, kNoAccessTitle, kNoAccessMessage)}, false);
            });
        });
    } else if (status == PHAuthorizationStatusAuthorized || status == PHAuthorizationStatusLimited) {
        setViewControllers({std::make_shared<AlbumListController>(weak)}, false);
    } else {
        setViewControllers({std::make_shared<MessageController>(weak, kNoAccessTitle, kNoAccessMessage)},
                           false);
    }
}

void UIImagePickerController::cancelPicking() {
    auto self = shared_from_this();  // the delegate may drop its last reference
    if (auto d = pickerDelegate.lock())
        d->imagePickerControllerDidCancel(*this);
    else
        dismissViewControllerAnimated(true);
}

// Takes over the record and lends it to the delegate for the length of the call, so a delegate
// that needs it later must copy what it wants.
void UIImagePickerController::finishPicking(UIImagePickerMediaInfo info) {
    // Keeps the picker alive until the end of the call, even if the delegate lets go of it.
    auto self = shared_from_this();
    if (auto d = pickerDelegate.lock())
        d->imagePickerControllerDidFinishPickingMediaWithInfo(*this, info);
    else
        dismissViewControllerAnimated(true);
}
