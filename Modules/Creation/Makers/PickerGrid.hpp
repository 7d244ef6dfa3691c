#pragma once
// The album pickers' grid, shared by the photo and the video picker views: full width from the
// bottom of the top bar down, one section of square items three a row 3 pt apart, under a header
// that is emptied and filled again each time it is shown. What differs between the pickers comes
// through hooks, each called with the view that owns the grid while that view lives.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/SuperCollectionView.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Media/ImgMgr.hpp"
#include "Photos/PHAsset.hpp"
#include "UIKit/UIImageView.hpp"

template <class Host>
struct PickerGridHooks {
    std::function<NSInteger(Host& host)> itemCount;
    std::function<void(Host& host, const UIViewPtr& headerContainer)> fillHeader;
    std::function<UICollectionViewCellPtr(Host& host, UICollectionView& collectionView,
                                          const NSIndexPath& indexPath)>
        cellForItem;
    // After the item is deselected.
    std::function<void(Host& host, UICollectionView& collectionView, const NSIndexPath& indexPath)> didSelect;
    std::function<void(Host& host, UIScrollView& scrollView)> didScroll;
};

class PickerGrid {
public:
    // The grid's item side for a view width: (W − 12) / 3.
    static float itemSide(CGFloat width) { return float((width - 12) / 3); }

    // The grid in host, below topBar (at the top without one), not yet configured nor added.
    static SuperCollectionViewPtr make(const UIView& host, const UIViewPtr& topBar) {
        const CGFloat width = host.bounds().size.width;
        const CGFloat top = topBar ? CGRectGetMaxY(topBar->frame()) : 0;
        auto grid =
            std::make_shared<SuperCollectionView>(CGRectMake(0, top, width, host.bounds().size.height - top),
                                                  std::make_shared<UICollectionViewFlowLayout>());
        grid->contentInsetAdjustmentBehavior = UIScrollViewContentInsetAdjustmentBehavior::Never;
        return grid;
    }

    // Sets the grid's blocks. A cell asked for once host is gone is a plain one under cellId.
    template <class Host>
    static void wire(SuperCollectionView& grid, Host* host, CGFloat width, const std::string& headerId,
                     const std::string& cellId, PickerGridHooks<Host> hooks) {
        auto weak = weakOf(host);
        auto shared = std::make_shared<const PickerGridHooks<Host>>(std::move(hooks));
        grid.numberSectionsInCV = [](UICollectionView&) -> NSInteger { return 1; };
        grid.numberItems = [weak, shared](UICollectionView&, NSInteger) -> NSInteger {
            auto self = weak.lock();
            return self ? shared->itemCount(*self) : 0;
        };
        grid.sizeForItem = [width](UICollectionView&, UICollectionViewLayout&, const NSIndexPath&) {
            const CGFloat side = itemSide(width);
            return CGSizeMake(side, side);
        };
        grid.horizontalDis = [](UICollectionView&, UICollectionViewLayout&, NSInteger) { return CGFloat(3); };
        grid.verticalDis = [](UICollectionView&, UICollectionViewLayout&, NSInteger) { return CGFloat(3); };
        grid.sectionHeader = [weak, shared, headerId](
                                 UICollectionView& cv, const std::string& kind,
                                 const NSIndexPath& indexPath) -> UICollectionReusableViewPtr {
            auto header = cv.dequeueReusableSupplementaryViewOfKind(kind, headerId, indexPath);
            auto self = weak.lock();
            if (!self || !header) return header;
            for (const auto& subview : std::vector<UIViewPtr>(header->subviews()))
                subview->removeFromSuperview();
            auto container = std::make_shared<UIView>(header->bounds());
            header->addSubview(container);
            shared->fillHeader(*self, container);
            return header;
        };
        grid.cellForItem = [weak, shared, cellId](UICollectionView& cv,
                                                  const NSIndexPath& indexPath) -> UICollectionViewCellPtr {
            if (auto self = weak.lock()) return shared->cellForItem(*self, cv, indexPath);
            return cv.dequeueReusableCellWithReuseIdentifier(cellId, indexPath);
        };
        grid.didSelectItem = [weak, shared](UICollectionView& cv, const NSIndexPath& indexPath) {
            cv.deselectItemAtIndexPath(indexPath, true);
            if (auto self = weak.lock()) shared->didSelect(*self, cv, indexPath);
        };
        grid.scrollViewDidScrollInCV = [weak, shared](UIScrollView& scrollView) {
            if (auto self = weak.lock()) shared->didScroll(*self, scrollView);
        };
    }

    // A thumbnail filling the cell, aspect-filled and clipped, in its content view: the model's
    // preview (the member `preview`) when it has one, else the asset's thumbnail asked for now. Every
    // answer of the request (a rough image first, then the final one) replaces the one before, in the
    // model and in the cell. A cell made again before the answers have come asks again; only the
    // model's latest request (its identity kept in the member `request`) may answer, so a late answer
    // of an earlier request never puts a rough image back over a final one.
    template <class Model>
    static UIImageViewPtr addThumbnail(UICollectionViewCell& cell, const std::shared_ptr<Model>& model,
                                       UIImagePtr Model::*preview, std::uint64_t Model::*request,
                                       const PHAssetPtr& asset) {
        const CGSize size = cell.bounds().size;
        auto thumbnail = std::make_shared<UIImageView>(CGRectMake(0, 0, size.width, size.height));
        thumbnail->setContentMode(UIViewContentMode::ScaleAspectFill);
        thumbnail->setClipsToBounds(true);
        cell.contentView()->addSubview(thumbnail);
        if ((*model).*preview) {
            thumbnail->setImage((*model).*preview);
            return thumbnail;
        }
        const std::uint64_t identity = nextThumbnailRequest();
        (*model).*request = identity;
        std::weak_ptr<UIImageView> weakThumbnail = thumbnail;
        std::weak_ptr<Model> weakModel = model;
        ImgMgr::getVideoImageFromPHAsset(
            asset, [weakThumbnail, weakModel, preview, request, identity](const UIImagePtr& image) {
                DispatchQueue::main()->async([weakThumbnail, weakModel, preview, request, identity, image] {
                    auto m = weakModel.lock();
                    if (!m || (*m).*request != identity) return;
                    (*m).*preview = image;
                    if (auto view = weakThumbnail.lock()) view->setImage(image);
                });
            });
        return thumbnail;
    }

private:
    // Identities of thumbnail requests, never 0 (a model that never asked). Main thread only.
    static std::uint64_t nextThumbnailRequest() {
        static std::uint64_t last = 0;
        return ++last;
    }
};
