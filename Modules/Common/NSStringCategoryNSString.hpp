#pragma once
// Percent-escaping of texts that go into a URL (the string category CategoryNSString).

#include <string>

class NSStringCategoryNSString {
public:
    // A text holding a character that a URL may not carry as it is (Chinese, any other non-ASCII
    // character, a space, quotes, braces...) is escaped whole, UTF-8, leaving the URL's reserved
    // characters alone; any other text, the empty one included, is returned unchanged.
    static std::string judgeChineseHandleWithStr(const std::string& text);
};
