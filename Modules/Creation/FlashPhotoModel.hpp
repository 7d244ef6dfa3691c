#pragma once
// One photo of the album photo grids: the library asset and its thumbnail once it has arrived.

#include <cstdint>
#include <memory>

#include "Graphics/UIImage.hpp"
#include "Photos/PHAsset.hpp"

class FlashPhotoModel;
using FlashPhotoModelPtr = std::shared_ptr<FlashPhotoModel>;

class FlashPhotoModel {
public:
    static FlashPhotoModelPtr initModelWithImgPhasset(PHAssetPtr imgPhasset, UIImagePtr previewImg) {
        auto model = std::make_shared<FlashPhotoModel>();
        model->imgPhasset = std::move(imgPhasset);
        model->previewImg = std::move(previewImg);
        return model;
    }

    PHAssetPtr imgPhasset;
    // nil until the first thumbnail answer, then the latest answer, kept so that a reused cell shows
    // it at once.
    UIImagePtr previewImg;
    // The identity of the grid's latest thumbnail request for this photo; 0 before any.
    std::uint64_t thumbnailRequest = 0;
};
