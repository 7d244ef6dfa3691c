#pragma once
// A property list's shape measured before libplist reads it. libplist's readers recurse once per
// level of nesting and build a fresh copy of an object for every reference to it, so a small hostile
// file could exhaust the stack or the memory. Binary lists walk their object table iteratively; XML
// lists are scanned linearly for their element nesting, passing over what libplist's reader passes
// over (it takes only double quotes as quotes, and ends an internal subset at its first "]>").

#include <cstddef>
#include <string_view>

enum class PropertyListShape {
    Acceptable,
    TooDeep,    // more nested arrays and dictionaries than allowed
    TooLarge,   // more values than allowed once shared references are expanded
    Malformed,  // a binary list whose table points outside the file or back into itself
};

// maxDepth counts nested containers (the root container is 1); maxValues bounds the values libplist
// would build. Text that is neither a binary nor an XML list is Acceptable: the reader refuses it.
PropertyListShape propertyListShape(std::string_view bytes, std::size_t maxDepth, std::size_t maxValues);
