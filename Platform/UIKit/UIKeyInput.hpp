#pragma once
// UIKeyInput: what a responder that takes typed text offers the keyboard (text fields and text views).

#include <string>

#include "Foundation/CGGeometry.hpp"

class UIKeyInput {
public:
    virtual ~UIKeyInput() = default;
    virtual bool hasText() const = 0;
    // Typed text; "\n" is the return key.
    virtual void insertText(const std::string& text) = 0;
    virtual void deleteBackward() = 0;
    // The arrow keys: moves the insertion point by characters.
    virtual void moveInsertionPoint(long characters) {}
};

// Text as a text input keeps it: invalid UTF-8 bytes become U+FFFD.
std::string UIKeyInputValidText(const std::string& text);
// A UTF-16 position in text moved by whole characters (a surrogate pair counts once), kept within it.
NSUInteger UIKeyInputMovePosition(const std::string& text, NSUInteger position, long characters);
