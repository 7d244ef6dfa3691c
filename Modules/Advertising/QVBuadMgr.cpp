/*
 * Starts the Pangle SDK with the app ID from the user info, or the one in the build settings when
 * that is empty, and passes video requests on to QVBuadVideo.
 */
#include "Advertising/QVBuadMgr.hpp"

#include "Advertising/AdvertisingSupport.hpp"
#include "Advertising/QVBuadVideo.hpp"
#include "Backend/PublicUserInfo.hpp"
#include "Common/ToolMgr.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/NSBundle.hpp"
#include "SDKs/Ads/BUAdSDKManager.hpp"

void QVBuadMgr::qvBuadInit() {
    // Done first, so that on a test build the release identifier is in place before the SDK gets
    // its app ID.
    changeBundleId();
    const auto& appId = PublicUserInfo::getInfo().buadAppId;
    BUAdSDKManager::setAppID(!appId.empty() ? appId : BuildSettings::string("pangleDefaultAppId"));
}

void QVBuadMgr::changeBundleId() {
    if (!AdvertisingSupport::isTestBuild()) return;
    NSBundle::mainBundle().infoDictionary()["CFBundleIdentifier"] = BuildSettings::string("releaseBundleId");
}

void QVBuadMgr::qvShowVideoWithVideoId(const std::string& videoId, const UIViewControllerPtr& videoRootVC) {
    QVBuadVideo::sharedInstance()->showQVBuadVideoWithId(videoId, videoRootVC);
}
