#pragma once
// A private RSA key of the local setup, read from PEM, that opens what the application encrypted with
// the matching public key: PKCS#1 v1.5 blocks of the modulus size, one after the other.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

typedef struct evp_pkey_st EVP_PKEY;

class RSAPrivateKey {
public:
    // PKCS#8 ("BEGIN PRIVATE KEY") or PKCS#1 ("BEGIN RSA PRIVATE KEY") PEM text.
    static std::optional<RSAPrivateKey> fromPEM(const std::string& pem, std::string* error = nullptr);
    static std::optional<RSAPrivateKey> fromFile(const std::string& path, std::string* error = nullptr);

    // Bytes per cipher block (128 for a 1024-bit key).
    int blockSize() const;
    // The plain bytes of every block, joined. Nullopt for an empty input, a length that is not a whole
    // number of blocks, or a block that does not open.
    std::optional<std::string> decryptBlocks(std::string_view cipher) const;

private:
    explicit RSAPrivateKey(std::shared_ptr<EVP_PKEY> key) : key_(std::move(key)) {}
    std::shared_ptr<EVP_PKEY> key_;
};
