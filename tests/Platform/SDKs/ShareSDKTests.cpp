// The WeChat and QQ stand-ins: registration, installed apps, sends in the outbox, call-back addresses.
#include <filesystem>
#include <random>

#include <gtest/gtest.h>

#include "Foundation/AppContainer.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/RunLoop.hpp"
#include "Foundation/Scenario.hpp"
#include "Foundation/SystemLog.hpp"
#include "SDKs/QQApiInterface.hpp"
#include "SDKs/ShareOutbox.hpp"
#include "SDKs/TencentOAuth.hpp"
#include "SDKs/WXApi.hpp"
#include "Support/TestSupport.hpp"

using nlohmann::json;

namespace {

// The id is also the URL scheme and the first path part of the WeChat addresses in the call-back
// table, where it is written out; change them together.
constexpr const char* kWechatId = "wx5f3c0a1b2d4e6f70";
// Addresses carry this id in two forms: decimal after tencent and qq_conn/, and as the hex digits
// above after QQ.
constexpr const char* kQQId = "1109000001";  // 0x4219FF41
// Ends in a slash because the table below appends the path straight to it.
constexpr const char* kLinkBase = "https://links.example.org/app/";

// An opaque image; noise makes a PNG too large for a thumbnail.
UIImagePtr makeImage(int side, bool noise) {
    auto bitmap = CGImage::create(side, side);
    // The fixed seed makes two calls with the same arguments give the same pixels, so encoded
    // images can be compared byte for byte.
    std::mt19937 random(7);
    for (int y = 0; y < side; ++y) {
        // Rows are found through the stride, which may be larger than the 4 * side bytes the
        // pixels take.
        auto* row = bitmap->data() + y * bitmap->stride();
        for (int x = 0; x < side; ++x) {
            // Without noise the three channels are 0, 40 and 80 in every pixel, a flat colour that
            // compresses well. With noise each keeps the low eight bits of a random number, which
            // hardly compresses at all.
            for (int c = 0; c < 3; ++c)
                row[4 * x + c] = noise ? std::uint8_t(random()) : std::uint8_t(40 * c);
            row[4 * x + 3] = 255;
        }
    }
    // The pixels were written straight into the buffer, so the bitmap has to be told before an
    // image is made from it.
    bitmap->markDirty();
    return UIImage::imageWithCGImage(bitmap);
}

// A missing folder counts as empty. Without the check directory_iterator would throw, and one test
// removes the folder on purpose.
std::vector<std::filesystem::path> outboxFiles() {
    std::vector<std::filesystem::path> files;
    if (std::filesystem::exists(ShareOutbox::outboxPath()))
        for (const auto& entry : std::filesystem::directory_iterator(ShareOutbox::outboxPath()))
            files.push_back(entry.path());
    // Directory order is unspecified, so the paths are sorted to give a stable result.
    std::sort(files.begin(), files.end());
    return files;
}

// Writes what each call-back delivered into a log that outlives the delegate.
struct CallbackLog {
    std::vector<std::string> lines;
};

// Turns each call-back into one line of text. The tests pass a temporary delegate to each call, so
// the log is shared and not owned by the delegate alone.
class LoggingWXDelegate : public WXApiDelegate {
public:
    explicit LoggingWXDelegate(std::shared_ptr<CallbackLog> log) : log_(std::move(log)) {}
    void onReq(BaseReq& req) override {
        // The concrete request type decides the line. A shown message becomes
        // title|description|extInfo|thumbnail size, for example "wx show T|内容|a&b|3"; a question
        // mark stands in when the media object is not a WXAppExtendObject.
        if (auto* show = dynamic_cast<ShowMessageFromWXReq*>(&req)) {
            auto extend = std::dynamic_pointer_cast<WXAppExtendObject>(show->message->mediaObject);
            log_->lines.push_back("wx show " + show->message->title + "|" + show->message->description + "|" +
                                  (extend ? extend->extInfo : "?") + "|" +
                                  std::to_string(show->message->thumbData.size()));
        } else if (dynamic_cast<GetMessageFromWXReq*>(&req)) {
            log_->lines.push_back("wx get");
        } else if (auto* launch = dynamic_cast<LaunchFromWXReq*>(&req)) {
            log_->lines.push_back("wx launch " + launch->message->messageExt);
        }
    }
    void onResp(BaseResp& resp) override {
        // Responses of other types leave no line, so one that arrived by mistake would show up as
        // a missing entry.
        if (dynamic_cast<SendMessageToWXResp*>(&resp))
            log_->lines.push_back("wx resp " + std::to_string(resp.errCode));
    }

private:
    std::shared_ptr<CallbackLog> log_;
};

// The QQ counterpart, writing to the same kind of log. Here result is already text and is appended
// as it is, giving lines such as "qq resp -4".
class LoggingQQDelegate : public QQApiInterfaceDelegate {
public:
    explicit LoggingQQDelegate(std::shared_ptr<CallbackLog> log) : log_(std::move(log)) {}
    void onReq(QQBaseReq&) override { log_->lines.push_back("qq req"); }
    void onResp(QQBaseResp& resp) override {
        if (dynamic_cast<SendMessageToQQResp*>(&resp)) log_->lines.push_back("qq resp " + resp.result);
    }
    void isOnlineResponse(const json&) override {}

private:
    std::shared_ptr<CallbackLog> log_;
};

class ShareSDKTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        // Has to come before ShareOutbox::clear, because the outbox is the folder Outbox inside
        // this home.
        ASSERT_TRUE(AppContainer::setup(home.path().string()));
        Scenario::clear();
        // registerBoth reads the link base back from the build settings, so it must be overridden
        // before any test registers.
        BuildSettings::setOverride("universalLinkBase", kLinkBase);
        WXApi::reset();
        TencentOAuth::reset();
        ShareOutbox::clear();
        // The thumbnail test looks at the last recorded line, which must not stem from an earlier
        // test.
        SystemLog::clearRecorded();
    }
    void TearDown() override {
        Scenario::clear();
        // Overrides are held statically and would otherwise reach tests of other fixtures.
        BuildSettings::clearOverrides();
        ManualClockTest::TearDown();
    }
    // What the application does at launch.
    void registerBoth() {
        // A failed ASSERT in a helper leaves only the helper. The calling test carries on, with
        // the failure recorded.
        ASSERT_TRUE(WXApi::registerApp(kWechatId, BuildSettings::string("universalLinkBase")));
        ASSERT_NE(TencentOAuth::initWithAppId(kQQId, "", nullptr), nullptr);
    }
    // The WeChat image share as the share screen builds it; the completion's answer, after the turn.
    bool sendToWechat(const std::string& png, int scene) {
        auto message = WXMediaMessage::message();
        message->title = "标题";
        message->description = "描述";
        message->setThumbImage(makeImage(8, false));
        auto object = WXImageObject::object();
        object->imageData = png;
        message->mediaObject = object;
        SendMessageToWXReq req;
        req.message = message;
        req.scene = scene;
        // Empty means not answered yet, which a plain bool could not tell from a refusal.
        std::optional<bool> answer;
        // The completion writes to a local variable by reference, so it has to run before this
        // function returns.
        WXApi::sendReq(req, [&](bool success) { answer = success; });
        // EXPECT is used here because the ASSERT macros cannot stand in a function that returns a
        // value.
        EXPECT_FALSE(answer.has_value()) << "answered inside the call";
        // Lets the queued completion run without moving the time, which is why the records' time
        // can later be compared with the current clock.
        advance(0);
        EXPECT_TRUE(answer.has_value());
        return answer.value_or(false);
    }
    TempDir home;
};

TEST_F(ShareSDKTest, RegistrationAndInstalledAppsFollowTheScenario) {
    // Ids of the wrong form are refused: an empty one, one with path characters and, for QQ, one
    // that is not all digits. A refused id must leave nothing registered.
    EXPECT_FALSE(WXApi::registerApp("", kLinkBase));
    EXPECT_FALSE(WXApi::registerApp("wx/../x", kLinkBase));
    EXPECT_EQ(TencentOAuth::initWithAppId("12ab", "", nullptr), nullptr);
    EXPECT_EQ(TencentOAuth::registeredAppId(), "");
    registerBoth();
    EXPECT_EQ(WXApi::registeredAppId(), kWechatId);
    EXPECT_EQ(WXApi::registeredUniversalLink(), kLinkBase);
    EXPECT_EQ(TencentOAuth::registeredAppId(), kQQId);

    struct Case {
        json scenario;
        bool wechat, qq;
    };
    // An app that is not listed is not installed. It can be switched on by a true beside its name
    // or by standing in the schemes list, while the text "yes" does not count as true.
    const Case cases[] = {
        {json::object(), false, false},
        {{{"apps", {{"weixin", true}, {"mqq", false}}}}, true, false},
        {{{"apps", {{"WEIXIN", false}, {"schemes", {"mqq"}}}}}, false, true},
        {{{"apps", {{"weixin", "yes"}}}}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario.dump());
        Scenario::set(c.scenario);
        EXPECT_EQ(WXApi::isWXAppInstalled(), c.wechat);
        EXPECT_EQ(WXApi::isWXAppSupportApi(), c.wechat);
        EXPECT_EQ(QQApiInterface::isQQInstalled(), c.qq);
        EXPECT_EQ(QQApiInterface::isSupportShareToQQ(), c.qq);
    }
}

TEST_F(ShareSDKTest, SendsAreWrittenToTheOutbox) {
    registerBoth();
    // Only WeChat has a share entry. The two QQ sends below succeed without one.
    Scenario::set({{"apps", {{"weixin", true}, {"mqq", true}}}, {"share", {{"wechat", "success"}}}});
    const std::string png = *UIImagePNGRepresentation(makeImage(16, true));
    ASSERT_TRUE(sendToWechat(png, WXSceneTimeline));

    auto card = makeImage(4, false);
    const std::string jpeg = *UIImageJPEGRepresentation(card, 0.9);
    // The list of images is passed here and left out for QZone, yet both descriptions are expected
    // to give an imageCount of 1.
    EXPECT_EQ(QQApiInterface::sendReq(*SendMessageToQQReq::reqWithContent(QQApiImageObject::objectWithData(
                  jpeg, "", "vevezo", "   ", std::vector<UIImagePtr>{card}))),
              EQQAPISENDSUCESS);
    EXPECT_EQ(QQApiInterface::SendReqToQZone(*SendMessageToQQReq::reqWithContent(
                  QQApiImageObject::objectWithData(png, "", "vevezo", " "))),
              EQQAPISENDSUCESS);

    const auto records = ShareOutbox::recorded();
    // Fatal on failure, because the loop runs to records.size() and uses the same index in the
    // table of three expected entries.
    ASSERT_EQ(records.size(), 3u);
    ASSERT_EQ(outboxFiles().size(), 6u);  // an image and a description each
    struct Expected {
        const char* target;
        json scene;
        const char* title;
        const char* description;
        const std::string* bytes;
        const char* extension;
        json imageCount;
    };
    // In the order of the sends. A null scene or imageCount means that the description has no such
    // key.
    const Expected expected[] = {
        {"wechat", 1, "标题", "描述", &png, ".png", nullptr},
        {"qq", nullptr, "vevezo", "   ", &jpeg, ".jpg", 1},
        {"qzone", nullptr, "vevezo", " ", &png, ".png", 1},
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(expected[i].target);
        const auto& record = records[i];
        const std::filesystem::path image = record.imagePath;
        EXPECT_EQ(image.parent_path(), std::filesystem::path(home.path() / "Outbox"));
        EXPECT_EQ(image.extension(), expected[i].extension);
        // The file must hold the very bytes that were handed over, with no new encoding; the
        // extension follows their format.
        EXPECT_EQ(readFile(image), *expected[i].bytes);
        const json description = json::parse(readFile(record.descriptionPath));
        EXPECT_EQ(description["target"], expected[i].target);
        // value() gives null for a missing key, which matches the null in the table. The []
        // operator must not be used for a key that may be missing from a const object.
        EXPECT_EQ(description.value("scene", json()), expected[i].scene);
        EXPECT_EQ(description["title"], expected[i].title);
        EXPECT_EQ(description["description"], expected[i].description);
        EXPECT_EQ(description["imageSize"], expected[i].bytes->size());
        EXPECT_EQ(description["imageFile"], image.filename().string());
        EXPECT_EQ(description.value("imageCount", json()), expected[i].imageCount);
        // Holds because the clock has stood still since the first send: sendToWechat only advances
        // by 0.
        EXPECT_EQ(description["time"], RunLoop::main().now());
    }
    // The thumbnail that went with the WeChat share.
    EXPECT_GT(json::parse(readFile(records[0].descriptionPath))["thumbnailSize"].get<int>(), 0);
    // A share without a thumbnail still writes the field, with 0.
    EXPECT_EQ(json::parse(readFile(records[1].descriptionPath))["thumbnailSize"], 0);
}

TEST_F(ShareSDKTest, SendsThatCannotGoOutRecordNothing) {
    const std::string png = *UIImagePNGRepresentation(makeImage(4, false));
    const json installed = {{"weixin", true}, {"mqq", true}};
    struct Case {
        const char* name;
        json scenario;
        bool registered;
        std::string data;
        QQApiSendResultCode qq, qzone;
    };
    // QZone follows the qq entry when it has none of its own, so in "sends fail" both are refused.
    // In "misspelled outcome" its own "no" wins over the "success" for qq. An unknown word such as
    // "sucess" counts as a failure, not as the default.
    const Case cases[] = {
        {"not installed", {{"apps", json::object()}}, true, png, EQQAPIQQNOTINSTALLED, EQQAPIQQNOTINSTALLED},
        {"sends fail",
         {{"apps", installed}, {"share", {{"wechat", "failed"}, {"qq", "failed"}}}},
         true,
         png,
         EQQAPISENDFAILD,
         EQQAPISENDFAILD},
        {"misspelled outcome",
         {{"apps", installed}, {"share", {{"wechat", "sucess"}, {"qq", "success"}, {"qzone", "no"}}}},
         true,
         png,
         EQQAPISENDSUCESS,
         EQQAPISENDFAILD},
        {"not registered", {{"apps", installed}}, false, png, EQQAPIAPPNOTREGISTED, EQQAPIAPPNOTREGISTED},
        {"no image", {{"apps", installed}}, true, "", EQQAPIMESSAGECONTENTNULL, EQQAPIMESSAGECONTENTNULL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, so each row has to start afresh here. The folder is
        // removed too, so that the file count begins at zero.
        WXApi::reset();
        TencentOAuth::reset();
        ShareOutbox::clear();
        std::filesystem::remove_all(ShareOutbox::outboxPath());
        if (c.registered) registerBoth();
        // Set after registration, which does not depend on the installed apps.
        Scenario::set(c.scenario);
        // WeChat is refused in every row, so it never adds to the counts below.
        EXPECT_FALSE(sendToWechat(c.data, WXSceneSession));
        auto qqRequest =
            SendMessageToQQReq::reqWithContent(QQApiImageObject::objectWithData(c.data, "", "t", "d"));
        EXPECT_EQ(QQApiInterface::sendReq(*qqRequest), c.qq);
        EXPECT_EQ(QQApiInterface::SendReqToQZone(*qqRequest), c.qzone);
        // QZone succeeds in no row either, which leaves the QQ result to decide. "misspelled
        // outcome" gives one record and two files, the other rows none.
        const std::size_t sent = c.qq == EQQAPISENDSUCESS ? 1 : 0;
        EXPECT_EQ(ShareOutbox::recorded().size(), sent);
        EXPECT_EQ(outboxFiles().size(), 2 * sent);
    }
}

TEST_F(ShareSDKTest, ThumbnailOverTheLimitIsDropped) {
    auto message = WXMediaMessage::message();
    message->setThumbImage(makeImage(8, false));
    const auto small = message->thumbData;
    // A thumbnail within the limit is kept as PNG. The same flat image is built again for the
    // comparison.
    EXPECT_EQ(small, *UIImagePNGRepresentation(makeImage(8, false)));

    const auto big = makeImage(128, true);
    // Makes sure that the premise holds. The noise alone comes to 128 * 128 * 3 = 49152 bytes,
    // above the 32 KB named in the log line, and PNG can hardly shrink it.
    ASSERT_GT(UIImagePNGRepresentation(big)->size(), WXMediaMessage::kMaxThumbDataSize);
    // Set on the message that already has the small thumbnail, so the empty result also shows that
    // the old one is not kept.
    message->setThumbImage(big);
    EXPECT_TRUE(message->thumbData.empty());
    const auto lines = SystemLog::recordedLines();
    // Fatal on failure, since back() on an empty list is undefined.
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("32 KB"), std::string::npos) << lines.back();
}

// Each address is offered to every entry of both SDKs, as a hand-over may; only its own SDK takes it,
// and the per-call delegate hears of it before the call returns.
TEST_F(ShareSDKTest, CallbackAddressesGoToTheirOwnSDKInsideTheCall) {
    registerBoth();
    const std::string base = kLinkBase;
    struct Case {
        std::string url;
        // Chooses which set of entries gets the address: the universal link calls or the URL
        // scheme calls.
        bool universal;
        bool wechat;       // WXApi handled it
        // Differs from oauthHandle for universal links: one with the registered QQ id gives true
        // here even for response_from_qq, which HandleUniversalLink then declines. With the
        // tencent scheme only the qzapp address gives true.
        bool oauthCan;     // TencentOAuth CanHandleOpenURL / CanHandleUniversalLink
        bool oauthHandle;  // TencentOAuth HandleOpenURL / HandleUniversalLink
        bool qqApi;        // QQApiInterface handled it
        // The lines expected from both delegates. The qzapp addresses are handled and still leave
        // this empty, because the TencentOAuth entries are given no delegate.
        std::vector<std::string> heard;
    };
    // Scheme and host match in any letter case, while an id must match as a whole: "...6f70extra"
    // and 11090000012 are refused although they begin with the right digits. Query values are
    // percent-decoded, so a%26b becomes a&b, and thumbData is Base64, where AAEC stands for three
    // bytes. A right id is not enough either, as the oauth address shows, which nobody takes.
    const Case cases[] = {
        {"wx5f3c0a1b2d4e6f70://platformId=wechat", false, true, false, false, false, {"wx resp 0"}},
        {"WX5F3C0A1B2D4E6F70://platformId=wechat?errCode=-2",
         false,
         true,
         false,
         false,
         false,
         {"wx resp -2"}},
        {"wx5f3c0a1b2d4e6f70://"
         "showmessage?title=T&description=%E5%86%85%E5%AE%B9&extInfo=a%26b&thumbData=AAEC",
         false,
         true,
         false,
         false,
         false,
         {"wx show T|内容|a&b|3"}},
        {"wx5f3c0a1b2d4e6f70://getmessage", false, true, false, false, false, {"wx get"}},
        {"wx5f3c0a1b2d4e6f70://launch?messageExt=x", false, true, false, false, false, {"wx launch x"}},
        {"wx5f3c0a1b2d4e6f70://oauth?code=1", false, false, false, false, false, {}},
        {"wx0000000000000000://platformId=wechat", false, false, false, false, false, {}},
        {"tencent1109000001://qzapp/mqzone/0?generalpastboard=1", false, false, true, true, false, {}},
        {"tencent1109000001://response_from_qq?source=qq&error=0",
         false,
         false,
         false,
         false,
         true,
         {"qq resp 0"}},
        {"QQ4219FF41://response_from_qq?error=-4", false, false, false, false, true, {"qq resp -4"}},
        {"tencent1109000002://response_from_qq?error=0", false, false, false, false, false, {}},
        {"not a url", false, false, false, false, false, {}},
        {base + "wx5f3c0a1b2d4e6f70/platformId=wechat?errCode=0",
         true,
         true,
         false,
         false,
         false,
         {"wx resp 0"}},
        {base + "wx5f3c0a1b2d4e6f70extra/platformId=wechat", true, false, false, false, false, {}},
        {"https://elsewhere.example.org/app/wx5f3c0a1b2d4e6f70/platformId=wechat",
         true,
         false,
         false,
         false,
         false,
         {}},
        {base + "qq_conn/1109000001/response_from_qq?error=0", true, false, true, false, true, {"qq resp 0"}},
        {"HTTPS://LINKS.EXAMPLE.ORG/app/qq_conn/1109000001/response_from_qq?error=1",
         true,
         false,
         true,
         false,
         true,
         {"qq resp 1"}},
        {base + "qq_conn/1109000001/qzapp/mqzone/0", true, false, true, true, false, {}},
        {base + "qq_conn/11090000012/response_from_qq", true, false, false, false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // A new log for each row, shared by the delegates of both SDKs, so a call-back from the
        // wrong one would show up as an extra line.
        auto log = std::make_shared<CallbackLog>();
        bool wechat, oauthCan, oauthHandle, qqApi;
        if (c.universal) {
            // The delegate is a temporary that the test does not keep. What it heard is read from
            // the log afterwards.
            wechat = WXApi::handleOpenUniversalLink(c.url, std::make_shared<LoggingWXDelegate>(log));
            oauthCan = TencentOAuth::CanHandleUniversalLink(c.url);
            oauthHandle = TencentOAuth::HandleUniversalLink(c.url);
            qqApi = QQApiInterface::handleOpenUniversallink(c.url, std::make_shared<LoggingQQDelegate>(log));
        } else {
            wechat = WXApi::handleOpenURL(c.url, std::make_shared<LoggingWXDelegate>(log));
            oauthCan = TencentOAuth::CanHandleOpenURL(c.url);
            oauthHandle = TencentOAuth::HandleOpenURL(c.url);
            qqApi = QQApiInterface::handleOpenURL(c.url, std::make_shared<LoggingQQDelegate>(log));
        }
        EXPECT_EQ(wechat, c.wechat);
        EXPECT_EQ(oauthCan, c.oauthCan);
        EXPECT_EQ(oauthHandle, c.oauthHandle);
        EXPECT_EQ(qqApi, c.qqApi);
        // The clock has not been advanced since the calls, so these lines must have been written
        // inside them.
        EXPECT_EQ(log->lines, c.heard);
    }
    // Each address passed to a Handle call is noted, including those it refused; the CanHandle
    // calls add nothing. That makes one entry for each row.
    EXPECT_EQ(TencentOAuth::handledURLs().size(), std::size(cases));
    // Without registration nothing is taken.
    WXApi::reset();
    TencentOAuth::reset();
    // This address was taken in the first row, so the refusal now comes from the missing
    // registration. No call-back is expected, hence the null delegate.
    EXPECT_FALSE(WXApi::handleOpenURL(cases[0].url, nullptr));
    EXPECT_FALSE(TencentOAuth::CanHandleOpenURL("tencent1109000001://qzapp/mqzone/0"));
    EXPECT_FALSE(QQApiInterface::handleOpenURL("tencent1109000001://response_from_qq?error=0", nullptr));
}

}  // namespace
