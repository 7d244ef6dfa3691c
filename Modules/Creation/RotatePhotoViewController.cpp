/*
 * Opens the three-stack maker for a picked video, setting the asset before the push because the
 * maker's viewDidLoad reads it.
 */
#include "Creation/RotatePhotoViewController.hpp"

#include "Creation/RotateMakeViewController.hpp"
#include "UIKit/UINavigationController.hpp"

void RotatePhotoViewController::pushMaker(const VideoModelPtr&, const std::string&, const AVAssetPtr& asset) {
    auto maker = std::make_shared<RotateMakeViewController>();
    maker->asset = asset;
    if (auto navigation = navigationController()) navigation->pushViewController(maker, true);
}
