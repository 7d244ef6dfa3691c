#pragma once
// The application's bridge to WidgetKit: after a widget background was stored in the app group, it
// asks the widget centre to reload the timelines of that widget's kind. WidgetKit exists from system
// 14.0 on; on an older system the request is not made.

#include <string>

class MireluneSwiftWidget {
public:
    // The two widget kinds of the extension: the clock widgets and the photo widgets.
    static constexpr const char* kDateWidgetKind = "MireluneDateWidget";
    static constexpr const char* kImgWidgetKind = "MireluneImgWidget";

    void changeNewBackgroundImgToRefreshWidgetWithKindstr(const std::string& kindStr);

    // Whether the device's system version is 14.0 or later.
    static bool isWidgetKitAvailable();
};
