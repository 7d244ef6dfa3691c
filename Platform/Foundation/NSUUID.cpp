/*
 * Builds identifiers from sixteen random bytes, and checks text for the same layout without
 * looking at the version or variant digits.
 */
#include "Foundation/NSUUID.hpp"

#include <sys/random.h>

#include <cstdint>
#include <random>

std::string NSUUID::UUIDString() {
    std::uint8_t bytes[16];
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        ssize_t n = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n <= 0) break;
        filled += std::size_t(n);
    }
    // If getrandom stops early the array is only part-filled, so all sixteen bytes are drawn again
    // from random_device.
    if (filled < sizeof bytes) {
        std::random_device device;
        for (auto& byte : bytes) byte = static_cast<std::uint8_t>(device());
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant

    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // Each byte gives two digits, so hyphens before bytes 4, 6, 8 and 10 land at text
        // positions 8, 13, 18 and 23, the ones isValidUUIDString() checks.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

bool NSUUID::isValidUUIDString(const std::string& text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}
