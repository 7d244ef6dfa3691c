#include "Graphics/PangoSupport.hpp"

void configurePangoContext(PangoContext* context) {
    cairo_font_options_t* options = cairo_font_options_create();
    // Hinted metrics would make widths depend on the scale a text is drawn at; the platform lays out
    // in points and so does this.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context, FALSE);
    pango_context_set_language(context, pango_language_from_string("zh-cn"));
}

PangoContext* measuringPangoContext() {
    struct Holder {
        PangoContext* context = nullptr;
        ~Holder() {
            if (context) g_object_unref(context);
        }
    };
    thread_local Holder holder;
    if (!holder.context) {
        holder.context = pango_font_map_create_context(pango_cairo_font_map_get_default());
        configurePangoContext(holder.context);
    }
    return holder.context;
}

// Pango and fontconfig keep per-process font caches that they never free (and so does the D-Bus
// connection SDL opens for a window); in sanitizer builds the leak checker would report them at every
// exit. libx264 now and then leaves a block of its own behind after a closed encoder, on a busy machine
// only: a block whose every owner is libx264's (an encoder context of ours that is not freed still shows,
// as a leak from libavcodec). Our own allocations stay checked.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libpango-1.0.so\n"
           "leak:libpangoft2-1.0.so\n"
           "leak:libpangocairo-1.0.so\n"
           "leak:libdbus-1.so\n"
           "leak:x264_malloc\n";
}
