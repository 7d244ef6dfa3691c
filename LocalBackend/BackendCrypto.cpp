/*
 * Wraps OpenSSL's EVP functions for the MD5 text and AES-128-ECB. Both cipher directions run
 * through aes128Ecb(), which gets its key from aesKeyFromText() and reports a failure as nullopt.
 */
#include "LocalBackend/BackendCrypto.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <memory>

namespace {

// EVP pads by default, so encryption adds 1 to 16 bytes, and decryption fails in the final call
// when the length is no multiple of 16 or the padding does not fit.
std::optional<std::string> aes128Ecb(std::string_view input, std::string_view keyText, bool encrypt) {
    const std::string key = BackendCrypto::aesKeyFromText(keyText);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        &EVP_CIPHER_CTX_free);
    if (!ctx) return std::nullopt;
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, keyBytes, nullptr, encrypt ? 1 : 0) != 1) {
        ERR_clear_error();
        return std::nullopt;
    }
    // One extra block leaves room for the padding: 16 plain bytes become 32.
    std::string output(input.size() + 16, '\0');
    int written = 0, finalWritten = 0;
    auto* out = reinterpret_cast<unsigned char*>(output.data());
    if (EVP_CipherUpdate(ctx.get(), out, &written, reinterpret_cast<const unsigned char*>(input.data()),
                         static_cast<int>(input.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), out + written, &finalWritten) != 1) {
        // OpenSSL's error queue belongs to the thread, and a leftover entry could mislead later
        // calls on it.
        ERR_clear_error();
        return std::nullopt;
    }
    output.resize(static_cast<std::size_t>(written + finalWritten));
    return output;
}

}  // namespace

std::string BackendCrypto::md5Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    static const char* kHex = "0123456789ABCDEF";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0xA7 gives "A7".
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

// The cipher reads 16 bytes through a bare pointer, so the result must have exactly that length.
// "abc" becomes its three bytes and 13 zeros.
std::string BackendCrypto::aesKeyFromText(std::string_view keyText) {
    std::string key(keyText.substr(0, 16));
    key.resize(16, '\0');
    return key;
}

std::optional<std::string> BackendCrypto::aes128EcbEncrypt(std::string_view plain, std::string_view keyText) {
    return aes128Ecb(plain, keyText, true);
}

std::optional<std::string> BackendCrypto::aes128EcbDecrypt(std::string_view cipher,
                                                           std::string_view keyText) {
    return aes128Ecb(cipher, keyText, false);
}
