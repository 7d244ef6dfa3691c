#pragma once
// Class-method facade of the Pangle SDK: start-up (with the test build's bundle-identifier rewrite)
// and a rewarded video through the shared manager, whose outcome comes only as its notification.

#include <string>

#include "UIKit/UIViewController.hpp"

class QVBuadMgr {
public:
    static void qvBuadInit();
    static void changeBundleId();
    static void qvShowVideoWithVideoId(const std::string& videoId, const UIViewControllerPtr& videoRootVC);
};
