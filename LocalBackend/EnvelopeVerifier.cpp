/*
 * Decides whether a request's encrypted envelope is genuine and returns the first failure as a
 * code with a reason. A content request goes from the cheap checks to the costly ones: presence,
 * MD5, decryption, comparison with the text rebuilt by signedText(), then the single fields and
 * the product. A public-service request carries its fields inside the encrypted body, so it is
 * opened first and the product is read from the result. Both paths end in checkProduct(). The
 * verifier changes no state of its own and keeps only a reference to the settings, which must
 * outlive it.
 */
#include "LocalBackend/EnvelopeVerifier.hpp"

#include <algorithm>

#include "Foundation/JSONParse.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "LocalBackend/BackendCrypto.hpp"

namespace {

// The fields every content request carries besides its own.
const char* const kCommonFields[] = {"version",   "osType", "channel",   "vestId",
                                     "productId", "token",  "phoneType", "udid"};

// Spelled out as ASCII ranges, so the result does not depend on the locale as isalnum would.
bool isQueryAllowed(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    static constexpr std::string_view kMarks = "-._~!$&'()*+,;=:@/?";
    return kMarks.find(static_cast<char>(c)) != std::string_view::npos;
}

// The empty test is needed because std::all_of is true for an empty range, which would let an
// empty value pass as all digits.
bool allOf(const std::string& text, bool (*test)(char)) {
    return !text.empty() && std::all_of(text.begin(), text.end(), test);
}

}  // namespace

std::string EnvelopeVerifier::queryEncode(std::string_view value) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    // Read as unsigned char so that bytes from 0x80 up give table indexes from 0 to 15. The byte
    // 0xE6 gives 14 and 6, so "%E6"; a space gives "%20", and "%" itself becomes "%25".
    for (unsigned char c : value) {
        if (isQueryAllowed(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Must match the sender's text byte for byte. The fields vestId=1, osType="a b" and sign=x give
// "osType=a%20b&vestId=1&": sign is left out, names are not encoded, and the last pair keeps its
// "&".
std::string EnvelopeVerifier::signedText(const FormFields& fields) {
    std::vector<const FormFields::Field*> sorted;
    for (const auto& field : fields.fields()) {
        if (field.first != "cipherTxt" && field.first != "sign") sorted.push_back(&field);
    }
    // Compares names byte by byte, so capitals sort before small letters.
    std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    std::string text;
    for (const auto* field : sorted) text += field->first + "=" + queryEncode(field->second) + "&";
    return text;
}

EnvelopeCheck EnvelopeVerifier::checkProduct(const std::string& productId, const std::string& vestId) const {
    if (productId != settings_.productId() || vestId != settings_.vestId()) {
        return EnvelopeCheck::failed(kUnknownProduct, "unknown productId or vestId");
    }
    return EnvelopeCheck::passed();
}

EnvelopeCheck EnvelopeVerifier::checkContent(const FormFields& fields) const {
    const std::string* cipherText = fields.find("cipherTxt");
    const std::string* sign = fields.find("sign");
    if (!cipherText || !sign || cipherText->empty() || sign->empty()) {
        return EnvelopeCheck::failed(kMissingEnvelope, "no cipherTxt or sign");
    }
    // Hashes cipherTxt as received, before base64 decoding, with the salt after it. The comparison
    // is exact, so the case of the hexadecimal digits counts.
    if (*sign != BackendCrypto::md5Hex(*cipherText + settings_.signSalt())) {
        return EnvelopeCheck::failed(kBadSign, "sign does not match cipherTxt");
    }
    auto cipher = base64Decode(*cipherText);
    // Bad base64 and failed decryption both leave plain empty and share one code.
    std::optional<std::string> plain = cipher ? settings_.keyA().decryptBlocks(*cipher) : std::nullopt;
    if (!plain) return EnvelopeCheck::failed(kUndecryptable, "cipherTxt does not open with key A");
    // One comparison covers all fields: a changed, added or dropped one alters the rebuilt text.
    if (*plain != signedText(fields)) {
        return EnvelopeCheck::failed(kTextMismatch, "cipherTxt is not the sorted text of the fields");
    }
    // Reached only once the texts agree, so a missing name here was missing from the encrypted
    // text too.
    for (const char* name : kCommonFields) {
        if (!fields.has(name)) return EnvelopeCheck::failed(kMissingField, std::string("no ") + name);
    }
    if (!allOf(fields.value("timestamp"), [](char c) { return c >= '0' && c <= '9'; })) {
        return EnvelopeCheck::failed(kMissingField, "timestamp is not a decimal number");
    }
    // "QWERTY" passes; "QWERT" and "Qwerty" do not.
    const std::string nonce = fields.value("nonceStr");
    if (nonce.size() != 6 || !allOf(nonce, [](char c) { return c >= 'A' && c <= 'Z'; })) {
        return EnvelopeCheck::failed(kMissingField, "nonceStr is not six capital letters");
    }
    return checkProduct(fields.value("productId"), fields.value("vestId"));
}

EnvelopeCheck EnvelopeVerifier::openPublicService(const FormFields& fields, nlohmann::json& body) const {
    const std::string* data = fields.find("data");
    if (!data || data->empty()) return EnvelopeCheck::failed(kBadPublicBody, "no data field");
    auto cipher = base64Decode(*data);
    std::optional<std::string> plain = cipher ? settings_.keyB().decryptBlocks(*cipher) : std::nullopt;
    if (!plain) return EnvelopeCheck::failed(kBadPublicBody, "data does not open with key B");
    auto json = parseJSON(*plain);
    if (!json.is_object()) return EnvelopeCheck::failed(kBadPublicBody, "data is not a JSON object");
    // Yields an empty string for a key that is absent or not a string, since get<std::string>()
    // would throw on a number.
    const auto text = [&](const char* key) {
        auto it = json.find(key);
        return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    EnvelopeCheck product = checkProduct(text("productId"), text("vestId"));
    if (!product.ok) return product;
    // Assigned only after the last check, so a failed call leaves the caller's body untouched.
    body = std::move(json);
    return EnvelopeCheck::passed();
}

// Decrypts as checkContent() does but checks no sign or product. Bad base64, failed decryption and
// anything other than a JSON object all give nullopt.
std::optional<nlohmann::json> EnvelopeVerifier::openJSONWithKeyA(const std::string& base64) const {
    auto cipher = base64Decode(base64);
    std::optional<std::string> plain = cipher ? settings_.keyA().decryptBlocks(*cipher) : std::nullopt;
    if (!plain) return std::nullopt;
    auto json = parseJSON(*plain);
    if (!json.is_object()) return std::nullopt;
    return json;
}
