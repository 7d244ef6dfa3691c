#pragma once
// The current graphics context of UIKit drawing (a stack per thread) and image contexts: drawing
// into a bitmap of a size in points at a scale, read back as a UIImage.

#include "Foundation/CGGeometry.hpp"
#include "Graphics/CGContext.hpp"
#include "Graphics/UIImage.hpp"

// A bitmap context of size points at scale pixels per point (0: the main screen's scale), made
// current. An opaque context starts black and gives opaque images; otherwise it starts clear.
void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, CGFloat scale);
void UIGraphicsBeginImageContext(CGSize size);
// What the current image context holds; nullptr when the current context is not an image context.
UIImagePtr UIGraphicsGetImageFromCurrentImageContext();
void UIGraphicsEndImageContext();

// The context drawing goes to, nullptr when there is none.
CGContext* UIGraphicsGetCurrentContext();
void UIGraphicsPushContext(CGContext& context);
void UIGraphicsPopContext();
