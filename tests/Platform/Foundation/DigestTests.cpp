/*
 * Compares md5Hex with known digests and checks that it hashes exactly the bytes of the view it is
 * given.
 */
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "Foundation/Digest.hpp"

namespace {

TEST(DigestTest, MD5InLowerCaseHex) {
    using namespace std::string_view_literals;
    // The bytes are held as views made from sv literals, which keep their full length: "a\0b" is
    // three bytes, where a C string would end after one.
    struct Case {
        std::string_view bytes;
        const char* hex;
    };
    const Case cases[] = {
        {""sv, "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc"sv, "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest"sv, "f96b697d7cb7938d525a2f31aaf161d0"},
        // Every byte counts, a zero byte included, and bytes above 0x7F are not signed.
        {"a\0b"sv, "70350f6027bce3713f6b76473084309b"},
        {"\xff\x00\x80"sv, "60cdccd4000580a3c394b8ad6ea9b899"},
    };
    for (const auto& c : cases) EXPECT_EQ(md5Hex(c.bytes), c.hex) << "bytes of length " << c.bytes.size();
}

TEST(DigestTest, MD5OfAViewCoversOnlyItsBytes) {
    const std::string text = "abcdef";
    // The view is followed by "def" and not by a zero byte, so reading up to a terminator would
    // hash six bytes.
    EXPECT_EQ(md5Hex(std::string_view(text).substr(0, 3)), md5Hex("abc"));
}

}  // namespace
