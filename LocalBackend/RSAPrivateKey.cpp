/*
 * Loads an RSA private key through OpenSSL and decrypts runs of cipher blocks with it. Copies of
 * the object share one OpenSSL key, freed with the last of them. Where an OpenSSL call fails on
 * the way, its error queue is cleared, so old entries cannot be mistaken for the result of a later
 * call on the same thread.
 */
#include "LocalBackend/RSAPrivateKey.hpp"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include "Foundation/NSFileManager.hpp"

std::optional<RSAPrivateKey> RSAPrivateKey::fromPEM(const std::string& pem, std::string* error) {
    // The BIO reads from pem's own memory without copying it, so it must not outlive the text.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                  &BIO_free);
    EVP_PKEY* raw = bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr;
    if (!raw) {
        ERR_clear_error();
        if (error) *error = "not a PEM private key";
        return std::nullopt;
    }
    // Ownership is taken before the type check, so a key of another type is freed on the early
    // return.
    std::shared_ptr<EVP_PKEY> key(raw, &EVP_PKEY_free);
    if (EVP_PKEY_get_base_id(raw) != EVP_PKEY_RSA) {
        if (error) *error = "not an RSA key";
        return std::nullopt;
    }
    return RSAPrivateKey(std::move(key));
}

std::optional<RSAPrivateKey> RSAPrivateKey::fromFile(const std::string& path, std::string* error) {
    auto text = NSFileManager::defaultManager().contentsAtPath(path);
    if (!text) {
        if (error) *error = "cannot read " + path;
        return std::nullopt;
    }
    auto key = fromPEM(*text, error);
    if (!key && error) *error = path + ": " + *error;
    return key;
}

int RSAPrivateKey::blockSize() const {
    return EVP_PKEY_get_size(key_.get());
}

// With 128-byte blocks, 256 bytes are opened as two blocks and 200 bytes are refused before any
// decryption.
std::optional<std::string> RSAPrivateKey::decryptBlocks(std::string_view cipher) const {
    const auto block = static_cast<std::size_t>(blockSize());
    if (block == 0 || cipher.empty() || cipher.size() % block != 0) return std::nullopt;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(key_.get(), nullptr),
                                                                    &EVP_PKEY_CTX_free);
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0) {
        ERR_clear_error();
        return std::nullopt;
    }
    std::string plain;
    std::string buffer(block, '\0');
    for (std::size_t offset = 0; offset < cipher.size(); offset += block) {
        // length goes in as the buffer's capacity and comes back as the plain size, at most 117
        // for a 128-byte block, so it must be reset for each block.
        std::size_t length = buffer.size();
        const auto* in = reinterpret_cast<const unsigned char*>(cipher.data() + offset);
        if (EVP_PKEY_decrypt(ctx.get(), reinterpret_cast<unsigned char*>(buffer.data()), &length, in,
                             block) <= 0) {
            ERR_clear_error();
            return std::nullopt;
        }
        plain.append(buffer.data(), length);
    }
    return plain;
}
