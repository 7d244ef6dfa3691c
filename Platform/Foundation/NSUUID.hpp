#pragma once
// Universally unique identifiers in the platform's text form: random (version 4), upper-case hex,
// 8-4-4-4-12.

#include <string>

class NSUUID {
public:
    // A new random identifier's text, e.g. "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
    static std::string UUIDString();
    // True for 36 characters of hex digits (either case) grouped 8-4-4-4-12 by "-".
    static bool isValidUUIDString(const std::string& text);
};
