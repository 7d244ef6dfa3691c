#pragma once
// UIFont: a face at a size in points. The system font is Noto Sans CJK SC (regular and bold); named
// fonts are found by PostScript or family name among the installed faces, or through the names that
// Resources/fonts.conf maps to installed families. A name that no installed face answers gives nil:
// fontconfig's substitutes do not count.

#include <memory>
#include <string>

#include "Foundation/CGGeometry.hpp"

typedef struct _PangoFontDescription PangoFontDescription;

class UIFont;
using UIFontPtr = std::shared_ptr<const UIFont>;

// The platform's weight scale (UIFontWeight...).
using UIFontWeight = CGFloat;
inline constexpr UIFontWeight UIFontWeightUltraLight = -0.8;
inline constexpr UIFontWeight UIFontWeightThin = -0.6;
inline constexpr UIFontWeight UIFontWeightLight = -0.4;
inline constexpr UIFontWeight UIFontWeightRegular = 0;
inline constexpr UIFontWeight UIFontWeightMedium = 0.23;
inline constexpr UIFontWeight UIFontWeightSemibold = 0.3;
inline constexpr UIFontWeight UIFontWeightBold = 0.4;
inline constexpr UIFontWeight UIFontWeightHeavy = 0.56;
inline constexpr UIFontWeight UIFontWeightBlack = 0.62;

class UIFont {
public:
    static UIFontPtr systemFontOfSize(CGFloat size);
    static UIFontPtr systemFontOfSize(CGFloat size, UIFontWeight weight);
    static UIFontPtr boldSystemFontOfSize(CGFloat size);
    // nullptr when no installed face answers the name.
    static UIFontPtr fontWithName(const std::string& name, CGFloat size);
    UIFontPtr fontWithSize(CGFloat size) const;

    // The fontconfig file of name mappings; the resources' fonts.conf unless a test sets another.
    static void setMappingFile(const std::string& path);

    // The name asked for (the face's PostScript name for the system font).
    const std::string& fontName() const { return fontName_; }
    // The installed family that draws it.
    const std::string& familyName() const { return familyName_; }
    CGFloat pointSize() const { return pointSize_; }
    bool isBold() const;
    bool isSystemFont() const { return system_; }

    // Metrics in points, as the platform gives them (descender negative).
    CGFloat ascender() const;
    CGFloat descender() const;
    CGFloat lineHeight() const;
    CGFloat capHeight() const;
    CGFloat xHeight() const;
    CGFloat leading() const { return 0; }

    bool isEqual(const UIFont& other) const;

    // The Pango description of the face at its size (owned by the font).
    const PangoFontDescription* pangoDescription() const { return description_; }

    UIFont(std::string fontName, std::string familyName, PangoFontDescription* description, CGFloat size,
           bool system);
    ~UIFont();
    UIFont(const UIFont&) = delete;
    UIFont& operator=(const UIFont&) = delete;

private:
    void loadMetrics() const;

    std::string fontName_, familyName_;
    PangoFontDescription* description_;
    CGFloat pointSize_;
    bool system_;
    mutable bool metricsLoaded_ = false;
    mutable CGFloat ascender_ = 0, descender_ = 0, capHeight_ = 0, xHeight_ = 0;
};
