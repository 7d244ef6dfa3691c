#pragma once
// CAMediaTimingFunction: the pacing of an animation, a cubic Bézier from (0, 0) to (1, 1) that maps
// elapsed time to progress.

#include <memory>
#include <string>

#include "Foundation/CGGeometry.hpp"

class CAMediaTimingFunction;
using CAMediaTimingFunctionPtr = std::shared_ptr<const CAMediaTimingFunction>;

inline const std::string kCAMediaTimingFunctionLinear = "linear";
inline const std::string kCAMediaTimingFunctionEaseIn = "easeIn";
inline const std::string kCAMediaTimingFunctionEaseOut = "easeOut";
inline const std::string kCAMediaTimingFunctionEaseInEaseOut = "easeInEaseOut";
inline const std::string kCAMediaTimingFunctionDefault = "default";

class CAMediaTimingFunction {
public:
    // An unknown name gives the linear function.
    static CAMediaTimingFunctionPtr functionWithName(const std::string& name);
    static CAMediaTimingFunctionPtr functionWithControlPoints(CGFloat c1x, CGFloat c1y, CGFloat c2x,
                                                              CGFloat c2y);

    // Progress (0...1, may overshoot for such control points) at a time fraction (clamped to 0...1).
    CGFloat evaluate(CGFloat t) const;

    CAMediaTimingFunction(CGFloat c1x, CGFloat c1y, CGFloat c2x, CGFloat c2y);

private:
    CGFloat c1x_, c1y_, c2x_, c2y_;
};
