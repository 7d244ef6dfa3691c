#pragma once
// Message digests in their hexadecimal text form.

#include <string>
#include <string_view>

// 32 lower-case hexadecimal digits of the MD5 of the bytes; empty when the digest cannot be made.
std::string md5Hex(std::string_view bytes);
