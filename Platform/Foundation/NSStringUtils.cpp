/*
 * Implements platform-style helpers for UTF-8 text: reading and formatting numbers, UTF-16
 * conversion, whole-text regex matching, percent-encoding, URL splitting, and path, base64 and
 * geometry strings. Much of it rests on a few internal scanners: scanInteger and scanDouble read a
 * leading number and stop at the first character that does not fit, and decodeUTF8 steps through
 * text and yields U+FFFD for a malformed byte. Lenient number readers return 0 where there is no
 * number, while those returning an optional give nullopt. The free functions keep no state between
 * calls apart from the regex cache, which has its own mutex, and constant character sets built on
 * first use.
 */
#include "Foundation/NSStringUtils.hpp"

// Must come before pcre2.h, which uses it to map generic names such as pcre2_compile to the 8-bit
// library, the one that takes UTF-8 bytes.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <type_traits>
#include <unordered_map>

namespace {

// Independent of the C locale, and fine with negative char values, which std::isspace must not be
// given.
bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isAlpha(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Returns text.size() when only spaces are left, so callers test the index before they read.
std::size_t skipSpaces(std::string_view text, std::size_t i = 0) {
    while (i < text.size() && isAsciiSpace(text[i])) ++i;
    return i;
}

// The leading integer as -integerValue reads it: saturated at the type's limits.
template <class T>
T scanInteger(std::string_view text) {
    using U = std::make_unsigned_t<T>;
    std::size_t i = skipSpaces(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // The magnitude is gathered unsigned, and its limit is one higher after a minus sign: for a
    // 32-bit int 2147483647, or 2147483648 when negative.
    const U limit = negative ? U(std::numeric_limits<T>::max()) + 1 : U(std::numeric_limits<T>::max());
    U value = 0;
    bool overflow = false;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        const U digit = U(text[i] - '0');
        // Tests before multiplying, so value cannot wrap. For a 32-bit int at 214748364, digit 7
        // gives (2147483647 - 7) / 10 = 214748364 and fits; digit 8 gives 214748363 and overflows.
        if (overflow || value > (limit - digit) / 10) {
            overflow = true;
            continue;
        }
        value = value * 10 + digit;
    }
    if (overflow) return negative ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
    if (!negative) return T(value);
    // The minimum has no positive counterpart in T, so it is returned directly instead of being
    // negated.
    return value == U(std::numeric_limits<T>::max()) + 1 ? std::numeric_limits<T>::min() : -T(value);
}

// Reads the decimal number starting at text[start] (sign, digits, fraction, exponent). Returns the end of
// the number, or start when there is none.
std::size_t scanDouble(std::string_view text, std::size_t start, double& result) {
    // Set even when no number follows, so doubleValue can ignore the return value and still get 0.
    result = 0;
    std::size_t i = start;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t mantissaStart = i;
    std::size_t intDigits = 0, fracDigits = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++intDigits;
    const std::size_t pointAt = i;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) ++i, ++fracDigits;
    }
    // A digit on either side of the point is enough: "5." and ".5" are numbers, "." and "-" are
    // not.
    if (intDigits + fracDigits == 0) return start;
    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // The exponent counts only if a digit follows, so "2em" reads as 2 and the number ends
        // before the e.
        std::size_t j = i + 1;
        bool expNegative = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) expNegative = text[j++] == '-';
        if (j < text.size() && isDigit(text[j])) {
            // Capped at 100000, far beyond a double's range, so that a long run of digits cannot
            // overflow exponent.
            for (; j < text.size() && isDigit(text[j]); ++j)
                exponent = std::min(exponent * 10 + (text[j] - '0'), 100000L);
            if (expNegative) exponent = -exponent;
            i = j;
        }
    }
    // The sign is left out because from_chars refuses a leading plus; it is applied at the end.
    const std::string_view number = text.substr(mantissaStart, i - mantissaStart);
    double value = 0;
    auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // from_chars reports too large and too small alike and leaves value untouched. "1e400" has
    // magnitude 1, and 1 + 400 > 0 gives infinity; "0.001e-400" has magnitude -2, and -402 gives
    // zero.
    if (ec == std::errc::result_out_of_range) {
        // Decide overflow or underflow from the position of the first significant digit.
        long magnitude = 0;
        std::size_t k = mantissaStart;
        while (k < pointAt && text[k] == '0') ++k;
        if (k < pointAt) {
            magnitude = long(pointAt - k);
        } else {
            std::size_t f = pointAt + 1;
            long zeros = 0;
            while (f < text.size() && text[f] == '0') ++f, ++zeros;
            magnitude = -zeros;
        }
        value = magnitude + exponent > 0 ? HUGE_VAL : 0.0;
    } else if (ec != std::errc()) {
        return start;
    }
    result = negative ? -value : value;
    return i;
}

// --- UTF-8 -------------------------------------------------------------------------------------------

constexpr char32_t kReplacement = 0xFFFD;

// Decodes the character at s[i], which must exist, and moves i past it. Malformed input moves i by
// a single byte, so a loop over the text still ends and picks up at the next good character. valid
// is cleared on failure but never set, so callers start it as true.
char32_t decodeUTF8(std::string_view s, std::size_t& i, bool* valid = nullptr) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    std::size_t length;
    char32_t cp, minimum;
    // The high bits of the first byte give the length, and minimum is the smallest code point that
    // needs that length. A stray continuation byte ends up with length 0 and fails.
    if ((c & 0xE0) == 0xC0) {
        length = 2, cp = c & 0x1F, minimum = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        length = 3, cp = c & 0x0F, minimum = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        length = 4, cp = c & 0x07, minimum = 0x10000;
    } else {
        length = 0, cp = 0, minimum = 0;
    }
    // A sequence cut off by the end of the text fails here, before the loop could read past it.
    bool ok = length > 0 && i + length <= s.size();
    for (std::size_t k = 1; ok && k < length; ++k) {
        const unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) ok = false;
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Refuses overlong forms (C0 80 would give 0, below 0x80), values above U+10FFFF and UTF-16
    // surrogates, none of which UTF-8 allows.
    if (ok && (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
        ++i;
        if (valid) *valid = false;
        return kReplacement;
    }
    i += length;
    return cp;
}

// Expects a code point up to 0x10FFFF and does not check it. U+20AC takes the three-byte branch
// and becomes E2 82 AC.
void appendUTF8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Takes decoded code points, not bytes. The zero width space U+200B lies just outside the range
// that ends at 0x200A and does not count.
bool isUnicodeWhitespaceOrNewline(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000;
}

// --- Number formatting -------------------------------------------------------------------------------

// Shortest round-trip digits of |value| and the decimal exponent of the first digit.
void shortestDigits(double value, std::string& digits, int& exponent) {
    // Without a precision, to_chars gives the fewest digits that read back as the same double:
    // 1500 becomes "1.5e+03", hence digits "15" and exponent 3. Zero gives "0" and exponent 0.
    char buffer[64];
    auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    std::string_view text(buffer, ec == std::errc() ? std::size_t(end - buffer) : 0);
    digits.clear();
    exponent = 0;
    const std::size_t e = text.find('e');
    for (std::size_t k = 0; k < e && k < text.size(); ++k)
        if (isDigit(text[k])) digits += text[k];
    if (e != std::string_view::npos) exponent = int(scanInteger<long>(text.substr(e + 1)));
}

void groupDigits(std::string& integer, const std::string& separator) {
    std::string grouped;
    const std::size_t n = integer.size();
    for (std::size_t k = 0; k < n; ++k) {
        // A separator goes before a digit when the digits left, itself included, are a multiple of
        // three: in "1234567" before the 2 and the 5.
        if (k > 0 && (n - k) % 3 == 0) grouped += separator;
        grouped += integer[k];
    }
    integer = std::move(grouped);
}

}  // namespace

// --- Numbers -----------------------------------------------------------------------------------------

long integerValue(std::string_view text) {
    return scanInteger<long>(text);
}
int intValue(std::string_view text) {
    return scanInteger<int>(text);
}
long long longLongValue(std::string_view text) {
    return scanInteger<long long>(text);
}

double doubleValue(std::string_view text) {
    double value = 0;
    scanDouble(text, skipSpaces(text), value);
    return value;
}

std::optional<double> doubleValueIfNumber(std::string_view text) {
    double value = 0;
    const std::size_t start = skipSpaces(text);
    // An end equal to the start means that no number was read, which tells "abc" from "0". Text
    // after the number is ignored, so "12px" gives 12.
    if (scanDouble(text, start, value) == start) return std::nullopt;
    return value;
}

std::optional<long long> longLongValueIfNumber(std::string_view text) {
    // The check accepts a fraction, but the result is the integer part: "12.9" gives 12 and ".5"
    // gives 0, while "x" gives nullopt.
    if (!doubleValueIfNumber(text)) return std::nullopt;
    return scanInteger<long long>(text);
}

float floatValue(std::string_view text) {
    const double value = doubleValue(text);
    // Casting a double beyond float's range is undefined behaviour, so such values become infinity
    // first.
    if (std::fabs(value) > double(std::numeric_limits<float>::max()))
        return value > 0 ? HUGE_VALF : -HUGE_VALF;
    return float(value);
}

bool boolValue(std::string_view text) {
    // After spaces, one sign and leading zeros, the next character decides: "-007" is true through
    // the 7, while "000" and "0.5" are false.
    std::size_t i = skipSpaces(text);
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    while (i < text.size() && text[i] == '0') ++i;
    if (i >= text.size()) return false;
    const char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::string shortestNumberString(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    std::string digits;
    int exponent = 0;
    shortestDigits(value, digits, exponent);
    // signbit also sees the sign of negative zero, which comes out as "-0"; shortestDigits has
    // dropped the sign.
    std::string out = std::signbit(value) ? "-" : "";
    // Exponents from -4 to 16 are written in full: 0.0001 stays as it is, 0.00001 becomes "1e-05"
    // and 1e17 becomes "1e+17".
    if (exponent < -4 || exponent > 16) {
        out += digits[0];
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += formatString("e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    } else if (exponent < 0) {
        // 0.05 has digits "5" and exponent -2, so one zero goes between the point and the digits.
        out += "0." + std::string(std::size_t(-exponent - 1), '0') + digits;
    } else if (digits.size() <= std::size_t(exponent) + 1) {
        // A whole number: 1500 has digits "15" and exponent 3, so 4 - 2 = 2 zeros are added.
        out += digits + std::string(std::size_t(exponent) + 1 - digits.size(), '0');
    } else {
        // The point falls inside the digits: 12.5 has "125" and exponent 1, so it is split after
        // two.
        out += digits.substr(0, std::size_t(exponent) + 1) + "." + digits.substr(std::size_t(exponent) + 1);
    }
    return out;
}

// Overwrites the digit and grouping settings as well, so the style has to be chosen before those
// are adjusted.
void NSNumberFormatter::setNumberStyle(Style style) {
    style_ = style;
    minimumIntegerDigits = 1;
    minimumFractionDigits = 0;
    maximumFractionDigits = style == Style::Decimal ? 3 : 0;
    usesGroupingSeparator = style == Style::Decimal;
}

// Stricter than doubleValue: the whole text must be a number written with the formatter's own
// separators, and a plus sign or an exponent is refused.
std::optional<double> NSNumberFormatter::numberFromString(std::string_view text) const {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '-') negative = true, ++i;
    std::string number;
    // Counts the digits of each group. More than one entry means that a grouping separator was
    // met.
    std::vector<std::size_t> groups{0};
    while (i < text.size()) {
        if (isDigit(text[i])) {
            number += text[i++];
            ++groups.back();
        } else if (usesGroupingSeparator && !groupingSeparator.empty() &&
                   text.substr(i).starts_with(groupingSeparator)) {
            i += groupingSeparator.size();
            groups.push_back(0);
        } else {
            break;
        }
    }
    if (groups.size() > 1) {
        // Strict grouping: a first group of one to three digits, then groups of exactly three.
        if (groups.front() < 1 || groups.front() > 3) return std::nullopt;
        // "1,234" passes; "12,34" and "1,,234" do not.
        for (std::size_t g = 1; g < groups.size(); ++g)
            if (groups[g] != 3) return std::nullopt;
    }
    std::size_t fractionDigits = 0;
    if (!decimalSeparator.empty() && text.substr(i).starts_with(decimalSeparator)) {
        i += decimalSeparator.size();
        // The copy gets a '.' whatever decimalSeparator is, because from_chars knows no other.
        number += '.';
        while (i < text.size() && isDigit(text[i])) number += text[i++], ++fractionDigits;
    }
    // Refuses leftover characters and text without a digit, such as "-" or "."; number is
    // therefore not empty below.
    if (i != text.size() || (groups.size() == 1 && groups[0] == 0 && fractionDigits == 0))
        return std::nullopt;
    if (number.front() == '.') number.insert(number.begin(), '0');
    double value = 0;
    auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec == std::errc::result_out_of_range)
        value = HUGE_VAL;
    else if (ec != std::errc())
        return std::nullopt;
    return negative ? -value : value;
}

namespace {

// Rounds the decimal integer.fraction half to even and lays it out with the formatter's settings.
std::string layoutDecimal(const NSNumberFormatter& f, bool negative, std::string integer,
                          std::string fraction) {
    // A minimum above the maximum wins, and negative settings count as 0.
    const std::size_t maxFraction =
        std::size_t(std::max({0, f.maximumFractionDigits, f.minimumFractionDigits}));
    const std::size_t minFraction = std::size_t(std::max(0, f.minimumFractionDigits));
    if (integer.empty()) integer = "0";
    if (fraction.size() > maxFraction) {
        // Half to even on the decimal digits: at two places 0.125 becomes 0.12 because 2 is even,
        // 0.135 becomes 0.14, and 0.1251 goes up because of the digit after the 5.
        const char first = fraction[maxFraction];
        const bool restNonZero = fraction.find_first_not_of('0', maxFraction + 1) != std::string::npos;
        fraction.resize(maxFraction);
        // With no fraction digits kept, the last integer digit decides: 2.5 gives 2 and 3.5 gives
        // 4.
        const char last = fraction.empty() ? integer.back() : fraction.back();
        const bool up = first > '5' || (first == '5' && (restNonZero || (last - '0') % 2 == 1));
        if (up) {
            // Joined so that a carry can cross the point. 9.96 at one place leaves "99", which
            // turns to "00" and, with k below 0, to "100"; that splits into 10 and 0.
            std::string all = integer + fraction;
            int k = int(all.size()) - 1;
            for (; k >= 0; --k) {
                if (all[std::size_t(k)] == '9') {
                    all[std::size_t(k)] = '0';
                } else {
                    ++all[std::size_t(k)];
                    break;
                }
            }
            if (k < 0) all.insert(all.begin(), '1');
            // A carry can lengthen the integer but not the fraction, so the split is measured from
            // the end.
            integer = all.substr(0, all.size() - fraction.size());
            fraction = all.substr(all.size() - fraction.size());
        }
    }
    while (fraction.size() > minFraction && fraction.back() == '0') fraction.pop_back();
    if (fraction.size() < minFraction) fraction.append(minFraction - fraction.size(), '0');
    const std::size_t firstNonZero = integer.find_first_not_of('0');
    // The zeros are stripped first, then minimumIntegerDigits puts back as many as it asks for;
    // with a minimum of 0, 0.5 comes out without a digit before the point.
    integer = firstNonZero == std::string::npos ? "" : integer.substr(firstNonZero);
    const std::size_t minInteger = std::size_t(std::max(0, f.minimumIntegerDigits));
    if (integer.size() < minInteger) integer.insert(0, minInteger - integer.size(), '0');
    // Grouping follows the padding, so padded zeros are grouped too.
    if (f.usesGroupingSeparator) groupDigits(integer, f.groupingSeparator);
    std::string out = negative ? "-" : "";
    out += integer;
    if (!fraction.empty()) out += f.decimalSeparator + fraction;
    return out;
}

}  // namespace

std::string NSNumberFormatter::stringFromNumber(double value) const {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "∞" : "-∞";
    // Large enough for the 309 integer digits of the biggest double and for the long fractions of
    // the smallest. 1.005 arrives as those very digits and is rounded as an exact half, although
    // its binary value lies slightly below.
    char buffer[400];
    auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed);
    std::string text(buffer, ec == std::errc() ? std::size_t(end - buffer) : 0);
    const std::size_t point = text.find('.');
    std::string integer = text.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    return layoutDecimal(*this, std::signbit(value), integer, fraction);
}

std::string NSNumberFormatter::stringFromNumber(long long value) const {
    // Negated as unsigned, because the lowest long long has no positive counterpart; the wrapped
    // result is the right magnitude.
    const unsigned long long magnitude =
        value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    return layoutDecimal(*this, value < 0, std::to_string(magnitude), "");
}

// --- UTF-8 and UTF-16 --------------------------------------------------------------------------------

bool isValidUTF8(std::string_view text) {
    bool valid = true;
    // The first malformed byte clears valid and so ends the loop. Empty text is valid.
    for (std::size_t i = 0; i < text.size() && valid;) decodeUTF8(text, i, &valid);
    return valid;
}

std::size_t utf16Length(std::string_view text) {
    std::size_t units = 0;
    // Characters from U+10000 up take a surrogate pair. A malformed byte counts as one unit,
    // matching what toUTF16 writes for it.
    for (std::size_t i = 0; i < text.size();) units += decodeUTF8(text, i) >= 0x10000 ? 2 : 1;
    return units;
}

std::u16string toUTF16(std::string_view text) {
    std::u16string out;
    // Enough for any input, since no character takes more UTF-16 units than it has UTF-8 bytes.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = decodeUTF8(text, i);
        if (cp >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600: the upper ten bits, 0x3D, give D83D and the lower
            // ten, 0x200, give DE00.
            out += char16_t(0xD800 + ((cp - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out;
}

std::string fromUTF16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        // A high surrogate directly followed by a low one forms one character, D83D DE00 giving
        // U+1F600, and the extra step of i passes the second half.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            appendUTF8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            // A surrogate without its partner has no UTF-8 form, so it is replaced and does not
            // survive a round trip.
            appendUTF8(out, kReplacement);
        } else {
            appendUTF8(out, u);
        }
    }
    return out;
}

std::string substringWithUTF16Range(std::string_view text, std::size_t location, std::size_t length) {
    // Saturates instead of wrapping, so a huge length means up to the end of the text.
    const std::size_t end = length > SIZE_MAX - location ? SIZE_MAX : location + length;
    std::string out;
    std::size_t unit = 0;
    for (std::size_t i = 0; i < text.size() && unit < end;) {
        const std::size_t start = i;
        const char32_t cp = decodeUTF8(text, i);
        const std::size_t width = cp >= 0x10000 ? 2 : 1;
        // The part of this character's units that lies in the wanted range; it is empty while the
        // character comes before location.
        const std::size_t from = std::max(unit, location), to = std::min(unit + width, end);
        if (from < to) {
            if (to - from == width) {
                // Characters are copied as their original bytes, except that U+FFFD is written
                // afresh because it may stand for a malformed byte.
                if (cp == kReplacement)
                    appendUTF8(out, cp);
                else
                    out.append(text.substr(start, i - start));
            } else {
                // The range cuts a surrogate pair in half. For the text a, U+1F600, b, location 2
                // and length 2 give U+FFFD and b.
                appendUTF8(out, kReplacement);
            }
        }
        unit += width;
    }
    return out;
}

// --- Regular expressions -----------------------------------------------------------------------------

namespace {

// Owns the PCRE2 code and frees it when the last shared_ptr goes. A null code marks a pattern that
// did not compile.
struct CompiledPattern {
    pcre2_code* code = nullptr;
    ~CompiledPattern() {
        if (code) pcre2_code_free(code);
    }
};

// Returns the cached or newly compiled pattern. The pointer itself is not null, so callers test
// its code to learn whether compilation worked.
std::shared_ptr<const CompiledPattern> compiledPattern(std::string_view pattern) {
    // Never destroyed: worker threads may still use it while the process exits.
    static auto& mutex = *new std::mutex();
    static auto& cache = *new std::unordered_map<std::string, std::shared_ptr<const CompiledPattern>>();
    constexpr std::size_t kCacheLimit = 256;

    // Held during compilation too, so two threads asking for the same pattern do not both compile
    // it.
    std::lock_guard lock(mutex);
    const std::string key(pattern);
    if (auto found = cache.find(key); found != cache.end()) return found->second;

    auto compiled = std::make_shared<CompiledPattern>();
    // \uhhhh and \x{h...} as in the platform's (ICU) pattern language.
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    if (context) {
        pcre2_set_compile_extra_options(context, PCRE2_EXTRA_ALT_BSUX);
        int error = 0;
        PCRE2_SIZE offset = 0;
        // UTF makes PCRE2 work on characters instead of bytes, and UCP lets classes such as \w and
        // \d use Unicode properties. A failed pattern leaves code null and is cached like the
        // others, which saves compiling it again on the next call.
        compiled->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(key.data()), key.size(),
                                       PCRE2_UTF | PCRE2_UCP | PCRE2_ALT_BSUX, &error, &offset, context);
        pcre2_compile_context_free(context);
    }
    // Emptying the cache bounds its memory. A match in progress holds its own shared_ptr, so its
    // code outlives the clearing.
    if (cache.size() >= kCacheLimit) cache.clear();
    cache.emplace(key, compiled);
    return compiled;
}

}  // namespace

bool regexFullMatch(std::string_view text, std::string_view pattern) {
    const auto compiled = compiledPattern(pattern);
    if (!compiled->code) return false;
    // Made for each call because matching writes to it, while the compiled code is only read and
    // can be shared between threads.
    pcre2_match_data* match = pcre2_match_data_create_from_pattern(compiled->code, nullptr);
    if (!match) return false;
    static const char empty[] = "";
    // An empty string_view may have a null data pointer, so a real address is passed in its place.
    const char* subject = text.empty() ? empty : text.data();
    // Anchored at both ends, the engine keeps trying alternatives until one covers the whole text:
    // "a|ab" matches "ab".
    const int rc = pcre2_match(compiled->code, reinterpret_cast<PCRE2_SPTR>(subject), text.size(), 0,
                               PCRE2_ANCHORED | PCRE2_ENDANCHORED, match, nullptr);
    pcre2_match_data_free(match);
    // Negative results are no match and also errors, such as malformed UTF-8 in text or an
    // exceeded match limit; all of them give false.
    return rc >= 0;
}

// --- Percent-encoding --------------------------------------------------------------------------------

namespace {

// Letters and digits plus the given punctuation. The URL sets below leave out '%', so text that is
// already encoded is encoded again: "%20" becomes "%2520".
NSCharacterSet makeSet(std::string_view punctuation) {
    static constexpr std::string_view kAlphanumerics =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string all(kAlphanumerics);
    all += punctuation;
    return NSCharacterSet::characterSetWithCharactersInString(all);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Works on bytes and leaves the UTF-8 check to stringByRemovingPercentEncoding. One '%' without
// two hex digits behind it makes the whole text fail.
std::optional<std::string> percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: for "%4", 0 + 2 >= 2 ends the decoding.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += char(high * 16 + low);
        i += 2;
    }
    return out;
}

}  // namespace

// '&', '=' and '+' are allowed because they belong to a whole query. A single value that may
// contain them needs a narrower set, or it would break the query apart.
const NSCharacterSet& NSCharacterSet::URLQueryAllowedCharacterSet() {
    static const NSCharacterSet set = makeSet("-._~!$&'()*+,;=:@/?");
    return set;
}
const NSCharacterSet& NSCharacterSet::URLFragmentAllowedCharacterSet() {
    static const NSCharacterSet set = makeSet("-._~!$&'()*+,;=:@/?");
    return set;
}
// ';' and '?' are left out, so a file name with a '?' is written as %3F by fileURLWithPath and
// cannot start a query.
const NSCharacterSet& NSCharacterSet::URLPathAllowedCharacterSet() {
    static const NSCharacterSet set = makeSet("-._~!$&'()*+,=:@/");
    return set;
}
// Square brackets and ':' are allowed for IPv6 hosts such as [::1].
const NSCharacterSet& NSCharacterSet::URLHostAllowedCharacterSet() {
    static const NSCharacterSet set = makeSet("-._~!$&'()*+,;=:[]");
    return set;
}
// ':' would end the user name and '@' the whole user info, so neither is in the set.
const NSCharacterSet& NSCharacterSet::URLUserAllowedCharacterSet() {
    static const NSCharacterSet set = makeSet("-._~!$&'()*+,;=");
    return set;
}
const NSCharacterSet& NSCharacterSet::URLPasswordAllowedCharacterSet() {
    static const NSCharacterSet set = makeSet("-._~!$&'()*+,;=");
    return set;
}
const NSCharacterSet& NSCharacterSet::alphanumericCharacterSet() {
    static const NSCharacterSet set = makeSet("");
    return set;
}

NSCharacterSet NSCharacterSet::characterSetWithCharactersInString(std::string_view characters) {
    NSCharacterSet set;
    // Bytes from 128 up are parts of multi-byte UTF-8 characters and are skipped, so the set can
    // hold ASCII alone.
    for (char c : characters)
        if (static_cast<unsigned char>(c) < 128) set.ascii_.set(static_cast<unsigned char>(c));
    return set;
}

std::string stringByAddingPercentEncodingWithAllowedCharacters(std::string_view text,
                                                               const NSCharacterSet& allowed) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Where char is signed, a byte such as 0xE9 would be negative and its shifted value would
        // index before the start of kHex.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (allowed.characterIsMember(byte)) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    return out;
}

std::optional<std::string> stringByRemovingPercentEncoding(std::string_view text) {
    auto decoded = percentDecode(text);
    // Well-formed escapes can still give bytes that are not UTF-8: "%FF" decodes to one such byte
    // and yields nullopt.
    if (!decoded || !isValidUTF8(*decoded)) return std::nullopt;
    return decoded;
}

// --- URLs --------------------------------------------------------------------------------------------

namespace {

// Refuses spaces, control characters and non-ASCII bytes as well as the listed punctuation; these
// must arrive percent-encoded.
bool isURLCharacter(char c) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F) return false;
    return std::string_view("<>\"{}|\\^`").find(c) == std::string_view::npos;
}

bool isSchemeText(std::string_view text) {
    if (text.empty() || !isAlpha(text[0])) return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.'; });
}

// Keeps one slash for the root: "//" gives "/", "/a//" gives "/a".
std::string trimTrailingSlashes(std::string_view path) {
    std::string out(path);
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

}  // namespace

// Checks the characters first, then cuts off scheme, fragment, query and authority in that order;
// what remains is the path. Text without a scheme is accepted as a relative URL.
std::optional<NSURL> NSURL::URLWithString(std::string_view text) {
    if (text.empty()) return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!isURLCharacter(text[i])) return std::nullopt;
        if (text[i] == '%' &&
            (i + 2 >= text.size() || hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0))
            return std::nullopt;
    }
    if (std::count(text.begin(), text.end(), '#') > 1) return std::nullopt;

    NSURL url;
    url.absolute_ = std::string(text);
    std::string_view rest = text;
    // The first delimiter decides: in "a/b:c" the slash comes before the colon, so there is no
    // scheme and the whole text is a path.
    const std::size_t colon = rest.find_first_of(":/?#");
    if (colon != std::string_view::npos && rest[colon] == ':' && isSchemeText(rest.substr(0, colon))) {
        url.scheme_ = std::string(rest.substr(0, colon));
        rest.remove_prefix(colon + 1);
    }
    // Cut before the query, because a fragment may contain a '?' that must not start one.
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        url.fragment_ = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
        url.query_ = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        // Without a slash the authority runs to the end and the path stays empty.
        std::string_view authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
        // The last '@' ends the user info. What follows its first ':' is not stored in a field of
        // its own but remains in absolute_.
        if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
            const std::string_view userInfo = authority.substr(0, at);
            url.user_ = std::string(userInfo.substr(0, userInfo.find(':')));
            authority.remove_prefix(at + 1);
        }
        std::string_view portText;
        if (authority.starts_with("[")) {
            const std::size_t close = authority.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            url.host_ = std::string(authority.substr(1, close - 1));
            // Colons inside the brackets belong to the address, so a port is looked for after the
            // closing one: "[::1]:8080" gives host ::1 and port 8080.
            if (close + 1 < authority.size() && authority[close + 1] == ':')
                portText = authority.substr(close + 2);
            else if (close + 1 != authority.size())
                return std::nullopt;
        } else {
            const std::size_t portColon = authority.rfind(':');
            url.host_ = std::string(authority.substr(0, portColon));
            if (portColon != std::string_view::npos) portText = authority.substr(portColon + 1);
            if (url.host_.find_first_of("[]") != std::string::npos) return std::nullopt;
        }
        // A port text that is empty, longer than five characters or not all digits leaves port_
        // unset and does not refuse the URL.
        if (!portText.empty() && portText.size() <= 5 &&
            std::all_of(portText.begin(), portText.end(), isDigit))
            url.port_ = int(scanInteger<long>(portText));
    }
    // Square brackets belong to an IPv6 host only.
    if (rest.find_first_of("[]") != std::string_view::npos ||
        url.query_.find_first_of("[]") != std::string::npos ||
        url.fragment_.find_first_of("[]") != std::string::npos)
        return std::nullopt;
    url.encodedPath_ = std::string(rest);
    return url;
}

NSURL NSURL::fileURLWithPath(std::string_view path) {
    namespace fs = std::filesystem;
    std::string absolute(path);
    std::error_code ec;
    if (absolute.empty() || absolute[0] != '/') {
        // An empty or relative path is resolved against the current folder, or against the root
        // when that cannot be determined.
        const fs::path current = fs::current_path(ec);
        absolute = stringByAppendingPathComponent(ec ? "/" : current.string(), absolute);
    }
    // An existing folder gets a trailing slash, so the result depends on the disk at the time of
    // the call. path() takes the slash off again.
    if (absolute.back() != '/' && fs::is_directory(absolute, ec)) absolute += '/';
    NSURL url;
    url.scheme_ = "file";
    url.encodedPath_ = stringByAddingPercentEncodingWithAllowedCharacters(
        absolute, NSCharacterSet::URLPathAllowedCharacterSet());
    url.absolute_ = "file://" + url.encodedPath_;
    return url;
}

std::string NSURL::path() const {
    auto decoded = stringByRemovingPercentEncoding(encodedPath_);
    // An encoded path that does not decode to valid UTF-8, such as "/%FF", gives an empty string.
    return decoded ? trimTrailingSlashes(*decoded) : std::string();
}

bool NSURL::isFileURL() const {
    // URLWithString keeps the scheme as written, so "FILE" has to be lowered before the
    // comparison.
    return lowercaseString(scheme_) == "file";
}
std::string NSURL::lastPathComponent() const {
    // The leading :: picks the free function; the plain name would find this member, which takes
    // no argument.
    return ::lastPathComponent(path());
}
std::string NSURL::pathExtension() const {
    return ::pathExtension(path());
}

bool isValidURLString(std::string_view text) {
    return NSURL::URLWithString(text).has_value();
}

// --- Paths -------------------------------------------------------------------------------------------

std::string lastPathComponent(std::string_view path) {
    const std::string trimmed = trimTrailingSlashes(path);
    // The root is its own last component; cutting after its slash would leave an empty name.
    if (trimmed == "/") return trimmed;
    const std::size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string pathExtension(std::string_view path) {
    const std::string name = lastPathComponent(path);
    const std::size_t dot = name.rfind('.');
    // A dot at the start belongs to the name: ".profile" has no extension, "a.tar.gz" has "gz".
    if (dot == std::string::npos || dot == 0 || name == "/") return "";
    return name.substr(dot + 1);
}

std::string stringByDeletingPathExtension(std::string_view path) {
    std::string trimmed = trimTrailingSlashes(path);
    const std::size_t slash = trimmed.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = trimmed.rfind('.');
    // A dot in a folder name or at the start of the file name does not count: in "/a.b/c" the dot
    // is at 2 and the name starts at 5, so the path stays whole.
    if (dot == std::string::npos || dot <= nameStart) return trimmed;
    return trimmed.substr(0, dot);
}

std::string stringByAppendingPathComponent(std::string_view path, std::string_view component) {
    while (!component.empty() && component.front() == '/') component.remove_prefix(1);
    std::string out = trimTrailingSlashes(path);
    // One slash joins the two parts. An empty path gets none, since that would turn a relative
    // component into an absolute path.
    if (!out.empty() && out.back() != '/' && !component.empty()) out += '/';
    out += component;
    return trimTrailingSlashes(out);
}

bool isPlainFileName(std::string_view name, std::initializer_list<std::string_view> ownNames) {
    // The leading-dot test also covers "." and "..". The length is counted in bytes, so fewer than
    // 200 non-ASCII characters may already be too long.
    if (name.empty() || name.size() > 200 || name.front() == '.') return false;
    // unsigned, because as negative values the bytes of non-ASCII characters would pass for
    // control characters.
    for (const unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
    for (const std::string_view own : ownNames)
        if (name == own) return false;
    return true;
}

// --- Base64 ------------------------------------------------------------------------------------------

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        // Missing bytes of the last group count as zero: the single byte 4D ("M") gives 4D0000.
        for (std::size_t k = 0; k < 3; ++k)
            group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        // n bytes fill n + 1 symbols and '=' fills the rest: "M" gives "TQ==", three bytes give
        // four symbols.
        for (std::size_t k = 0; k < 4; ++k)
            out += k <= n ? kBase64Alphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return out;
}

std::string base64Encode64ColumnsCRLF(std::string_view bytes) {
    const std::string flat = base64Encode(bytes);
    std::string out;
    out.reserve(flat.size() + flat.size() / 64 * 2);
    for (std::size_t i = 0; i < flat.size(); i += 64) {
        // Breaks go between lines, so the result does not end with one.
        if (i > 0) out += "\r\n";
        out.append(flat, i, 64);
    }
    return out;
}

std::optional<std::string> base64Decode(std::string_view text, bool ignoreUnknown) {
    std::string symbols;
    symbols.reserve(text.size());
    for (char c : text) {
        if (base64Value(c) >= 0 || c == '=')
            symbols += c;
        else if (!ignoreUnknown)
            return std::nullopt;
    }
    // Counted after unknown characters were dropped, so line breaks do not disturb it when
    // ignoreUnknown is set. Unpadded input whose length is no multiple of four is refused.
    if (symbols.size() % 4 != 0) return std::nullopt;
    const std::size_t firstPad = symbols.find('=');
    std::size_t padding = 0;
    if (firstPad != std::string::npos) {
        padding = symbols.size() - firstPad;
        // One or two '=' are accepted, and nothing else may follow the first.
        if (padding > 2 || symbols.find_first_not_of('=', firstPad) != std::string::npos) return std::nullopt;
    }
    std::string out;
    out.reserve(symbols.size() / 4 * 3);
    for (std::size_t i = 0; i < symbols.size(); i += 4) {
        std::uint32_t group = 0;
        // '=' has the value -1 and is taken as zero bits; the bytes it affects are not written
        // below.
        for (std::size_t k = 0; k < 4; ++k)
            group = (group << 6) | std::uint32_t(std::max(0, base64Value(symbols[i + k])));
        // Padding shortens the last group: "TQ==" has a padding of 2, so 3 - 2 = 1 byte is
        // written.
        const std::size_t n = i + 4 == symbols.size() ? 3 - padding : 3;
        for (std::size_t k = 0; k < n; ++k) out += char((group >> (16 - 8 * k)) & 0xFF);
    }
    return out;
}

// --- Geometry texts ----------------------------------------------------------------------------------

namespace {

// Collects numbers wherever they stand and steps over other characters, so braces and commas are
// not checked: "{1, -2.5}" gives 1 and -2.5.
std::vector<double> numbersIn(std::string_view text) {
    std::vector<double> numbers;
    for (std::size_t i = 0; i < text.size();) {
        double value = 0;
        const std::size_t end = scanDouble(text, i, value);
        if (end > i) {
            numbers.push_back(value);
            i = end;
        } else {
            ++i;
        }
    }
    return numbers;
}

}  // namespace

std::string NSStringFromCGPoint(CGPoint point) {
    // The shortest round-trip digits let CGPointFromString read back the same finite coordinates.
    return "{" + shortestNumberString(point.x) + ", " + shortestNumberString(point.y) + "}";
}

std::string NSStringFromCGSize(CGSize size) {
    return "{" + shortestNumberString(size.width) + ", " + shortestNumberString(size.height) + "}";
}

std::string NSStringFromCGRect(CGRect rect) {
    return "{" + NSStringFromCGPoint(rect.origin) + ", " + NSStringFromCGSize(rect.size) + "}";
}

std::string NSStringFromUIEdgeInsets(UIEdgeInsets insets) {
    return "{" + shortestNumberString(insets.top) + ", " + shortestNumberString(insets.left) + ", " +
           shortestNumberString(insets.bottom) + ", " + shortestNumberString(insets.right) + "}";
}

CGPoint CGPointFromString(std::string_view text) {
    const auto n = numbersIn(text);
    // With fewer than two numbers the zero point is returned; further numbers are ignored.
    return n.size() >= 2 ? CGPoint{n[0], n[1]} : CGPointZero;
}

CGSize CGSizeFromString(std::string_view text) {
    const auto n = numbersIn(text);
    return n.size() >= 2 ? CGSize{n[0], n[1]} : CGSizeZero;
}

CGRect CGRectFromString(std::string_view text) {
    const auto n = numbersIn(text);
    // The order is x, y, width, height, the one NSStringFromCGRect writes, as in "{{0, 0}, {10,
    // 20}}".
    return n.size() >= 4 ? CGRect{{n[0], n[1]}, {n[2], n[3]}} : CGRectZero;
}

// --- Small string methods ----------------------------------------------------------------------------

std::string stringByTrimmingWhitespaceAndNewlines(std::string_view text) {
    // first stays at text.size() until a character that is not whitespace is found. Decoding whole
    // characters matters because spaces such as U+3000 take several bytes; a malformed byte
    // decodes to U+FFFD and is kept.
    std::size_t first = text.size(), last = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        if (!isUnicodeWhitespaceOrNewline(decodeUTF8(text, i))) {
            if (first == text.size()) first = start;
            last = i;
        }
    }
    return first == text.size() ? std::string() : std::string(text.substr(first, last - first));
}

bool hasPrefix(std::string_view text, std::string_view prefix) {
    // An empty prefix gives false here, whereas starts_with would give true; hasSuffix follows the
    // same rule.
    return !prefix.empty() && text.starts_with(prefix);
}

bool hasSuffix(std::string_view text, std::string_view suffix) {
    return !suffix.empty() && text.ends_with(suffix);
}

std::vector<std::string> componentsSeparatedByString(std::string_view text, std::string_view separator) {
    // An empty separator would be found at the same place again and again, and the loop would not
    // end.
    if (separator.empty()) return {std::string(text)};
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t found; (found = text.find(separator, start)) != std::string_view::npos;) {
        parts.emplace_back(text.substr(start, found - start));
        start = found + separator.size();
    }
    // The rest is added even when it is empty: "a,,b," gives "a", "", "b", "", and empty text
    // gives one empty part.
    parts.emplace_back(text.substr(start));
    return parts;
}

std::string componentsJoinedByString(const std::vector<std::string>& components, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i > 0) out += separator;
        out += components[i];
    }
    return out;
}

std::string stringByReplacingOccurrencesOfString(std::string_view text, std::string_view target,
                                                 std::string_view replacement) {
    if (target.empty()) return std::string(text);
    std::string out;
    std::size_t start = 0;
    for (std::size_t found; (found = text.find(target, start)) != std::string_view::npos;) {
        out.append(text.substr(start, found - start));
        out.append(replacement);
        // The search goes on behind the match in the source, so inserted text is not searched:
        // replacing "aa" by "b" in "aaa" gives "ba".
        start = found + target.size();
    }
    out.append(text.substr(start));
    return out;
}

std::string lowercaseString(std::string_view text) {
    std::string out(text);
    // Changes ASCII letters alone, so the result does not depend on the locale and the bytes of
    // other UTF-8 characters stay intact.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

std::string uppercaseString(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

std::string formatString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // Measuring uses up an argument list, so the first pass gets a copy and args stays unread for
    // the second.
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    // A negative count is a formatting error; it gives an empty string, as does an empty result.
    if (needed > 0) {
        // vsnprintf also writes a closing NUL, so one extra character is reserved and cut off
        // afterwards.
        out.resize(std::size_t(needed) + 1);
        std::vsnprintf(out.data(), out.size(), format, args);
        out.resize(std::size_t(needed));
    }
    va_end(args);
    return out;
}
