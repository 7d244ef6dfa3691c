#pragma once
// The Gaussian blur shared by the Core Image stand-in, shadows and the blur effect view (Cairo has
// none): three box passes per axis on premultiplied ARGB32 pixels.

#include "Foundation/CGGeometry.hpp"
#include "Graphics/CGImage.hpp"

typedef struct _cairo_surface cairo_surface_t;

// What lies beyond the edges: nothing (so the edges fade, as an unclamped filter's result cropped
// to its input) or the edge pixels repeated.
enum class BlurEdges { Transparent, Clamp };

// Blurs an ARGB32 image surface in place with a standard deviation in pixels. Large deviations are
// blurred at a reduced size and scaled back, which looks the same and costs far less.
void gaussianBlurSurface(cairo_surface_t* surface, double sigma, BlurEdges edges = BlurEdges::Transparent);
// A blurred copy, same size; nullptr for a null image.
CGImageRef CGImageCreateGaussianBlurred(const CGImageRef& image, double sigma,
                                        BlurEdges edges = BlurEdges::Transparent);
