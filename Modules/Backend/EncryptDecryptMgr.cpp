/*
 * Builds encrypted request envelopes and request addresses, and decrypts configuration answers. A
 * business request is flattened to sorted text, encrypted with RSA, base64-encoded and signed with
 * MD5; a public-service request encrypts its whole JSON into one "data" field. Both go through
 * encryptString(), which gets its key from addPublicKey() and a cache shared under a mutex.
 * Answers take the reverse way through base64, AES and the JSON parser. Failures come back as
 * nullopt, so callers must check before sending or reading.
 */
#include "Backend/EncryptDecryptMgr.hpp"

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "Common/ToolMgr.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/Digest.hpp"
#include "Foundation/JSONParse.hpp"
#include "Foundation/JSONText.hpp"
#include "Foundation/NSDate.hpp"
#include "Foundation/NSStringUtils.hpp"

namespace {

constexpr const char* kPemBegin = "-----BEGIN PUBLIC KEY-----";
constexpr const char* kPemEnd = "-----END PUBLIC KEY-----";

// Guards gKeys, which maps the stripped key text to the parsed key; a key given with PEM markers
// and the same key without them share one entry.
std::mutex gKeysMutex;
std::map<std::string, RSAPublicKeyRef> gKeys;

// These deleters let unique_ptr free the OpenSSL contexts on the early returns too.
struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
struct KeyContextFree {
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};

const unsigned char* bytes(const std::string& text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

// The key text without PEM marker lines and white space.
std::string keyBody(const std::string& text) {
    std::string body = text;
    const auto begin = body.find(kPemBegin);
    const auto end = body.find(kPemEnd);
    // Text without both markers in order is taken whole, so bare base64 works as well. The markers
    // are cut before white space is dropped, because they contain spaces themselves and would no
    // longer match.
    if (begin != std::string::npos && end != std::string::npos && end > begin)
        body = body.substr(begin + std::strlen(kPemBegin), end - begin - std::strlen(kPemBegin));
    std::string out;
    for (char c : body) {
        if (c != '\r' && c != '\n' && c != '\t' && c != ' ') out += c;
    }
    return out;
}

// Base64 decoding that skips characters outside the alphabet, as the platform's "ignore unknown
// characters" option does.
std::optional<std::string> lenientBase64Decode(const std::string& text) {
    return base64Decode(text, /*ignoreUnknown=*/true);
}

}  // namespace

// --- Content envelope --------------------------------------------------------------------------------

std::string EncryptDecryptMgr::getSixNumString() {
    // Six capital letters: a remainder of 0 gives 'A' and 25 gives 'Z'.
    std::string nonce;
    for (int i = 0; i < 6; ++i) nonce += char('A' + ToolMgr::random32() % 26);
    return nonce;
}

// Joins the fields as key=value pairs, each followed by "&", the last one included. A null value
// leaves its key with nothing after the equals sign: {"b": null, "a": null} gives "a=&b=&".
// Anything but an object gives an empty text.
std::string EncryptDecryptMgr::sortedFieldText(const nlohmann::json& fields) {
    std::string text;
    if (!fields.is_object()) return text;
    // A JSON object's keys iterate in byte order, which for the ASCII field names is the platform's
    // plain comparison ("typeId" before "type_id", "type" before "typeId").
    for (const auto& [key, value] : fields.items()) {
        std::string valueText;
        if (!value.is_null())
            valueText = stringByAddingPercentEncodingWithAllowedCharacters(
                jsonTextForm(value), NSCharacterSet::URLQueryAllowedCharacterSet());
        text += key + "=" + valueText + "&";
    }
    return text;
}

std::optional<nlohmann::json> EncryptDecryptMgr::businessEncryptRSAParameter(const nlohmann::json& params) {
    nlohmann::json form = params.is_object() ? params : nlohmann::json::object();
    form["timestamp"] = std::to_string(static_cast<long long>(NSDate::date().timeIntervalSince1970()));
    form["nonceStr"] = getSixNumString();
    // Values the caller may have left under these names must not enter the encrypted text; both
    // are set again below from the new cipher.
    form.erase("cipherTxt");
    form.erase("sign");

    // The text is taken after the timestamp and nonce are added, so both are covered by the cipher
    // and, through it, by the signature.
    const auto cipher = encryptString(sortedFieldText(form), BuildSettings::string("rsaPublicKeyA"));
    if (!cipher || cipher->empty()) return std::nullopt;
    // Every base64 character is in the query set, so the encoded field equals the base64 text.
    form["cipherTxt"] = stringByAddingPercentEncodingWithAllowedCharacters(
        *cipher, NSCharacterSet::URLQueryAllowedCharacterSet());
    // The signature covers the base64 text followed by the salt, not the form's fields directly; a
    // change to how the cipher is encoded changes it too.
    form["sign"] = md5(*cipher + BuildSettings::string("signSalt"));
    return form;
}

// --- RSA, MD5 ------------------------------------------------------------------------------------------

std::optional<std::string> EncryptDecryptMgr::stripPublicKeyHeader(const std::string& der) {
    static const unsigned char kRSAIdentifier[15] = {0x30, 0x0D, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86,
                                                     0xF7, 0x0D, 0x01, 0x01, 0x01, 0x05, 0x00};
    const std::size_t n = der.size();
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(der[i]); };
    if (n < 2 || at(0) != 0x30) return std::nullopt;
    // A length byte above 0x80 says how many length bytes follow: 0x82 means two, so the
    // identifier starts at 2 + 2 = 4. A smaller value is the length itself, and the identifier
    // starts at 2.
    std::size_t i = at(1) <= 0x80 ? 2 : 2 + (at(1) - 0x80);
    // Room for the 15 identifier bytes, the bit string's tag and its first length byte, so the
    // reads up to i + 16 stay inside the data.
    if (i + 17 > n) return std::nullopt;
    for (std::size_t j = 0; j < sizeof kRSAIdentifier; ++j) {
        if (at(i + j) != kRSAIdentifier[j]) return std::nullopt;
    }
    if (at(i + 15) != 0x03) return std::nullopt;
    const unsigned char length = at(i + 16);
    // Same length rule as above. With i = 4 and a length byte of 0x82 this gives 4 + 17 + 2 = 23,
    // and the key itself begins at 24.
    i = length <= 0x80 ? i + 17 : i + 17 + (length - 0x80);
    // The byte here counts the unused bits of the bit string and must be zero for a key made of
    // whole bytes; it is skipped in the result.
    if (i >= n || at(i) != 0) return std::nullopt;
    return der.substr(i + 1);
}

// Returns the parsed key, from the cache when the same text was seen before, or nullptr when the
// text is empty or cannot be decoded. Parsing runs outside the lock, so two threads may both parse
// a new key; the cache keeps the first, and both results are usable.
RSAPublicKeyRef EncryptDecryptMgr::addPublicKey(const std::string& publicKey) {
    const std::string body = keyBody(publicKey);
    if (body.empty()) return nullptr;
    {
        std::lock_guard lock(gKeysMutex);
        if (auto found = gKeys.find(body); found != gKeys.end()) return found->second;
    }
    const auto der = lenientBase64Decode(body);
    if (!der) return nullptr;
    const auto pkcs1 = stripPublicKeyHeader(*der);
    if (!pkcs1 || pkcs1->empty()) return nullptr;
    const unsigned char* cursor = bytes(*pkcs1);
    EVP_PKEY* parsed = d2i_PublicKey(EVP_PKEY_RSA, nullptr, &cursor, long(pkcs1->size()));
    if (!parsed) return nullptr;
    RSAPublicKeyRef key(parsed, EVP_PKEY_free);
    std::lock_guard lock(gKeysMutex);
    // Clearing drops only the cache's own references; keys already handed out live on with their
    // holders.
    if (gKeys.size() >= 16) gKeys.clear();  // only a handful of keys are ever used
    gKeys.emplace(body, key);
    return key;
}

std::optional<std::string> EncryptDecryptMgr::encryptDataWithKeyRef(const std::string& data,
                                                                    const RSAPublicKeyRef& key) {
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) return std::nullopt;
    const int blockSize = EVP_PKEY_get_size(key.get());
    if (blockSize <= 11) return std::nullopt;
    // PKCS#1 v1.5 padding takes at least 11 bytes of each block. With a 1024-bit key a block is
    // 128 bytes and a piece 117, so 250 bytes are split into 117, 117 and 16 and give 384 bytes of
    // output.
    const std::size_t pieceSize = std::size_t(blockSize - 11);
    std::string output;
    // Empty data skips the loop and gives an empty result rather than nullopt, which is why
    // businessEncryptRSAParameter() also tests for an empty cipher.
    for (std::size_t offset = 0; offset < data.size(); offset += pieceSize) {
        const std::size_t length = std::min(pieceSize, data.size() - offset);
        std::unique_ptr<EVP_PKEY_CTX, KeyContextFree> context(EVP_PKEY_CTX_new(key.get(), nullptr));
        if (!context || EVP_PKEY_encrypt_init(context.get()) != 1 ||
            EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) != 1)
            return std::nullopt;
        std::string block(std::size_t(blockSize), '\0');
        std::size_t written = block.size();
        if (EVP_PKEY_encrypt(context.get(), reinterpret_cast<unsigned char*>(block.data()), &written,
                             bytes(data) + offset, length) != 1 ||
            written != std::size_t(blockSize))
            return std::nullopt;
        output += block;
    }
    return output;
}

std::optional<std::string> EncryptDecryptMgr::encryptData(const std::string& data,
                                                          const std::string& publicKey) {
    // A key that could not be parsed arrives as nullptr and is turned into nullopt by the callee.
    return encryptDataWithKeyRef(data, addPublicKey(publicKey));
}

std::optional<std::string> EncryptDecryptMgr::encryptString(const std::string& text,
                                                            const std::string& publicKey) {
    const auto cipher = encryptData(text, publicKey);
    if (!cipher) return std::nullopt;
    return base64Encode(*cipher);
}

// The hex digits are made uppercase, and the "sign" field is sent in that form.
std::string EncryptDecryptMgr::md5(const std::string& text) {
    return uppercaseString(md5Hex(text));
}

// --- Public-service envelope ---------------------------------------------------------------------------

std::string EncryptDecryptMgr::dictionaryToJson(const nlohmann::json& dictionary) {
    // Bytes that are not UTF-8 become U+FFFD instead of making the whole request fail.
    return dictionary.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Unlike the business envelope, the result holds none of the original fields in the clear, only
// the base64 cipher of the whole JSON text.
std::optional<nlohmann::json> EncryptDecryptMgr::encryptRSAParameter(const nlohmann::json& dictionary) {
    const auto cipher = encryptString(dictionaryToJson(dictionary), BuildSettings::string("rsaPublicKeyB"));
    if (!cipher) return std::nullopt;
    return nlohmann::json{{"data", *cipher}};
}

std::string EncryptDecryptMgr::generateString() {
    // Gives a length from 5 to 10.
    const std::uint32_t length = ToolMgr::random32() % 6 + 5;
    std::string text;
    for (std::uint32_t i = 0; i < length; ++i) {
        // The 58 values span 'A' to 'z' in ASCII, where six punctuation marks lie between 'Z' and
        // 'a'. Values 26 to 31 would hit those and are mapped to 'B' to 'G' instead, so the text
        // holds letters only: 25 gives 'Z', 26 'B', 32 'a' and 57 'z'.
        const std::uint32_t r = ToolMgr::random32() % 58;
        if (r < 26)
            text += char('A' + r);
        else if (r >= 32)
            text += char('a' + (r - 32));
        else
            text += char('B' + (r - 26));
    }
    return text;
}

// The generated parts are drawn anew on each call, so the address should be built once per request
// and not compared or used as a cache key.
std::string EncryptDecryptMgr::encryptSplicePublicServiceDomainWithIsPrimary(bool isPrimary) {
    return BuildSettings::string("commonApiBase") + "/" + generateString() + "/" +
           BuildSettings::string("productId") + "/" + generateString() + "/" + generateString() + "/" +
           BuildSettings::string("vestId") + ".do";
}

std::string EncryptDecryptMgr::encryptSpliceUserInfoCollectDomainWithIsPrimary(bool isPrimary) {
    return BuildSettings::string("commonApiBase") + "/datagateway/" + BuildSettings::string("productId") +
           "/" + generateString() + "/" + generateString() + "/" + BuildSettings::string("vestId") + ".do";
}

// --- Configuration answer ----------------------------------------------------------------------------

std::optional<std::string> EncryptDecryptMgr::AES128Decrypt(CCOperation operation, const std::string& data,
                                                            const std::string& key, const std::string& iv) {
    // A key shorter than 16 bytes is filled up with zeros and a longer one is cut: of 20
    // characters the first 16 count.
    unsigned char keyBytes[16] = {};
    std::memcpy(keyBytes, key.data(), std::min<std::size_t>(key.size(), sizeof keyBytes));
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
    const int encrypt = operation == CCOperation::Encrypt ? 1 : 0;
    if (!context ||
        EVP_CipherInit_ex(context.get(), EVP_aes_128_ecb(), nullptr, keyBytes, nullptr, encrypt) != 1)
        return std::nullopt;
    // Encrypting adds 1 to 16 bytes of padding, so 16 bytes of input become 32; the extra block
    // leaves room for that.
    std::string output(data.size() + 16, '\0');
    int written = 0;
    int finalWritten = 0;
    // The final step writes behind what the update step produced. When decrypting it also checks
    // the padding, so input that is not a multiple of 16 bytes gives nullopt.
    if (EVP_CipherUpdate(context.get(), reinterpret_cast<unsigned char*>(output.data()), &written,
                         bytes(data), int(data.size())) != 1 ||
        EVP_CipherFinal_ex(context.get(), reinterpret_cast<unsigned char*>(output.data()) + written,
                           &finalWritten) != 1)
        return std::nullopt;
    output.resize(std::size_t(written + finalWritten));
    return output;
}

std::optional<std::string> EncryptDecryptMgr::NWFAES128Decrypt(const std::string& base64Text) {
    const auto data = lenientBase64Decode(base64Text);
    if (!data || data->empty()) return std::nullopt;
    return AES128Decrypt(CCOperation::Decrypt, *data, BuildSettings::string("vestId"));
}

// Has three outcomes: an answer without a non-empty text under "data" comes back as it is, one
// whose text cannot be decrypted or parsed gives nullopt, and otherwise a copy is returned with
// the parsed JSON in place of the text.
std::optional<nlohmann::json> EncryptDecryptMgr::decryptResponseObject(const nlohmann::json& answer) {
    if (!answer.is_object()) return answer;
    const auto data = answer.find("data");
    if (data == answer.end() || !data->is_string() || !isHaveString(&*data)) return answer;
    const auto plain = NWFAES128Decrypt(data->get<std::string>());
    if (!plain) return std::nullopt;
    nlohmann::json parsed = parseJSON(*plain);
    if (parsed.is_discarded()) return std::nullopt;
    nlohmann::json copy = answer;
    copy["data"] = std::move(parsed);
    return copy;
}

bool EncryptDecryptMgr::isHaveString(const nlohmann::json* object) {
    return ToolMgr::qvIsHaveString(object);
}

// The functions above signal failure with a bare nullopt; this supplies a fixed error to pass on
// in its place.
NSError EncryptDecryptMgr::envelopeError() {
    return NSError(kErrorDomain, -1, "request envelope could not be made");
}
