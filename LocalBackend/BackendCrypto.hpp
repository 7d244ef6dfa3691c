#pragma once
// The digest and symmetric cipher of the backend protocol: the MD5 of the content sign and the
// AES-128-ECB (PKCS#7) of the configuration answer, keyed by the first 16 bytes of a text.

#include <optional>
#include <string>
#include <string_view>

class BackendCrypto {
public:
    // 32 upper-case hexadecimal digits.
    static std::string md5Hex(std::string_view bytes);
    // The key text's first 16 bytes; a shorter text is filled with zero bytes.
    static std::string aesKeyFromText(std::string_view keyText);
    static std::optional<std::string> aes128EcbEncrypt(std::string_view plain, std::string_view keyText);
    // Nullopt when the padding or the length is wrong.
    static std::optional<std::string> aes128EcbDecrypt(std::string_view cipher, std::string_view keyText);
};
