/*
 * Builds and sends the requests that go outside the content API, and reports their outcome to the
 * caller's blocks. The configuration and feedback calls merge their own fields with the common
 * parameters, encrypt the result into a form and post it; the device report encrypts an inner
 * object first, then wraps it in the same envelope. The version check posts nothing encrypted and
 * compares dotted versions locally. No state is kept here: identifiers come from ToolMgr,
 * BuildSettings and user defaults at each call.
 */
#include "Backend/PublicServiceNetMgr.hpp"

#include "Backend/EncryptDecryptMgr.hpp"
#include "Backend/NetDataMgr.hpp"
#include "Backend/NetworkManager.hpp"
#include "Common/QVAnalysisMgr.hpp"
#include "Common/SafetyArr.hpp"
#include "Common/SafetyDic.hpp"
#include "Common/ToolMgr.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Foundation/NSUserDefaults.hpp"
#include "UIKit/UIDevice.hpp"

namespace {

// A key that was never stored reads as "", so callers need no separate check for absence.
std::string storedText(const char* key) {
    return NSUserDefaults::standardUserDefaults().stringForKey(key).value_or(std::string());
}

// A missing and an empty stored value both give the fallback. The two callers pass placeholders of
// different shapes, so the fallback stays a parameter.
std::string storedIdfa(const char* fallback) {
    const std::string idfa = storedText(PublicServiceNetMgr::kIdfaKey);
    return idfa.empty() ? std::string(fallback) : idfa;
}

// getPublicServiceCommonDic builds its "udid" from the same two parts in the same order; change
// both together, or the requests will identify one device differently.
std::string udid() {
    return ToolMgr::getAppBundleId() + ToolMgr::getDeviceTerminalId();
}

// Trailing zeros are dropped so that versions of different length compare equal: "2.1.0" and "2.1"
// both become {2, 1}, and "0.0" becomes an empty list. Zeros in the middle stay, as in "2.0.1".
std::vector<long long> versionNumbers(const std::string& version) {
    std::vector<long long> numbers;
    for (const auto& part : componentsSeparatedByString(version, ".")) numbers.push_back(longLongValue(part));
    while (!numbers.empty() && numbers.back() == 0) numbers.pop_back();
    return numbers;
}

// Sends two events per failure: a fixed one for counting failures and one carrying the reason.
void recordConfigFailure(const std::string& reason) {
    QVAnalysisMgr::qvUmengClickEvent("umengAdConfigRelative", "adconfig请求失败");
    QVAnalysisMgr::qvUmengClickEvent("umengAdconfigFailReason", reason);
}

// Puts the underlying error's code and text before the outer text: code -5, "refused" and "failed"
// give "-5:refused-failed". Without an underlying error the first part is "0:", giving
// "0:-failed".
std::string failureReason(const NSError& error) {
    const NSError* underlying = error.underlyingError.get();
    return formatString("%ld:%s-%s", underlying ? underlying->code : 0L,
                        underlying ? underlying->localizedDescription.c_str() : "",
                        error.localizedDescription.c_str());
}

}  // namespace

// Works on a copy, so the caller's object is untouched. Input that is not an object, such as null,
// is replaced by {} because the keyed assignments below need an object.
nlohmann::json PublicServiceNetMgr::getPublicServiceCommonDic(const nlohmann::json& fields) {
    nlohmann::json dic = fields.is_object() ? fields : nlohmann::json::object();
    const std::string version = ToolMgr::getAppVersion();
    const std::string terminalId = ToolMgr::getDeviceTerminalId();
    dic["osType"] = "ios";
    dic["phoneVersion"] = ToolMgr::getDeviceOSVersion();
    dic["token"] = ToolMgr::getKleyClhainPlublicSlerviceTlolklen();
    dic["phoneType"] = "iOS";
    dic["appVersion"] = version;
    // The same version goes out under two keys, so a change to one must be made to the other.
    dic["version"] = version;
    dic["udid"] = ToolMgr::getAppBundleId() + terminalId;
    dic["deviceId"] = terminalId;
    dic["channel"] = "appstore";
    dic["productId"] = BuildSettings::string("productId");
    dic["vestId"] = BuildSettings::string("vestId");
    dic["iphoneManufacturer"] = ToolMgr::getDeviceType();
    dic["idfa"] = storedIdfa("00000000-0000-0000-0000-000000000000");
    dic["comUa"] = storedText(kWebUserAgentKey);
    dic["comModel"] = deviceModel();
    return dic;
}

std::string PublicServiceNetMgr::deviceModel() {
    return platformUname().machine;
}

// Vectors compare element by element as numbers, so "1.10" beats "1.9" ({1, 10} > {1, 9}). When
// one list is a prefix of the other the longer is greater: "2.1.1" beats "2.1", while "2.1.0" does
// not. An equal version is not newer.
bool PublicServiceNetMgr::isVersionNewer(const std::string& candidate, const std::string& current) {
    return versionNumbers(candidate) > versionNumbers(current);
}

void PublicServiceNetMgr::getTZOCheckVersionWithUpdateBlock(std::function<void(bool)> updateBlock) {
    const std::string url =
        BuildSettings::string("appStoreLookupBase") + "/lookup?id=" + BuildSettings::string("appStoreId");
    // The application id travels in the URL, so the body is a null JSON value.
    NetDataMgr::AFHttpDataTaskPostMethodWithURLString(
        url, nlohmann::json(),
        [updateBlock = std::move(updateBlock)](const nlohmann::json& answer) {
            const nlohmann::json* results = qvSafetyObjectForKey(answer, "results");
            const nlohmann::json* first = results ? qvSafetyArrayObjectAtIndexVerify(*results, 0) : nullptr;
            // An empty result list ends here without a call, so updateBlock must not be used to
            // detect that the check has finished.
            if (!first) return;
            const std::string storeVersion = qvSafetyTextForKey(*first, "version");
            if (!ToolMgr::qvIsHaveString(storeVersion)) return;
            if (isVersionNewer(storeVersion, ToolMgr::getAppVersion()) && updateBlock) updateBlock(true);
        },
        nullptr);
}

void PublicServiceNetMgr::publicServiceADConfigWithSuccess(std::function<void(const nlohmann::json&)> success,
                                                           std::function<void(const NSError*)> fail) {
    QVAnalysisMgr::qvUmengClickEvent("UserRequestEvent", "启动请求adconfig");
    // The envelope is made before any network call; a failure here means no request is sent.
    const auto form = EncryptDecryptMgr::encryptRSAParameter(
        getPublicServiceCommonDic({{"method", "adConfig"}, {"first", true}}));
    if (!form) {
        const NSError error = EncryptDecryptMgr::envelopeError();
        recordConfigFailure(failureReason(error));
        // Queued rather than called directly, so the caller does not get its answer before this
        // method returns. The error is captured by value because the local one is gone by then;
        // the pointer handed to fail is valid only during that call.
        if (fail) DispatchQueue::main()->async([fail, error] { fail(&error); });
        return;
    }
    NetDataMgr::AFHttpDataTaskPostMethodWithURLString(
        EncryptDecryptMgr::encryptSplicePublicServiceDomainWithIsPrimary(true), *form,
        [success, fail](const nlohmann::json& answer) {
            // The code is checked before decryption, so a refused answer is recorded as such and
            // not as a decryption failure.
            if (!NetworkManager::isSuccessAnswer(&answer)) {
                recordConfigFailure("responseObject为nil或code==1");
                if (fail) fail(nullptr);
                return;
            }
            const auto decrypted = EncryptDecryptMgr::decryptResponseObject(answer);
            if (!decrypted) {
                recordConfigFailure("adconfig数据解密失败");
                if (fail) fail(nullptr);
                return;
            }
            // Success is recorded only once the data has been decrypted, so each answer yields
            // either the success event or a failure pair.
            QVAnalysisMgr::qvUmengClickEvent("umengAdConfigRelative", "adconfig请求成功");
            if (success) success(*decrypted);
        },
        [fail](const NSError& error) {
            recordConfigFailure(failureReason(error));
            if (fail) fail(&error);
        });
}

void PublicServiceNetMgr::publicServiceSuggestionWithContent(const std::string& content,
                                                             std::function<void(bool)> completeBlock) {
    // The queued failure block and both network callbacks share this one function object through
    // the pointer. It may hold an empty function, hence the test of *complete before each call.
    auto complete = std::make_shared<std::function<void(bool)>>(std::move(completeBlock));
    const auto form = EncryptDecryptMgr::encryptRSAParameter(
        getPublicServiceCommonDic({{"method", "suggestion"}, {"content", content}}));
    if (!form) {
        // Same rule as for the configuration request: a failed envelope is reported through the
        // main queue, after this method has returned.
        DispatchQueue::main()->async([complete] {
            if (*complete) (*complete)(false);
        });
        return;
    }
    NetDataMgr::AFHttpDataTaskPostMethodWithURLString(
        EncryptDecryptMgr::encryptSplicePublicServiceDomainWithIsPrimary(true), *form,
        [complete](const nlohmann::json& answer) {
            if (*complete) (*complete)(NetworkManager::isSuccessAnswer(&answer));
        },
        [complete](const NSError&) {
            if (*complete) (*complete)(false);
        });
}

// Encrypts the device details into one text and places it beside plain application fields. The
// caller wraps the whole object again, so the inner details are encrypted twice.
std::optional<nlohmann::json> PublicServiceNetMgr::userInfoCollectObject() {
    UIDevice& device = UIDevice::currentDevice();
    // The empty lists and texts are constants: their keys are sent, but no value is read from the
    // device for them.
    const nlohmann::json inner = {
        {"wifiList", nlohmann::json::array()},
        {"applicationList", nlohmann::json::array()},
        {"simOperatorName", ""},
        {"simOperator", ""},
        {"region", ""},
        {"language", "zh-Hans"},
        {"osVersionCode", device.systemVersion()},
        {"osVersionName", device.systemName()},
        {"networkType", ""},
        {"mobilePhone", ""},
        {"mobileModel", ToolMgr::getDeviceType()},
        {"idfa", storedIdfa("0000-0000-0000-0000")},
        {"mobileName", device.name()},
    };
    const auto cipher = EncryptDecryptMgr::encryptString(EncryptDecryptMgr::dictionaryToJson(inner),
                                                         BuildSettings::string("rsaPublicKeyA"));
    // Without the inner text there is no report at all; a partial object is not returned.
    if (!cipher) return std::nullopt;
    return nlohmann::json{
        {"productId", BuildSettings::string("productId")},
        {"vestId", BuildSettings::string("vestId")},
        {"version", ToolMgr::getAppVersion()},
        {"osType", "ios"},
        {"token", ToolMgr::getKleyClhainPlublicSlerviceTlolklen()},
        {"udid", udid()},
        {"comUa", storedText(kWebUserAgentKey)},
        {"comModel", deviceModel()},
        {"uxsxexrId", *cipher},
    };
}

// Two encryption steps must succeed in order, inner then envelope; if either fails, nothing is
// sent and nobody is told. Both callbacks are null, so a caller cannot learn the outcome.
void PublicServiceNetMgr::requestPlublwicSeprviceUlserIwnfoCpollect() {
    const auto outer = userInfoCollectObject();
    if (!outer) return;
    const auto form = EncryptDecryptMgr::encryptRSAParameter(*outer);
    if (!form) return;
    NetDataMgr::AFHttpDataTaskPostMethodWithURLString(
        BuildSettings::string("userApiBase") + "/appuserservice/safety/ios/check.do", *form, nullptr,
        nullptr);
}
