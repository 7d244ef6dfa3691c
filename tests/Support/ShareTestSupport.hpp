#pragma once
// Fixtures of the share and tutorial tests: the shell's fresh installation and key window, both share
// apps installed and registered, an empty outbox, and a wallpaper picture ready in the web-image cache.

#include <string>

#include "Foundation/Scenario.hpp"
#include "Graphics/CGImage.hpp"
#include "Graphics/UIImage.hpp"
#include "MineShare/ShareMgr.hpp"
#include "MineShare/ShareWechatHandleURLDelegate.hpp"
#include "Support/ShellTestSupport.hpp"
#include "Network/WebImageManager.hpp"
#include "SDKs/ShareOutbox.hpp"
#include "SDKs/TencentOAuth.hpp"
#include "SDKs/WXApi.hpp"
#include "UIKit/UIAlertView.hpp"

class ShareTest : public ShellTest {
protected:
    static constexpr const char* kPictureURL = "http://127.0.0.1:9/wallpaper/share-test.jpg";
    static constexpr const char* kWechatId = "wx5f3c0a1b2d4e6f70";

    void SetUp() override {
        ShellTest::SetUp();
        setApps(true, true);
        WXApi::reset();
        TencentOAuth::reset();
        ASSERT_TRUE(WXApi::registerApp(kWechatId, "https://example.invalid/app/"));
        qqLogin = TencentOAuth::initWithAppId("1101234567", "", nullptr);
        ASSERT_TRUE(qqLogin);
        ShareOutbox::clear();
        WebImageManager::shared().imageCache().clearMemory();
        WebImageManager::shared().imageCache().storeImageInMemory(picture(), kPictureURL);
    }
    void TearDown() override {
        dismissAlerts();
        WebImageManager::shared().imageCache().clearMemory();
        ShareOutbox::clear();
        Scenario::clear();
        WXApi::reset();
        TencentOAuth::reset();
        ShellTest::TearDown();
    }

    static void setApps(bool wechat, bool qq, nlohmann::json extra = nlohmann::json::object()) {
        nlohmann::json scenario = extra;
        scenario["apps"] = {{"weixin", wechat}, {"mqq", qq}};
        Scenario::set(scenario);
    }

    // A 600 × 900 picture, red on the left half and blue on the right; with noise its PNG is large.
    static UIImagePtr picture(bool noisy = false) {
        auto bitmap = CGImage::create(600, 900);
        std::uint32_t seed = 12345;
        for (int y = 0; y < 900; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(bitmap->data() + y * bitmap->stride());
            for (int x = 0; x < 600; ++x) {
                std::uint32_t r = x < 300 ? 230 : 26, g = 26, b = x < 300 ? 26 : 230;
                if (noisy) {
                    seed = seed * 1664525u + 1013904223u;
                    g = (seed >> 24) & 0xff;
                }
                row[x] = 0xff000000u | (r << 16) | (g << 8) | b;
            }
        }
        bitmap->markDirty();
        return UIImage::imageWithCGImage(bitmap, 1);
    }

    // Closes the alerts the helpers showed so no window outlives the test.
    void dismissAlerts() {
        for (const auto& alert : {ShareMgr::lastAlert(), ShareWechatHandleURLDelegate::lastAlert()})
            if (alert && alert->isVisible()) alert->dismissWithClickedButtonIndex(0, false);
        RunLoop::main().drain();
    }

    TencentOAuthPtr qqLogin;
};
