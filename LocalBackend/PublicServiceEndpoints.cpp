/*
 * Sorts request paths into routes and builds the JSON answer for each. The handlers that take an
 * EnvelopeCheck stop at a failed check and answer with its code and reason, before anything is
 * stored. Otherwise they answer code 0, or one of the class's own codes when the work itself
 * fails. The store lookup runs no check and has an answer shape of its own.
 */
#include "LocalBackend/PublicServiceEndpoints.hpp"

#include "Foundation/NSStringUtils.hpp"
#include "LocalBackend/BackendCrypto.hpp"

using nlohmann::json;

namespace {

// With null data the "data" key is left out altogether instead of being sent as null.
json success(json data = nullptr) {
    json answer = {{"code", 0}, {"msg", "success"}};
    if (!data.is_null()) answer["data"] = std::move(data);
    return answer;
}

json failure(const EnvelopeCheck& check) {
    return {{"code", check.code}, {"msg", check.reason}};
}

// The randomised path segments: 5 to 10 ASCII letters.
bool isRandomSegment(const std::string& text) {
    if (text.size() < 5 || text.size() > 10) return false;
    for (char c : text) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    }
    return true;
}

// A missing key and a value that is not a string both give the empty text, so {"deviceId": 7}
// reads as no device.
std::string textOf(const json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// The settings, verifier, catalogue and store are kept by reference and must outlive this object.
// The three base paths are looked up once here, while the product, vest and store ids are read
// from the settings on each request.
PublicServiceEndpoints::PublicServiceEndpoints(const BackendSettings& settings,
                                               const EnvelopeVerifier& verifier,
                                               const ContentCatalog& catalog, DeviceStore& store,
                                               json configuration, std::string storeVersion,
                                               std::string storeName)
    : settings_(settings),
      verifier_(verifier),
      catalog_(catalog),
      store_(store),
      configuration_(std::move(configuration)),
      storeVersion_(std::move(storeVersion)),
      storeName_(std::move(storeName)),
      commonBase_(settings.basePath("commonApiBase")),
      userBase_(settings.basePath("userApiBase")),
      lookupBase_(settings.basePath("appStoreLookupBase")) {}

// The result tells only whether the path has the right shape; whether it names this product goes
// to productMatches. That keeps a wrong product on the Envelope route, where it gets a coded
// answer. productMatches is written only when the shape fits, so callers set it to false first.
bool PublicServiceEndpoints::isEnvelopePath(const std::string& path, bool* productMatches) const {
    // commonApiBase/R1/productId/R2/R3/vestId.do
    if (path.rfind(commonBase_ + "/", 0) != 0 || !hasSuffix(path, ".do")) return false;
    // The 4 covers the slash after the base and the ".do" ending: with base "/c" and path
    // "/c/x.do", the text starts at 3 and is 7 - 2 - 4 = 1 character long, "x".
    const auto parts = componentsSeparatedByString(
        path.substr(commonBase_.size() + 1, path.size() - commonBase_.size() - 4), "/");
    if (parts.size() != 5 || !isRandomSegment(parts[0]) || !isRandomSegment(parts[2]) ||
        !isRandomSegment(parts[3])) {
        return false;
    }
    *productMatches = parts[1] == settings_.productId() && parts[4] == settings_.vestId();
    return true;
}

PublicServiceEndpoints::Route PublicServiceEndpoints::route(const std::string& path) const {
    if (path == userBase_ + "/appuserservice/safety/ios/check.do") return Route::DeviceReport;
    if (path == commonBase_ + "/app/recommend.do") return Route::TemplateList;
    if (path == lookupBase_ + "/lookup") return Route::StoreLookup;
    bool productMatches = false;
    if (isEnvelopePath(path, &productMatches)) return Route::Envelope;
    return Route::None;
}

// The token is made from the vestId and the device alone, so nothing has to be stored to give the
// same one again. It keeps 24 of the 32 hexadecimal digits, 30 characters with the prefix.
std::string PublicServiceEndpoints::tokenFor(const std::string& device) const {
    return "local-" +
           lowercaseString(BackendCrypto::md5Hex("token:" + settings_.vestId() + ":" + device)).substr(0, 24);
}

// The path is judged before the body is opened, so for a wrong product device stays as the caller
// passed it. Once the body is open, device is set before the method is looked at, and an unknown
// method still reports it. An unknown method or a failed store leaves check ok and shows only in
// the answer's code.
json PublicServiceEndpoints::envelope(const std::string& path, const FormFields& fields, EnvelopeCheck& check,
                                      std::string& device) const {
    bool productMatches = false;
    isEnvelopePath(path, &productMatches);
    if (!productMatches) {
        check = EnvelopeCheck::failed(EnvelopeVerifier::kUnknownProduct,
                                      "unknown productId or vestId in the path");
        return failure(check);
    }
    json body;
    check = verifier_.openPublicService(fields, body);
    if (!check.ok) return failure(check);
    device = textOf(body, "deviceId");
    const std::string method = textOf(body, "method");
    if (method == "adConfig") {
        // The token goes into a copy, so one device's token never lands in the configuration that
        // all devices share.
        json data = configuration_;
        data["token"] = tokenFor(device);
        auto cipher = BackendCrypto::aes128EcbEncrypt(data.dump(), settings_.vestId());
        if (!cipher) return {{"code", kStoreFailed}, {"msg", "cannot encrypt the configuration"}};
        // The cipher is raw bytes, which a JSON string cannot carry, hence the base64 text.
        return success(base64Encode(*cipher));
    }
    if (method == "suggestion") {
        if (!store_.addReport(device, "feedback", "", {{"content", textOf(body, "content")}})) {
            return {{"code", kStoreFailed}, {"msg", "cannot store the feedback"}};
        }
        return success();
    }
    return {{"code", kUnknownMethod}, {"msg", "unknown method"}};
}

// The report has two layers: the opened body holds a few plain texts and, in uxsxexrId, a second
// cipher that key A opens. device is taken from the outer layer first, so a report whose inner
// layer fails still names its device.
json PublicServiceEndpoints::deviceReport(const FormFields& fields, EnvelopeCheck& check,
                                          std::string& device) const {
    json outer;
    check = verifier_.openPublicService(fields, outer);
    if (!check.ok) return failure(check);
    device = textOf(outer, "udid");
    auto inner = verifier_.openJSONWithKeyA(textOf(outer, "uxsxexrId"));
    if (!inner) {
        check = EnvelopeCheck::failed(EnvelopeVerifier::kBadPublicBody, "uxsxexrId does not open with key A");
        return failure(check);
    }
    // The inner object is the base of the record. The four outer texts are written over any inner
    // keys of the same name, and one missing outside is recorded as empty text.
    json recorded = *inner;
    for (const char* key : {"version", "osType", "comModel", "comUa"}) recorded[key] = textOf(outer, key);
    if (!store_.addReport(device, "deviceInfo", "", recorded)) {
        return {{"code", kStoreFailed}, {"msg", "cannot store the report"}};
    }
    return success();
}

json PublicServiceEndpoints::templateList(const FormFields& fields, const std::string& cdnBase,
                                          EnvelopeCheck& check, std::string& device) const {
    // Read before the check, so a refused request still reports its device.
    device = fields.value("deviceId");
    check = verifier_.checkProduct(fields.value("productId"), fields.value("vestId"));
    if (!check.ok) return failure(check);
    return success({{"list", ContentCatalog::served(catalog_.templates(), cdnBase)}});
}

json PublicServiceEndpoints::storeLookup(const std::string& appId) const {
    const std::string storeId = settings_.value("appStoreId");
    // Without a configured store id any appId is accepted and comes back as trackId. With one,
    // another id gets an empty result list, not an error.
    if (!storeId.empty() && appId != storeId) return {{"resultCount", 0}, {"results", json::array()}};
    json product = {{"trackId", appId}, {"version", storeVersion_}};
    if (!storeName_.empty()) product["trackName"] = storeName_;
    return {{"resultCount", 1}, {"results", json::array({product})}};
}
