/*
 * Keeps one table of view factories by name; each successful lookup makes a new UINib with its own
 * copy of the factory.
 */
#include "UIKit/UINib.hpp"

#include <map>

namespace {
// Main thread only, like the bundle it stands for.
std::map<std::string, UINib::Factory>& registry() {
    static std::map<std::string, UINib::Factory> nibs;
    return nibs;
}
}  // namespace

void UINib::registerNibNamed(const std::string& name, Factory factory) {
    // Registering a name again replaces its factory for later lookups.
    registry()[name] = std::move(factory);
}

UINibPtr UINib::nibWithNibName(const std::string& name) {
    auto it = registry().find(name);
    if (it == registry().end()) return nullptr;
    return std::make_shared<UINib>(name, it->second);
}

UIViewPtr UINib::instantiate(const CGRect& frame) const {
    return factory_ ? factory_(frame) : nullptr;
}
