#include "Common/NSStringCategoryNSString.hpp"

#include "Foundation/NSStringUtils.hpp"

namespace {

// The characters a URL carries as they are, in the legacy escaping: letters, digits, the unreserved
// marks, the reserved characters and "#".
const NSCharacterSet& legalURLCharacters() {
    static const NSCharacterSet set = NSCharacterSet::characterSetWithCharactersInString(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.!~*'();/?:@&=+$,#");
    return set;
}

}  // namespace

std::string NSStringCategoryNSString::judgeChineseHandleWithStr(const std::string& text) {
    bool needsEscaping = false;
    for (unsigned char c : text) {
        // "%" starts an escape already made; it alone does not call for escaping.
        if (c != '%' && !legalURLCharacters().characterIsMember(c)) {
            needsEscaping = true;
            break;
        }
    }
    if (!needsEscaping) return text;
    return stringByAddingPercentEncodingWithAllowedCharacters(text, legalURLCharacters());
}
