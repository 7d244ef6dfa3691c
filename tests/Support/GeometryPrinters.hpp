#pragma once
// GoogleTest printers for the geometry types, so a failed comparison shows the numbers
// ("{{0, 44}, {375, 768}}") instead of the objects' bytes.

#include <ostream>

#include "Foundation/CGGeometry.hpp"
#include "Foundation/NSStringUtils.hpp"

inline void PrintTo(const CGPoint& point, std::ostream* os) {
    *os << NSStringFromCGPoint(point);
}
inline void PrintTo(const CGSize& size, std::ostream* os) {
    *os << NSStringFromCGSize(size);
}
inline void PrintTo(const CGRect& rect, std::ostream* os) {
    *os << NSStringFromCGRect(rect);
}
inline void PrintTo(const UIEdgeInsets& insets, std::ostream* os) {
    *os << "{" << insets.top << ", " << insets.left << ", " << insets.bottom << ", " << insets.right << "}";
}
