#pragma once
// Text helpers that follow the platform's string rules for UTF-8 texts: number reading, UTF-16 lengths,
// regular expressions, percent-encoding and URLs, base64, geometry texts and the small string methods.

#include <bitset>
#include <initializer_list>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/CGGeometry.hpp"

// --- Numbers at the start of a text ---------------------------------------------------------------
// Leading whitespace is skipped, reading stops at the first character that cannot continue the number,
// and a text that does not start with a number gives 0. Integers saturate on overflow.
long integerValue(std::string_view text);
int intValue(std::string_view text);
long long longLongValue(std::string_view text);
// Decimal with optional fraction and exponent; no hexadecimal. HUGE_VAL (signed) on overflow.
double doubleValue(std::string_view text);
// The same two reads, but absent where the text does not start with a number (where they give 0):
// "abc", "", "inf". A text that starts with a fraction (".5") is a number whose integer part is 0.
std::optional<long long> longLongValueIfNumber(std::string_view text);
std::optional<double> doubleValueIfNumber(std::string_view text);
float floatValue(std::string_view text);
// True when, after whitespace, an optional sign and leading zeros, the text starts with Y, y, T, t or 1-9.
bool boolValue(std::string_view text);

// The shortest text that reads back as the same double, in fixed notation unless the decimal exponent
// is below -4 or above 16 ("0.1", "375", "1e+21"): the platform's description of a double.
std::string shortestNumberString(double value);

// A number formatter with the no-style and decimal styles of the en_US locale.
class NSNumberFormatter {
public:
    enum class Style { None, Decimal };

    NSNumberFormatter() { setNumberStyle(Style::None); }

    Style numberStyle() const { return style_; }
    // Resets the digit and grouping settings to the style's defaults, as the platform does.
    void setNumberStyle(Style style);

    int minimumIntegerDigits = 1;
    int minimumFractionDigits = 0;
    int maximumFractionDigits = 0;
    bool usesGroupingSeparator = false;
    std::string groupingSeparator = ",";
    std::string decimalSeparator = ".";

    // The whole text must be a number: optional "-", digits with correctly placed grouping separators
    // (when grouping is on), an optional fraction. No whitespace, no exponent.
    std::optional<double> numberFromString(std::string_view text) const;
    // Rounds half to even at maximumFractionDigits, pads to minimumFractionDigits.
    std::string stringFromNumber(double value) const;
    std::string stringFromNumber(long long value) const;

private:
    Style style_ = Style::None;
};

// --- UTF-8 and UTF-16 -----------------------------------------------------------------------------
// Invalid UTF-8 bytes count as one replacement character (U+FFFD) each.
bool isValidUTF8(std::string_view text);
std::size_t utf16Length(std::string_view text);
std::u16string toUTF16(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string fromUTF16(std::u16string_view text);
// The part of the text in a range of UTF-16 units, clamped to the text. A boundary that splits a
// surrogate pair leaves U+FFFD for the half that falls inside.
std::string substringWithUTF16Range(std::string_view text, std::size_t location, std::size_t length);

// --- Regular expressions ----------------------------------------------------------------------------
// True when the whole text matches the pattern, over code points with Unicode classes (the predicate
// "SELF MATCHES"). An invalid pattern, invalid UTF-8 or a match that exceeds the engine's limits gives
// false. Compiled patterns are cached; safe from any thread.
bool regexFullMatch(std::string_view text, std::string_view pattern);

// --- Percent-encoding and URLs ----------------------------------------------------------------------
// An ASCII character set for percent-encoding; bytes outside it (and every non-ASCII byte) are escaped.
class NSCharacterSet {
public:
    static const NSCharacterSet& URLQueryAllowedCharacterSet();
    static const NSCharacterSet& URLFragmentAllowedCharacterSet();
    static const NSCharacterSet& URLPathAllowedCharacterSet();
    static const NSCharacterSet& URLHostAllowedCharacterSet();
    static const NSCharacterSet& URLUserAllowedCharacterSet();
    static const NSCharacterSet& URLPasswordAllowedCharacterSet();
    static const NSCharacterSet& alphanumericCharacterSet();
    // Only the ASCII characters of the text are taken.
    static NSCharacterSet characterSetWithCharactersInString(std::string_view characters);

    bool characterIsMember(unsigned char c) const { return c < 128 && ascii_[c]; }

private:
    std::bitset<128> ascii_;
};

// Escapes as %XX (upper-case hexadecimal) every byte not in the allowed set.
std::string stringByAddingPercentEncodingWithAllowedCharacters(std::string_view text,
                                                               const NSCharacterSet& allowed);
// Nullopt for a "%" not followed by two hexadecimal digits or when the decoded bytes are not UTF-8.
std::optional<std::string> stringByRemovingPercentEncoding(std::string_view text);

// A URL parsed from its text (RFC 3986 parts). The path is given percent-decoded, like the platform's.
class NSURL {
public:
    // Nullopt for the empty text and for texts with characters a URL cannot hold: space and other
    // controls, non-ASCII, any of <>"{}|\^` and a "%" without two hexadecimal digits after it.
    static std::optional<NSURL> URLWithString(std::string_view text);
    // A file URL; a relative path is taken from the current folder, a folder gets a trailing "/".
    static NSURL fileURLWithPath(std::string_view path);

    const std::string& absoluteString() const { return absolute_; }
    const std::string& scheme() const { return scheme_; }
    const std::string& host() const { return host_; }
    std::optional<int> port() const { return port_; }
    const std::string& user() const { return user_; }
    // Percent-decoded, without a trailing "/" (except the root).
    std::string path() const;
    const std::string& percentEncodedPath() const { return encodedPath_; }
    // Without the "?"; empty when there is none.
    const std::string& query() const { return query_; }
    const std::string& fragment() const { return fragment_; }
    bool isFileURL() const;
    std::string lastPathComponent() const;
    std::string pathExtension() const;

    bool operator==(const NSURL& other) const { return absolute_ == other.absolute_; }

private:
    std::string absolute_, scheme_, user_, host_, encodedPath_, query_, fragment_;
    std::optional<int> port_;
};

bool isValidURLString(std::string_view text);

// --- Paths ----------------------------------------------------------------------------------------
// The platform's path-string rules: trailing "/" ignored, "/" stays "/".
std::string lastPathComponent(std::string_view path);
// After the last "." of the last component; empty for none or for a name that only starts with ".".
std::string pathExtension(std::string_view path);
std::string stringByDeletingPathExtension(std::string_view path);
std::string stringByAppendingPathComponent(std::string_view path, std::string_view component);
// Whether a name that came from outside (an id, a name, part of an address) may become a file or folder
// name inside one of our folders: not empty, at most 200 bytes, no "/", "\\", NUL or other control
// character, not starting with "." (so neither "." nor ".." nor one of our hidden temporary names), and
// none of ownNames, the names the application itself keeps in that folder.
bool isPlainFileName(std::string_view name, std::initializer_list<std::string_view> ownNames = {});

// --- Base64 -----------------------------------------------------------------------------------------
std::string base64Encode(std::string_view bytes);
// Lines of 64 characters joined by "\r\n", no line ending after the last line.
std::string base64Encode64ColumnsCRLF(std::string_view bytes);
// Strict: anything outside the alphabet fails. ignoreUnknown: characters outside the alphabet (line
// breaks, spaces, anything else) are skipped. Both need whole groups of four with "=" padding only at
// the end.
std::optional<std::string> base64Decode(std::string_view text, bool ignoreUnknown = false);

// --- Geometry texts ---------------------------------------------------------------------------------
std::string NSStringFromCGPoint(CGPoint point);             // "{1.5, 2}"
std::string NSStringFromCGSize(CGSize size);                // "{375, 812}"
std::string NSStringFromCGRect(CGRect rect);                // "{{0, 0}, {375, 812}}"
std::string NSStringFromUIEdgeInsets(UIEdgeInsets insets);  // "{top, left, bottom, right}"
// The numbers of the text in order; a text without enough numbers gives zero values.
CGPoint CGPointFromString(std::string_view text);
CGSize CGSizeFromString(std::string_view text);
CGRect CGRectFromString(std::string_view text);

// --- Small string methods ---------------------------------------------------------------------------
// Unicode whitespace and line breaks (spaces, tabs, U+00A0, U+3000, U+2028...) at both ends.
std::string stringByTrimmingWhitespaceAndNewlines(std::string_view text);
// The platform answers NO for an empty prefix or suffix.
bool hasPrefix(std::string_view text, std::string_view prefix);
bool hasSuffix(std::string_view text, std::string_view suffix);
// An empty separator gives the whole text as the only component.
std::vector<std::string> componentsSeparatedByString(std::string_view text, std::string_view separator);
std::string componentsJoinedByString(const std::vector<std::string>& components, std::string_view separator);
std::string stringByReplacingOccurrencesOfString(std::string_view text, std::string_view target,
                                                 std::string_view replacement);
// ASCII letters only; other bytes unchanged.
std::string lowercaseString(std::string_view text);
std::string uppercaseString(std::string_view text);

// printf-style formatting into a std::string.
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
