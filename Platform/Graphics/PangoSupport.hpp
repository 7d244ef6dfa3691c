#pragma once
// Pango set-up shared by fonts and text layout (internal to the graphics code): one context per
// thread for measuring, and the options that keep measurements independent of the device scale.

#include <pango/pangocairo.h>

// A context for measuring text on this thread (not for drawing).
PangoContext* measuringPangoContext();
// Unhinted metrics and Simplified Chinese glyph forms, on a measuring or a drawing context.
void configurePangoContext(PangoContext* context);
