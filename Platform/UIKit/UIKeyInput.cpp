/*
 * Repairs typed text to valid UTF-8 and steps an insertion point through it, counting in UTF-16
 * units.
 */
#include "UIKit/UIKeyInput.hpp"

#include <algorithm>

#include "Foundation/NSStringUtils.hpp"
#include "Graphics/TextLayout.hpp"

std::string UIKeyInputValidText(const std::string& text) {
    return isValidUTF8(text) ? text : fromUTF16(toUTF16(text));
}

NSUInteger UIKeyInputMovePosition(const std::string& text, NSUInteger position, long characters) {
    // Both halves of a surrogate pair map to the same byte offset.
    const auto offsets = utf16ToUTF8Offsets(text);
    const NSUInteger length = offsets.size() - 1;
    position = std::min(position, length);
    for (; characters < 0 && position > 0; ++characters) {
        // With offsets 0, 1, 1, 5 (a letter, then a surrogate pair), stepping back from 3 gives 2,
        // then slides on to 1, never resting inside the pair.
        --position;
        while (position > 0 && offsets[position - 1] == offsets[position]) --position;
    }
    for (; characters > 0 && position < length; --characters) {
        ++position;
        while (position < length && offsets[position] == offsets[position - 1]) ++position;
    }
    return position;
}
