#pragma once
// The backend's two request envelopes and the configuration answer's decryption: the signed content
// envelope (sorted field text encrypted with RSA key A, MD5 sign over it and the salt), the public-
// service envelope (compact JSON encrypted with RSA key B), RSA PKCS#1 v1.5 in 117-byte pieces,
// AES-128-ECB and MD5. Keys are parsed with OpenSSL once and kept in memory. Safe from any thread.

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Foundation/NSError.hpp"

typedef struct evp_pkey_st EVP_PKEY;
using RSAPublicKeyRef = std::shared_ptr<EVP_PKEY>;

class EncryptDecryptMgr {
public:
    // --- Content envelope --------------------------------------------------------------------------------
    // Six letters A to Z, each drawn uniformly.
    static std::string getSixNumString();
    // The complete form: params (which already hold the common parameters) plus "timestamp",
    // "nonceStr", "cipherTxt" and "sign". Nullopt when the text cannot be encrypted: such a request
    // must not be sent.
    static std::optional<nlohmann::json> businessEncryptRSAParameter(const nlohmann::json& params);
    // The text that "cipherTxt" encrypts: "key=value&" for every field in ascending key order, values
    // percent-encoded with the URL-query allowed set, a missing or null value as the empty text.
    static std::string sortedFieldText(const nlohmann::json& fields);

    // --- RSA, MD5 ------------------------------------------------------------------------------------------
    // Base64 of the cipher bytes; nullopt when the key cannot be read or a piece fails.
    static std::optional<std::string> encryptString(const std::string& text, const std::string& publicKey);
    // The input in pieces of at most k - 11 bytes (117 for 1024-bit keys), each PKCS#1 v1.5-encrypted to
    // k bytes; empty input gives empty output.
    static std::optional<std::string> encryptData(const std::string& data, const std::string& publicKey);
    static std::optional<std::string> encryptDataWithKeyRef(const std::string& data,
                                                            const RSAPublicKeyRef& key);
    // The RSA public key of a base64 DER SubjectPublicKeyInfo (PEM marker lines and white space are
    // allowed); nullptr when it is not one. Parsed keys are kept in memory.
    static RSAPublicKeyRef addPublicKey(const std::string& publicKey);
    // The PKCS#1 RSAPublicKey bytes inside a DER SubjectPublicKeyInfo of rsaEncryption; nullopt otherwise.
    static std::optional<std::string> stripPublicKeyHeader(const std::string& der);
    // 32 upper-case hexadecimal digits of the MD5 of the text's bytes.
    static std::string md5(const std::string& text);

    // --- Public-service envelope ---------------------------------------------------------------------------
    // Compact JSON: no white space between tokens, every value exactly as given.
    static std::string dictionaryToJson(const nlohmann::json& dictionary);
    // {"data": base64 of the JSON text encrypted with key B}; nullopt when the encryption fails.
    static std::optional<nlohmann::json> encryptRSAParameter(const nlohmann::json& dictionary);
    // 5 to 10 ASCII letters.
    static std::string generateString();
    // commonApiBase/R1/productId/R2/R3/vestId.do with three fresh random texts; the flag has no effect.
    static std::string encryptSplicePublicServiceDomainWithIsPrimary(bool isPrimary);
    static std::string encryptSpliceUserInfoCollectDomainWithIsPrimary(bool isPrimary);

    // --- Configuration answer ----------------------------------------------------------------------------
    // The answer with "data" (base64 of AES-128-ECB cipher text keyed by vestId) replaced by the JSON it
    // holds. An answer whose "data" is not a text that carries text is returned unchanged; nullopt when
    // "data" cannot be decoded, decrypted or parsed as JSON.
    static std::optional<nlohmann::json> decryptResponseObject(const nlohmann::json& answer);
    static std::optional<std::string> NWFAES128Decrypt(const std::string& base64Text);
    enum class CCOperation { Encrypt, Decrypt };
    // AES-128, ECB, PKCS#7 padding; the key is the text's first 16 bytes, zero-filled when shorter. The
    // initialisation vector is not used by ECB.
    static std::optional<std::string> AES128Decrypt(CCOperation operation, const std::string& data,
                                                    const std::string& key, const std::string& iv = {});
    static bool isHaveString(const nlohmann::json* object);

    // The error a request gets when its envelope cannot be made.
    static NSError envelopeError();
    static constexpr const char* kErrorDomain = "EncryptDecryptMgrErrorDomain";
};
