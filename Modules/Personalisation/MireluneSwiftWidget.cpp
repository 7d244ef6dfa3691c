#include "Personalisation/MireluneSwiftWidget.hpp"

#include <cstdlib>

#include "SDKs/WidgetCenter.hpp"
#include "UIKit/UIDevice.hpp"

void MireluneSwiftWidget::changeNewBackgroundImgToRefreshWidgetWithKindstr(const std::string& kindStr) {
    if (!isWidgetKitAvailable()) return;
    WidgetCenter::sharedCenter().reloadTimelinesOfKind(kindStr);
}

bool MireluneSwiftWidget::isWidgetKitAvailable() {
    // The major version decides: "14.0" and anything above it have WidgetKit, "13.7" does not.
    const std::string version = UIDevice::currentDevice().systemVersion();
    return std::atoi(version.c_str()) >= 14;
}
