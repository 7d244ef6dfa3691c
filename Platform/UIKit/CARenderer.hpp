#pragma once
// CARenderer: turns a layer tree into Cairo calls (geometry, opacity groups, background with corner
// radius, contents by gravity, custom drawing, border, shadow, clipping, blurred backdrops), using
// the presentation values so that running animations show.

#include <functional>

#include "Foundation/CGGeometry.hpp"
#include "Graphics/CGContext.hpp"
#include "UIKit/CALayer.hpp"

class CARenderer {
public:
    // Draws layer placed by its own geometry in its superlayer's coordinates, which context's
    // transform maps to the device. A hidden layer draws nothing.
    static void renderLayer(CALayer& layer, CGContext& context);
    // Draws layer in its own bounds coordinates, ignoring its position, transform and hidden flag.
    static void renderLayerContents(CALayer& layer, CGContext& context);

    // The transform from a layer's own coordinates to its superlayer's, from presentation values.
    static CGAffineTransform transformToSuperlayer(const CALayerState& state);
    // The area a layer's own drawing can touch, in its own coordinates: bounds, overflowing
    // contents, shadow.
    static CGRect ownDrawingBox(const CALayer& layer, const CALayerState& state);
};
