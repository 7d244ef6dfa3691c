/*
 * Formats an index path as text, section first: "{2, 5}".
 */
#include "UIKit/NSIndexPath.hpp"

std::string NSIndexPath::description() const {
    return "{" + std::to_string(section) + ", " + std::to_string(item) + "}";
}
