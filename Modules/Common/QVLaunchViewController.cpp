/*
 * Once its view has loaded, picks a picture from the bundle's launch image list by the view's size
 * and lays it over the whole view; a missing list or no match leaves the view as it was.
 */
#include "Common/QVLaunchViewController.hpp"

#include "Foundation/NSBundle.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Graphics/UIImage.hpp"
#include "UIKit/UIImageView.hpp"

void QVLaunchViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    createUIInLaunchVC();
}

std::optional<std::string> QVLaunchViewController::createUIInLaunchVC() {
    const auto images = NSBundle::mainBundle().objectForInfoDictionaryKey("UILaunchImages");
    if (!images || !images->is_array()) return std::nullopt;

    const CGRect frame = view()->frame();
    std::optional<std::string> chosen;
    for (const auto& entry : *images) {
        if (!entry.is_object()) continue;
        const auto size = entry.find("UILaunchImageSize");
        const auto orientation = entry.find("UILaunchImageOrientation");
        const auto name = entry.find("UILaunchImageName");
        // Types are checked before get<std::string>() runs, as it throws on other types; a
        // malformed entry is skipped alone.
        if (size == entry.end() || !size->is_string() || orientation == entry.end() ||
            !orientation->is_string() || name == entry.end() || !name->is_string())
            continue;
        // Sizes are compared exactly, with no nearest fit: "{375, 812}" suits a 375 by 812 view,
        // not a 375 by 667 one.
        if (CGSizeFromString(size->get<std::string>()) == frame.size &&
            orientation->get<std::string>() == "Portrait")
            chosen = name->get<std::string>();
    }
    if (!chosen) return std::nullopt;

    auto imageView = std::make_shared<UIImageView>(frame);
    imageView->setImage(UIImage::imageNamed(*chosen));
    imageView->setContentMode(UIViewContentMode::ScaleAspectFill);
    view()->addSubview(imageView);
    return chosen;
}
