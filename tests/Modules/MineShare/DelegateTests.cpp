// The share SDKs' call-back delegates: WeChat's requests become alerts with fixed texts, its answers and
// everything QQ sends are ignored, and QQ's re-authorisation questions are answered YES.

#include <gtest/gtest.h>

#include "Foundation/NSStringUtils.hpp"
#include "MineShare/ShareQQHandleURLDelegate.hpp"
#include "MineShare/ShareWechatHandleURLDelegate.hpp"
#include "Support/ShareTestSupport.hpp"

namespace {

// Incoming URLs are fed to the two delegates and the tests check what reaches the screen. The
// fixture puts a plain view controller on show first, and each WeChat URL goes through the SDK's
// own entry point with a delegate made for that one call. The resulting alert is then found
// through the WeChat delegate's static lastAlert, which outlasts the call, so each request case
// closes its alert before the next one opens another.
class ShareDelegateTest : public ShareTest {
protected:
    void SetUp() override {
        ShareTest::SetUp();
        show(std::make_shared<UIViewController>());
    }
    bool handle(const std::string& action) {
        return WXApi::handleOpenURL(std::string(kWechatId) + "://" + action,
                                    std::make_shared<ShareWechatHandleURLDelegate>());
    }
};

TEST_F(ShareDelegateTest, WechatRequestsShowTheirAlerts) {
    struct Case {
        std::string action;
        std::string title;
        std::string message;
        long tag;
    };
    // Parameters arrive percent-encoded and must be shown decoded: id%3D42 reads id=42. The
    // thumbnail is counted in decoded bytes, so the base64 of "123456" gives 6 rather than its 8
    // encoded characters. Missing parameters leave their labels with nothing after them, and a
    // missing thumbnail counts as 0 bytes.
    const Case cases[] = {
        {"getmessage?lang=zh_CN&country=CN", "微信请求App提供内容",
         "微信请求App提供内容，App要调用sendResp:GetMessageFromWXResp返回给微信", 1000},
        {"showmessage?title=Sea&description=Blue%20waves&extInfo=id%3D42&thumbData=" + base64Encode("123456"),
         "微信请求App显示内容", "标题：Sea \n内容：Blue waves \n附带信息：id=42 \n缩略图:6 bytes\n\n", 0},
        {"showmessage?title=T", "微信请求App显示内容", "标题：T \n内容： \n附带信息： \n缩略图:0 bytes\n\n",
         0},
        {"launch", "从微信启动", "这是从微信启动的消息", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        ASSERT_TRUE(handle(c.action));
        advance(0.5);
        auto alert = ShareWechatHandleURLDelegate::lastAlert();
        ASSERT_TRUE(alert && alert->isVisible());
        EXPECT_EQ(alert->title(), c.title);
        EXPECT_EQ(alert->message(), c.message);
        EXPECT_EQ(alert->tag, c.tag);
        ASSERT_EQ(alert->numberOfButtons(), 1);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), "OK");
        EXPECT_TRUE(onScreen(c.title));
        alert->dismissWithClickedButtonIndex(0, false);  // the delegate is gone; closing does nothing more
        advance(0.5);
        EXPECT_FALSE(onScreen(c.title));
    }
}

TEST_F(ShareDelegateTest, WechatAnswersToSharesShowNothing) {
    dismissAlerts();
    const auto before = ShareWechatHandleURLDelegate::lastAlert();
    EXPECT_TRUE(handle("platformId=wechat?errCode=0"));
    EXPECT_TRUE(handle("platformId=wechat?errCode=-2&errStr=cancel"));
    advance(0.5);
    // Compared with the alert noted before the calls rather than with null, because the static may
    // still hold one from an earlier test.
    EXPECT_EQ(ShareWechatHandleURLDelegate::lastAlert(), before);
    EXPECT_FALSE(onScreen("从微信启动"));
}

TEST_F(ShareDelegateTest, QQDelegateIgnoresAnswersAndAllowsReauthorisation) {
    auto delegate = std::make_shared<ShareQQHandleURLDelegate>();
    EXPECT_TRUE(QQApiInterface::handleOpenURL("tencent1101234567://response_from_qq?error=0", delegate));
    advance(0.5);
    EXPECT_EQ(UIWindow::visibleWindowsFrontToBack().size(), 1u);  // only the app's window
    EXPECT_TRUE(delegate->tencentNeedPerformIncrAuth(*qqLogin, {"get_user_info"}));
    EXPECT_TRUE(delegate->tencentNeedPerformReAuth(*qqLogin));
}

}  // namespace
