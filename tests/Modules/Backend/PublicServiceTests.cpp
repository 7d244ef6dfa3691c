/*
 * Drives the public-service client against a stub server and checks both directions: what it
 * sends, read back after decryption, and how it turns answers into callbacks and analytics events.
 * A test installs the stub answer first, then makes the call, then waits for a result, because
 * callbacks arrive after the call has returned. Requests and events are inspected only after that
 * wait. The configuration tests share a helper that performs these steps and returns the outcome
 * for comparison.
 */
#include <gtest/gtest.h>

#include "Backend/EncryptDecryptMgr.hpp"
#include "Backend/PublicServiceNetMgr.hpp"
#include "BackendTestSupport.hpp"
#include "Common/ToolMgr.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/NSBundle.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Foundation/NSUserDefaults.hpp"
#include "SDKs/UmengAnalytics.hpp"
#include "UIKit/UIDevice.hpp"

namespace {

using json = nlohmann::json;
using Events = std::vector<std::pair<std::string, std::string>>;

// Reduces the records to pairs of id and label in their recorded order, so that a test can compare
// a whole event sequence, order included, in one equality check.
Events recordedEvents() {
    Events found;
    for (const auto& record : UmengAnalytics::recordedEvents())
        found.emplace_back(record.eventId, record.label);
    return found;
}

class PublicServiceTest : public BackendTest {
protected:
    // The base class set-up must be called explicitly, since this override replaces it. The path
    // is a regular expression in which three segments are random runs of 5 to 10 letters and only
    // the product and vest ids are fixed. Those two settings are inserted as they are, so they
    // must not contain characters with a special meaning in a pattern.
    void SetUp() override {
        BackendTest::SetUp();
        publicPath = "/common/[A-Za-z]{5,10}/" + BuildSettings::string("productId") +
                     "/[A-Za-z]{5,10}/[A-Za-z]{5,10}/" + BuildSettings::string("vestId") + "\\.do";
    }

    // Public-service requests go to fresh random paths under the common API.
    void answerPublicService(const std::string& body, int status = 200) {
        backend.onPrefix("/common/", BackendStub::jsonHandler(body, status));
    }

    // Looks at the newest request on any path, so it has to be called before the test triggers
    // other traffic. The failed expectation does not leave the function, which is why the empty
    // case returns separately before the last element is read.
    RecordedRequest lastPublicServiceRequest() {
        const auto all = backend.requests();
        EXPECT_FALSE(all.empty());
        if (all.empty()) return {};
        EXPECT_TRUE(regexFullMatch(all.back().path, publicPath)) << all.back().path;
        return all.back();
    }

    // Builds a "data" value the client can open: the JSON text is encrypted with the vest id as
    // key and then Base64-encoded. Swapping the two steps or using another key would turn the
    // success test into a decryption failure.
    std::string encryptedConfiguration(const json& data) {
        return base64Encode(aesEncrypt(data.dump(), BuildSettings::string("vestId")));
    }

    // Both callbacks are counted, not just noted, so that a second call or a call to both can be
    // detected. The error is stored by value because the callback only receives a pointer. An
    // empty error together with a counted failure means the callback was given null.
    struct ConfigOutcome {
        int successes = 0, failures = 0;
        json answer;
        std::optional<NSError> error;
    };
    ConfigOutcome requestConfiguration(const std::string& body, int status = 200) {
        answerPublicService(body, status);
        // Events accumulate across requests, so they are cleared here; otherwise the second pass
        // of a loop would compare its sequence with the events of the first as well.
        UmengAnalytics::clearRecordedEvents();
        ConfigOutcome outcome;
        PublicServiceNetMgr::publicServiceADConfigWithSuccess(
            [&](const json& answer) {
                ++outcome.successes;
                outcome.answer = answer;
            },
            [&](const NSError* error) {
                ++outcome.failures;
                if (error) outcome.error = *error;
            });
        // The callbacks write into the local outcome by reference, so the function has to wait for
        // one of them before it returns. The wait ends at the first callback, and the sum is then
        // required to be exactly 1.
        waitUntil([&] { return outcome.successes + outcome.failures > 0; });
        EXPECT_EQ(outcome.successes + outcome.failures, 1);
        return outcome;
    }

    std::string publicPath;
};

TEST_F(PublicServiceTest, CommonParametersDescribeTheInstallation) {
    UIDevice::currentDevice().setHardwareModel("iPhone10,3");
    UIDevice::currentDevice().setSystemVersion("14.3");
    // The caller's "osType" is deliberately wrong: the common parameters must win over a key of
    // the same name, while a key they do not define, such as "method", passes through.
    json dic = PublicServiceNetMgr::getPublicServiceCommonDic({{"osType", "mine"}, {"method", "x"}});
    const std::string terminalId = ToolMgr::getDeviceTerminalId();
    EXPECT_EQ(dic["method"], "x");
    EXPECT_EQ(dic["osType"], "ios");
    EXPECT_EQ(dic["phoneVersion"], "14.3");
    EXPECT_EQ(dic["phoneType"], "iOS");
    EXPECT_EQ(dic["iphoneManufacturer"], "iPhone X");
    EXPECT_EQ(dic["comModel"], "iPhone10,3");
    EXPECT_EQ(dic["deviceId"], terminalId);
    EXPECT_EQ(dic["udid"], ToolMgr::getAppBundleId() + terminalId);
    EXPECT_EQ(dic["idfa"], "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(dic["comUa"], "");
    EXPECT_EQ(dic["token"], "");

    // These values are stored only after the first dictionary was built. Seeing them in the second
    // one shows that they are read anew on each call and that the earlier zeros and empty strings
    // were fallbacks.
    NSUserDefaults::standardUserDefaults().setString("1E2D3C4B-0000-4000-8000-000000000001", "QVSaveIdfaKey");
    NSUserDefaults::standardUserDefaults().setString("Mozilla/5.0 (iPhone)", "QVWebViewDefaultWebUserAgent");
    ToolMgr::setKleyClhainPlublicSlerviceTlolklenWithSlaveOlbject(std::string("token-1"));
    dic = PublicServiceNetMgr::getPublicServiceCommonDic(json::object());
    EXPECT_EQ(dic["idfa"], "1E2D3C4B-0000-4000-8000-000000000001");
    EXPECT_EQ(dic["comUa"], "Mozilla/5.0 (iPhone)");
    EXPECT_EQ(dic["token"], "token-1");
}

TEST_F(PublicServiceTest, ConfigurationRequestIsEncryptedAndItsAnswerDecrypted) {
    const json data = recordedAnswer("config-data.json");
    const auto outcome =
        requestConfiguration(json{{"code", 0}, {"data", encryptedConfiguration(data)}}.dump());
    EXPECT_EQ(outcome.successes, 1);
    // The callback receives the whole answer, with the encrypted text under "data" already
    // replaced by the parsed JSON.
    EXPECT_EQ(outcome.answer["data"], data);
    EXPECT_EQ(recordedEvents(), (Events{{"UserRequestEvent", "启动请求adconfig"},
                                        {"umengAdConfigRelative", "adconfig请求成功"}}));

    const json sent = openPublicServiceEnvelope(lastPublicServiceRequest());
    EXPECT_EQ(sent["method"], "adConfig");
    EXPECT_EQ(sent["first"], true);
    EXPECT_EQ(sent["vestId"], BuildSettings::string("vestId"));
}

TEST_F(PublicServiceTest, ConfigurationFailuresAreCountedAndReported) {
    const std::string failed = "adconfig请求失败";
    struct Case {
        std::string body;
        int status;
        std::string reason;
        bool hasError;
    } cases[] = {
        {R"({"code":1})", 200, "responseObject为nil或code==1", false},
        // Without a "code" the answer is not a success.
        {R"({"data":"x"})", 200, "responseObject为nil或code==1", false},
        // A "data" that does not decrypt fails the request instead of leaving the configuration empty.
        {R"({"code":0,"data":"bm90IGNpcGhlcg=="})", 200, "adconfig数据解密失败", false},
        {json{{"code", 0}, {"data", base64Encode(aesEncrypt("not json", BuildSettings::string("vestId")))}}
             .dump(),
         200, "adconfig数据解密失败", false},
    };
    // These answers all arrive with status 200, so the failure callback gets no error object and
    // the cause is visible only in the third event. The last row decrypts correctly but does not
    // hold JSON, and it is reported with the same reason as text that cannot be decrypted.
    for (const auto& c : cases) {
        const auto outcome = requestConfiguration(c.body, c.status);
        EXPECT_EQ(outcome.failures, 1) << c.body;
        EXPECT_FALSE(outcome.error) << c.body;
        EXPECT_EQ(recordedEvents(), (Events{{"UserRequestEvent", "启动请求adconfig"},
                                            {"umengAdConfigRelative", failed},
                                            {"umengAdconfigFailReason", c.reason}}))
            << c.body;
    }

    // Here the transport fails instead of the answer, so an error object is expected. The fatal
    // assertions guard the dereference and the indexing below them.
    const auto transport = requestConfiguration("", 503);
    ASSERT_TRUE(transport.error);
    const auto events = recordedEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].first, "umengAdconfigFailReason");
    // The event label is built from the same description that the callback receives, behind a
    // fixed "0:-" prefix.
    EXPECT_EQ(events[2].second, "0:-" + transport.error->localizedDescription);
}

// Without key B nothing is sent: the configuration and feedback requests fail at once, later, on the
// main queue.
TEST_F(PublicServiceTest, RequestsThatCannotBeEncryptedAreNotSent) {
    BuildSettings::setOverride("rsaPublicKeyB", "");
    // A success answer is installed although no request should arrive. If one were sent after all,
    // the configuration callback would run into FAIL() and the request count would no longer be 0.
    answerPublicService(R"({"code":0})");
    std::optional<NSError> configError;
    std::optional<bool> feedback;
    PublicServiceNetMgr::publicServiceADConfigWithSuccess(
        [](const json&) { FAIL(); }, [&](const NSError* error) { configError = *error; });
    PublicServiceNetMgr::publicServiceSuggestionWithContent("x", [&](bool ok) { feedback = ok; });
    PublicServiceNetMgr::requestPlublwicSeprviceUlserIwnfoCpollect();
    // This must be checked before any waiting, as it proves that neither callback runs inside the
    // call itself. Both optionals are tested for presence, so a feedback result of false still
    // counts as delivered.
    EXPECT_FALSE(configError || feedback);
    waitUntil([&] { return configError && feedback; });
    EXPECT_FALSE(*feedback);
    EXPECT_EQ(configError->domain, EncryptDecryptMgr::kErrorDomain);
    const auto events = recordedEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1], (std::pair<std::string, std::string>{"umengAdConfigRelative", "adconfig请求失败"}));
    // The device report takes no callback, so the absence of requests is the only evidence here
    // that it was not sent either.
    EXPECT_EQ(backend.count(), 0u);
}

TEST_F(PublicServiceTest, FeedbackKeepsItsTextAndSucceedsOnlyOnAZeroCode) {
    const std::pair<std::string, bool> answers[] = {
        {R"({"code":0})", true}, {R"({"code":2})", false}, {R"({"msg":"ok"})", false}};
    for (const auto& [body, expected] : answers) {
        answerPublicService(body);
        // Declared inside the loop so that the result of an earlier answer cannot end the wait for
        // this one.
        std::optional<bool> result;
        PublicServiceNetMgr::publicServiceSuggestionWithContent("图片 加载 太慢/n了 a/name",
                                                                [&](bool ok) { result = ok; });
        waitUntil([&] { return result.has_value(); });
        EXPECT_EQ(*result, expected) << body;
        const json sent = openPublicServiceEnvelope(lastPublicServiceRequest());
        EXPECT_EQ(sent["method"], "suggestion");
        // The content includes spaces, "/n" and "/name", and has to arrive character for
        // character; none of these may be treated as an escape or removed.
        EXPECT_EQ(sent["content"], "图片 加载 太慢/n了 a/name");
    }
    answerPublicService("", 500);
    std::optional<bool> result;
    PublicServiceNetMgr::publicServiceSuggestionWithContent("x", [&](bool ok) { result = ok; });
    waitUntil([&] { return result.has_value(); });
    EXPECT_FALSE(*result);
}

TEST_F(PublicServiceTest, VersionCheckComparesDottedNumbersComponentByComponent) {
    struct Case {
        std::string store, app;
        bool newer;
    } cases[] = {
        {"1.2.1", "1.2", true},  {"2.0", "1.9.9", true},  {"1.10", "1.9", true},    {"1.2", "1.2", false},
        {"1.2.0", "1.2", false}, {"1.9.9", "2.0", false}, {"3.3.0", "3.2.0", true},
    };
    // Components are compared as numbers: "1.10" is newer than "1.9" because 10 > 9, although a
    // text comparison would say the opposite. A missing component counts as 0, so "1.2.0" and
    // "1.2" are equal and neither is newer.
    for (const auto& c : cases)
        EXPECT_EQ(PublicServiceNetMgr::isVersionNewer(c.store, c.app), c.newer) << c.store;

    const std::string lookup = "/itunes/lookup";
    backend.answerRecorded(lookup, "store-lookup.json");
    int updates = 0;
    // Adding the flag counts only calls that report a newer version; a call with false would leave
    // the count at 0 and the wait below unsatisfied.
    PublicServiceNetMgr::getTZOCheckVersionWithUpdateBlock([&](bool newer) { updates += newer; });
    waitUntil([&] { return backend.lastRequestTo(lookup).has_value() && updates == 1; });
    const auto request = backend.lastRequestTo(lookup);
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->query.at("id"), BuildSettings::string("appStoreId"));

    // No newer version, no results, a failure: no call. The block is dropped once the answer has been
    // handled, which tells the test that the check is over.
    for (const std::string& body : {std::string(R"({"results":[{"version":"3.2.0"}]})"),
                                    std::string(R"({"resultCount":0,"results":[]})"), std::string("")}) {
        // The empty body doubles as the marker for the failure case and is sent with status 500.
        backend.answerRaw(lookup, body, body.empty() ? 500 : 200, "text/javascript");
        // The block keeps a copy of the token, so the weak pointer expires exactly when the last
        // copy of the block is destroyed. That gives the test something to wait for when the
        // expected result is that nothing is called.
        auto token = std::make_shared<int>(0);
        std::weak_ptr<int> watch = token;
        PublicServiceNetMgr::getTZOCheckVersionWithUpdateBlock([&updates, token](bool) { ++updates; });
        // The local reference has to go as well, or the token would outlive the block and the wait
        // could not succeed.
        token.reset();
        waitUntil([&] { return watch.expired(); });
        // The count stays at the 1 left by the recorded answer above; any call of the new block
        // would raise it.
        EXPECT_EQ(updates, 1) << body;
    }
}

TEST_F(PublicServiceTest, DeviceReportNestsTheDeviceDetailsUnderKeyA) {
    UIDevice::currentDevice().setName("小明的 iPhone");
    UIDevice::currentDevice().setHardwareModel("iPhone11,8");
    // Unlike the other public-service requests, this one goes to a fixed path, so it can be looked
    // up directly.
    const std::string path = "/common/app-user-api/appuserservice/safety/ios/check.do";
    backend.answerJSON(path, {{"code", 0}});
    PublicServiceNetMgr::requestPlublwicSeprviceUlserIwnfoCpollect();
    waitUntil([&] { return backend.lastRequestTo(path).has_value(); });

    const json outer = openPublicServiceEnvelope(*backend.lastRequestTo(path));
    // The exact sizes here and for the inner object make an added or dropped field fail the test
    // even when no line names that field.
    EXPECT_EQ(outer.size(), 9u);
    EXPECT_EQ(outer["productId"], BuildSettings::string("productId"));
    EXPECT_EQ(outer["osType"], "ios");
    EXPECT_EQ(outer["comModel"], "iPhone11,8");
    // The device details are encrypted separately inside the envelope, so they need a second
    // decryption with the other key. If that fails, the fallback text parses to a JSON null, whose
    // size is 0, and the size check reports it.
    const json inner = json::parse(rsaDecryptBase64(outer["uxsxexrId"], "rsaA.pem").value_or("null"));
    EXPECT_EQ(inner.size(), 13u);
    EXPECT_EQ(inner["mobileModel"], "iPhone XR");
    EXPECT_EQ(inner["mobileName"], "小明的 iPhone");
    // This placeholder is shorter than the one in the common parameters, which has the full UUID
    // form; the two are not interchangeable.
    EXPECT_EQ(inner["idfa"], "0000-0000-0000-0000");
    EXPECT_EQ(inner["language"], "zh-Hans");
    EXPECT_EQ(inner["wifiList"], json::array());
}

}  // namespace
