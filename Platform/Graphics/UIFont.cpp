/*
 * Resolves font names to installed faces through fontconfig and turns each into a Pango
 * description that an immutable-looking UIFont carries with its name and size. A named lookup
 * tries the exact PostScript name, then the mapping file, then the family name; the system font
 * skips the lookup and builds its description from fixed names. The mapping configuration is
 * loaded on first need and kept in globals under one mutex, which setMappingFile also takes to
 * replace it. Metrics are measured through Pango on the first request and cached in the font.
 */
#include "Graphics/UIFont.hpp"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

#include "Foundation/NSBundle.hpp"
#include "Graphics/PangoSupport.hpp"

namespace {

constexpr const char* kSystemFamily = "Noto Sans CJK SC";

// Guards the three mapping globals below. mappingConfig() does not lock by itself, so whoever
// reaches it must already hold this.
std::mutex gMutex;
std::optional<std::string> gMappingPath;  // unset: the resources' fonts.conf
FcConfig* gMapping = nullptr;
// Tells "not tried yet" from "tried and failed", as gMapping is null in both cases.
bool gMappingLoaded = false;

std::string lowercase(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The mapping rules alone, without the system's configuration: substituting with it only applies
// what fonts.conf says, so a name it does not know stays without a family.
FcConfig* mappingConfig() {
    if (gMappingLoaded) return gMapping;
    // Set before the attempt, so that a missing or unparsable file is not tried again on each
    // lookup; only setMappingFile resets it.
    gMappingLoaded = true;
    std::optional<std::string> path = gMappingPath;
    if (!path) path = NSBundle::mainBundle().pathForResource("fonts.conf");
    if (!path) return nullptr;
    FcConfig* config = FcConfigCreate();
    if (!FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(path->c_str()), FcFalse)) {
        FcConfigDestroy(config);
        return nullptr;
    }
    gMapping = config;
    return gMapping;
}

// Copies the value out, since fontconfig's string belongs to the pattern and dies with it. A
// missing property gives an empty string, which callers use as "none" and as the end of a list of
// values.
std::string patternString(FcPattern* p, const char* object, int index = 0) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(p, object, index, &value) != FcResultMatch || !value) return {};
    return reinterpret_cast<const char*>(value);
}

bool isDrawable(FcPattern* face) {
    // Pango draws only TrueType and CFF faces, not the Type 1 copies some packages install too.
    const std::string format = patternString(face, FC_FONTFORMAT);
    return format == "TrueType" || format == "CFF";
}

// The first drawable installed face whose property equals value (no substitution involved).
FcPattern* findInstalled(const char* object, const std::string& value) {
    FcPattern* query = FcPatternCreate();
    FcPatternAddString(query, object, reinterpret_cast<const FcChar8*>(value.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_WEIGHT, FC_SLANT, FC_WIDTH,
                                            FC_POSTSCRIPT_NAME, FC_FONTFORMAT, nullptr);
    FcFontSet* set = FcFontList(nullptr, query, objects);
    FcPattern* found = nullptr;
    if (set) {
        // For a family name, prefer its regular face.
        int best = -1, bestDistance = 1 << 30;
        for (int i = 0; i < set->nfont; ++i) {
            if (!isDrawable(set->fonts[i])) continue;
            int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
            FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &weight);
            FcPatternGetInteger(set->fonts[i], FC_SLANT, 0, &slant);
            // Distance from an upright regular face, on fontconfig's scales: regular is 80 and
            // bold 200, roman 0 and italic 100. A bold upright face scores 120 and a regular
            // italic 100, so the italic would win between those two; a regular upright scores 0.
            // On a tie the face listed first stays.
            const int distance = std::abs(weight - FC_WEIGHT_REGULAR) + slant;
            if (distance < bestDistance) best = i, bestDistance = distance;
        }
        if (best >= 0) {
            found = set->fonts[best];
            // The set owns its patterns and is destroyed next; the extra reference keeps this one
            // alive.
            FcPatternReference(found);
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(query);
    return found;
}

// Through fonts.conf: the face of the family (and style) it maps the name to, if that is installed.
FcPattern* findMapped(const std::string& name) {
    FcConfig* mapping = mappingConfig();
    if (!mapping) return nullptr;
    FcPattern* query = FcPatternCreate();
    FcPatternAddString(query, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcConfigSubstitute(mapping, query, FcMatchPattern);
    const std::string family = patternString(query, FC_FAMILY);
    FcPattern* found = nullptr;
    if (!family.empty()) {
        // The name has done its work in the mapping; what remains, the family and any style the
        // rules added, is what the match should go by.
        FcPatternDel(query, FC_POSTSCRIPT_NAME);
        FcConfigSubstitute(nullptr, query, FcMatchPattern);
        FcDefaultSubstitute(query);
        FcResult result;
        // FcFontMatch gives the nearest face even when the family is not installed, hence the
        // check of its names below.
        FcPattern* match = FcFontMatch(nullptr, query, &result);
        // Accept only a face of the mapped family itself (a face may carry several family names).
        bool same = false;
        // Walks the family names by index until patternString returns empty. Case is ignored, so
        // "noto sans" and "Noto Sans" count as the same family.
        for (int i = 0; match && !patternString(match, FC_FAMILY, i).empty(); ++i)
            same = same || lowercase(patternString(match, FC_FAMILY, i)) == lowercase(family);
        if (same)
            found = match;
        else if (match)
            FcPatternDestroy(match);
    }
    FcPatternDestroy(query);
    return found;
}

// The caller owns the description returned and hands it on to a UIFont; the face is only read.
PangoFontDescription* describe(FcPattern* face, CGFloat size) {
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, patternString(face, FC_FAMILY).c_str());
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(face, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(face, FC_SLANT, 0, &slant);
    // Fontconfig and Pango use different weight scales: 80 becomes 400 and 200 becomes 700. The
    // clamp also catches the -1 that the conversion gives for a weight out of range.
    pango_font_description_set_weight(d, PangoWeight(std::clamp(FcWeightToOpenType(weight), 100, 1000)));
    pango_font_description_set_style(d, slant == FC_SLANT_ITALIC    ? PANGO_STYLE_ITALIC
                                        : slant == FC_SLANT_OBLIQUE ? PANGO_STYLE_OBLIQUE
                                                                    : PANGO_STYLE_NORMAL);
    // The face's width too, so that Pango picks a condensed face of a family and not its normal one.
    int width = FC_WIDTH_NORMAL;
    FcPatternGetInteger(face, FC_WIDTH, 0, &width);
    // The tests run from narrow to wide, and a width between two named steps takes the wider one:
    // 75 is condensed, while 80 falls through to semi-condensed.
    pango_font_description_set_stretch(d, width <= FC_WIDTH_ULTRACONDENSED   ? PANGO_STRETCH_ULTRA_CONDENSED
                                          : width <= FC_WIDTH_EXTRACONDENSED ? PANGO_STRETCH_EXTRA_CONDENSED
                                          : width <= FC_WIDTH_CONDENSED      ? PANGO_STRETCH_CONDENSED
                                          : width <= FC_WIDTH_SEMICONDENSED  ? PANGO_STRETCH_SEMI_CONDENSED
                                          : width <= FC_WIDTH_NORMAL         ? PANGO_STRETCH_NORMAL
                                          : width <= FC_WIDTH_SEMIEXPANDED   ? PANGO_STRETCH_SEMI_EXPANDED
                                          : width <= FC_WIDTH_EXPANDED       ? PANGO_STRETCH_EXPANDED
                                          : width <= FC_WIDTH_EXTRAEXPANDED  ? PANGO_STRETCH_EXTRA_EXPANDED
                                                                             : PANGO_STRETCH_ULTRA_EXPANDED);
    // Absolute size is in device units, not scaled by a font resolution, and Pango counts 1024 to
    // the unit: 12 becomes 12288.
    pango_font_description_set_absolute_size(d, size * PANGO_SCALE);
    return d;
}

}  // namespace

// Takes ownership of description, which the destructor frees, so no two fonts may be given the
// same one.
UIFont::UIFont(std::string fontName, std::string familyName, PangoFontDescription* description, CGFloat size,
               bool system)
    : fontName_(std::move(fontName)),
      familyName_(std::move(familyName)),
      description_(description),
      pointSize_(size),
      system_(system) {}

UIFont::~UIFont() {
    pango_font_description_free(description_);
}

// Drops the loaded rules, so the next lookup that needs them reads the new file. Fonts already
// made keep the face they found, as they hold their own descriptions.
void UIFont::setMappingFile(const std::string& path) {
    std::lock_guard lock(gMutex);
    if (gMapping) FcConfigDestroy(gMapping);
    gMapping = nullptr;
    gMappingLoaded = false;
    gMappingPath = path;
}

UIFontPtr UIFont::systemFontOfSize(CGFloat size) {
    return systemFontOfSize(size, UIFontWeightRegular);
}

UIFontPtr UIFont::boldSystemFontOfSize(CGFloat size) {
    return systemFontOfSize(size, UIFontWeightBold);
}

UIFontPtr UIFont::systemFontOfSize(CGFloat size, UIFontWeight weight) {
    // A negative size becomes 0, and so does NaN, because the comparison inside std::max is then
    // false and its first argument is returned.
    size = std::max(0.0, size);
    // The installed system faces are regular and bold; semibold and heavier draw bold.
    const bool bold = weight >= UIFontWeightSemibold;
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, kSystemFamily);
    pango_font_description_set_weight(d, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_absolute_size(d, size * PANGO_SCALE);
    return std::make_shared<const UIFont>(bold ? "NotoSansCJKsc-Bold" : "NotoSansCJKsc-Regular",
                                          kSystemFamily, d, size, true);
}

// The order matters: an exact PostScript name beats a mapping, and a mapping beats a family that
// happens to have the same name. The font keeps the name asked for, even if a mapping led to
// another family.
UIFontPtr UIFont::fontWithName(const std::string& name, CGFloat size) {
    if (name.empty()) return nullptr;
    size = std::max(0.0, size);
    FcPattern* face = nullptr;
    {
        // Held for the lookups only; the face found is a reference of our own, so it can be read
        // after the lock is released.
        std::lock_guard lock(gMutex);
        face = findInstalled(FC_POSTSCRIPT_NAME, name);
        if (!face) face = findMapped(name);
        if (!face) face = findInstalled(FC_FAMILY, name);
    }
    if (!face) return nullptr;
    const std::string family = patternString(face, FC_FAMILY);
    PangoFontDescription* d = describe(face, size);
    FcPatternDestroy(face);
    return std::make_shared<const UIFont>(name, family, d, size, false);
}

// Starts from the existing description, so no lookup is repeated and the face cannot change. The
// new font measures its own metrics.
UIFontPtr UIFont::fontWithSize(CGFloat size) const {
    size = std::max(0.0, size);
    PangoFontDescription* d = pango_font_description_copy(description_);
    pango_font_description_set_absolute_size(d, size * PANGO_SCALE);
    return std::make_shared<const UIFont>(fontName_, familyName_, d, size, system_);
}

bool UIFont::isBold() const {
    return pango_font_description_get_weight(description_) >= PANGO_WEIGHT_SEMIBOLD;
}

// Fills all four cached values at once; each metric getter calls it first, and later calls return
// at the flag.
void UIFont::loadMetrics() const {
    if (metricsLoaded_) return;
    metricsLoaded_ = true;
    PangoContext* context = measuringPangoContext();
    PangoFontMetrics* metrics =
        pango_context_get_metrics(context, description_, pango_context_get_language(context));
    ascender_ = double(pango_font_metrics_get_ascent(metrics)) / PANGO_SCALE;
    // Pango gives the descent as a positive distance below the baseline; the sign is turned here,
    // which is why lineHeight subtracts it: 10 - (-3) = 13.
    descender_ = -double(pango_font_metrics_get_descent(metrics)) / PANGO_SCALE;
    pango_font_metrics_unref(metrics);
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, description_);
    // Measures the ink box, the height of the drawn shape, rather than the logical box, which
    // would give a line's height for either letter.
    auto inkHeight = [&](const char* text) {
        pango_layout_set_text(layout, text, -1);
        PangoRectangle ink;
        pango_layout_get_extents(layout, &ink, nullptr);
        return double(ink.height) / PANGO_SCALE;
    };
    capHeight_ = inkHeight("H");
    xHeight_ = inkHeight("x");
    g_object_unref(layout);
}

CGFloat UIFont::ascender() const {
    loadMetrics();
    return ascender_;
}
CGFloat UIFont::descender() const {
    loadMetrics();
    return descender_;
}
CGFloat UIFont::lineHeight() const {
    loadMetrics();
    return ascender_ - descender_;
}
CGFloat UIFont::capHeight() const {
    loadMetrics();
    return capHeight_;
}
CGFloat UIFont::xHeight() const {
    loadMetrics();
    return xHeight_;
}

// Sizes are compared exactly. The family name and the system flag take no part.
bool UIFont::isEqual(const UIFont& other) const {
    return fontName_ == other.fontName_ && pointSize_ == other.pointSize_ &&
           pango_font_description_equal(description_, other.description_);
}
