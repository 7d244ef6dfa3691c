/*
 * Pins down the string, number, URL, path, Base64 and geometry helpers, largely through tables
 * that pair an input with its exact result. The rows concentrate on limits: numbers that overflow,
 * text that is not valid UTF-8, ranges that cut a character in half, malformed escapes and missing
 * padding. Where two functions are inverses, a test feeds the output of one to the other. Bad
 * input is expected to yield a fallback value, an empty optional or false, depending on the
 * function.
 */
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/NSStringUtils.hpp"
#include "Support/TestSupport.hpp"

namespace {

using Strings = std::vector<std::string>;

// --- Numbers -----------------------------------------------------------------------------------------

struct IntegerCase {
    const char* text;
    // Expected from both integerValue and longLongValue.
    long integer;
    // Expected from intValue, which is clamped to its own, narrower range.
    int int32;
};

TEST(NSStringNumbers, IntegersReadTheLeadingDecimalNumberAndSaturate) {
    // Leading whitespace and one sign are skipped, then digits are read up to the first other
    // character: "1,000" and "1e3" both give 1, and "0x10" gives 0. A sign must touch its digits,
    // so "- 5" is 0. Values out of range stop at the nearest limit: 3000000000 fits a 64-bit long
    // but becomes INT_MAX as an int.
    const IntegerCase cases[] = {
        {"42", 42, 42},
        {" 42abc", 42, 42},
        {"\t\n-17", -17, -17},
        {"+8", 8, 8},
        {"1,000", 1, 1},
        {"1e3", 1, 1},
        {"0x10", 0, 0},
        {"12.9", 12, 12},
        {"", 0, 0},
        {"abc", 0, 0},
        {"- 5", 0, 0},
        {"3000000000", 3000000000L, INT_MAX},
        {"-3000000000", -3000000000L, INT_MIN},
        {"9223372036854775807", LONG_MAX, INT_MAX},
        {"-9223372036854775808", LONG_MIN, INT_MIN},
        {"99999999999999999999", LONG_MAX, INT_MAX},
        {"-99999999999999999999", LONG_MIN, INT_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(integerValue(c.text), c.integer);
        EXPECT_EQ(intValue(c.text), c.int32);
        // The table takes long to be 64 bits wide, so the two functions share one expected value.
        EXPECT_EQ(longLongValue(c.text), static_cast<long long>(c.integer));
    }
}

TEST(NSStringNumbers, DoublesReadDecimalsWithExponentAndOverflowToHugeVal) {
    // Hexadecimal is not understood, unlike in strtod, which would read "0x10" as 16. An exponent
    // without digits is dropped, so "1e" is 1, while " -2.5e-1x" uses its exponent and stops at
    // the x. Too large a value becomes infinite with its sign kept, and too small a one becomes 0.
    const std::pair<const char*, double> cases[] = {
        {"1e3", 1000},
        {"0x10", 0},
        {".5", 0.5},
        {"abc", 0},
        {" -2.5e-1x", -0.25},
        {"1,5", 1},
        {"5.", 5},
        {"1e", 1},
        {"", 0},
        {"00012.50", 12.5},
        {"1e400", HUGE_VAL},
        {"-1e400", -HUGE_VAL},
        {"1e-400", 0},
        {"\n 3.25 ", 3.25},
        {"+.", 0},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(doubleValue(text), expected);
    }
    // Compared with the float literal, since 0.1f and the double 0.1 are different numbers.
    EXPECT_EQ(floatValue("0.1"), 0.1f);
    // 1e39 fits a double but exceeds the largest float, about 3.4e38, so the overflow has to be
    // noticed at float width.
    EXPECT_EQ(floatValue("1e39"), HUGE_VALF);
}

// The same reads, asked whether the text starts with a number at all.
TEST(NSStringNumbers, OnlyATextThatStartsWithANumberHasOne) {
    // Separates a text that reads as 0 from one without a number, which the plain functions both
    // answer with 0. The two readings may differ in value but agree on whether there is one: ".5"
    // counts as a number and gives integer 0, and "1e400" gives 1 and infinity.
    const struct {
        const char* text;
        std::optional<long long> integer;
        std::optional<double> number;
    } cases[] = {
        {"42abc", 42, 42},
        {" -7", -7, -7},
        {"0", 0, 0},
        {".5", 0, 0.5},
        {"0x10", 0, 0},
        {"99999999999999999999", LLONG_MAX, 1e20},
        {"1e400", 1, HUGE_VAL},
        {"", std::nullopt, std::nullopt},
        {"  ", std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt},
        {"- 5", std::nullopt, std::nullopt},
        {"+.", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(longLongValueIfNumber(c.text), c.integer);
        EXPECT_EQ(doubleValueIfNumber(c.text), c.number);
    }
}

TEST(NSStringNumbers, BoolValueLooksAtTheFirstSignificantCharacter) {
    // Whitespace, a sign and zeros are passed over, and the next character decides: Y, T in either
    // case or a digit from 1 to 9 means true. So " -007" is settled by its 7 and "+0y" by its y,
    // while "-0" runs out of characters and is false.
    const std::pair<const char*, bool> cases[] = {
        {"YES", true},   {"yes", true},  {"true", true}, {"T", true},      {"1", true},  {"9", true},
        {" -007", true}, {"+0y", true},  {"NO", false},  {"false", false}, {"0", false}, {"000", false},
        {"", false},     {"   ", false}, {"abc", false}, {"-0", false},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(boolValue(text), expected);
    }
}

TEST(NSStringNumbers, ShortestNumberStringUsesFixedNotationForNormalMagnitudes) {
    // The text is the shortest that reads back as the same double, so 0.1 stays "0.1" while 0.1 +
    // 0.2 needs 17 digits. Very large and very small values switch to an exponent: 0.0001 is still
    // written out, 0.00001 is not.
    const std::pair<double, const char*> cases[] = {
        {0.1, "0.1"},
        {375, "375"},
        {1.5, "1.5"},
        {-0.25, "-0.25"},
        {1e21, "1e+21"},
        {1e16, "10000000000000000"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {0.1 + 0.2, "0.30000000000000004"},
        {123456.789, "123456.789"},
        {0, "0"},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(shortestNumberString(value), expected);
}

TEST(NSNumberFormatterTest, DecimalStyleReadsWholeTextsWithStrictGrouping) {
    NSNumberFormatter formatter;
    formatter.setNumberStyle(NSNumberFormatter::Style::Decimal);
    // The whole text must be the number: no spaces, exponent or hexadecimal. Commas are optional,
    // but once used they must set off groups of exactly three digits, so "1,00", "1000,000" and a
    // trailing comma are all refused.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"1,000", 1000},
        {"1000", 1000},
        {"1,234,567.5", 1234567.5},
        {"-12.25", -12.25},
        {".5", 0.5},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"1e3", std::nullopt},
        {" 42", std::nullopt},
        {"42 ", std::nullopt},
        {"1,00", std::nullopt},
        {"1,,000", std::nullopt},
        {"1000,000", std::nullopt},
        {"0x10", std::nullopt},
        {"-", std::nullopt},
        {"1,000,", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(formatter.numberFromString(text), expected);
    }
    // Without the decimal style a comma is not accepted, though a decimal point still is.
    NSNumberFormatter plain;
    EXPECT_EQ(plain.numberFromString("1,000"), std::nullopt);
    EXPECT_EQ(plain.numberFromString("12.5"), 12.5);
}

TEST(NSNumberFormatterTest, StringFromNumberRoundsHalfEvenAndGroups) {
    struct Case {
        int minFraction, maxFraction;
        bool grouping;
        double value;
        const char* expected;
    };
    // Ties go to the even digit: 2.5 gives 2, 3.5 gives 4 and 0.125 gives 0.12. Rounding works on
    // the decimal digits of the number: the double nearest 9.995 is slightly below it, yet the
    // result is 10, not 9.99. Trailing zeros are cut back to the minimum, so 999999.9999 with one
    // to three places ends in ".0". A negative value that rounds to zero keeps its sign.
    const Case cases[] = {
        {0, 3, true, 1234567.891, "1,234,567.891"},
        {0, 3, true, 1234.5678, "1,234.568"},
        {0, 3, true, 0.5, "0.5"},
        {0, 0, true, 2.5, "2"},
        {0, 0, true, 3.5, "4"},
        {0, 2, true, 0.125, "0.12"},
        {0, 2, true, 0.135, "0.14"},
        {0, 2, true, 9.995, "10"},
        {2, 2, true, 5, "5.00"},
        {1, 3, true, 999999.9999, "1,000,000.0"},
        {0, 2, true, -0.001, "-0"},
        {0, 3, false, 1234567, "1234567"},
        {0, 3, true, -1234.5, "-1,234.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        NSNumberFormatter formatter;
        formatter.setNumberStyle(NSNumberFormatter::Style::Decimal);
        formatter.minimumFractionDigits = c.minFraction;
        formatter.maximumFractionDigits = c.maxFraction;
        formatter.usesGroupingSeparator = c.grouping;
        EXPECT_EQ(formatter.stringFromNumber(c.value), c.expected);
    }
    NSNumberFormatter decimal;
    decimal.setNumberStyle(NSNumberFormatter::Style::Decimal);
    // The smallest long long is -2^63, a power of two that a double holds exactly, so every digit
    // can be checked. It has no positive counterpart in its own type, so negating it there would
    // overflow.
    EXPECT_EQ(decimal.stringFromNumber(LLONG_MIN), "-9,223,372,036,854,775,808");
    // A formatter with no style set uses no grouping and no fraction digits; 1234.5 is a tie and
    // goes to the even 1234.
    EXPECT_EQ(NSNumberFormatter().stringFromNumber(1234.5), "1234");
}

// --- UTF-16 ------------------------------------------------------------------------------------------

TEST(NSStringUTF16, LengthCountsUTF16UnitsAndSurvivesInvalidBytes) {
    // A character beyond U+FFFF takes two units, and a combining accent counts separately from its
    // letter. Each invalid byte counts as one unit, so the two bytes of a cut-off sequence give 2
    // and the three bytes of an encoded surrogate give 3.
    const std::pair<const char*, std::size_t> cases[] = {
        {"", 0},     {"abc", 3},      {"中文", 2},         {"😀", 2}, {"a😀b", 4}, {"e\u0301", 2},
        {"\xff", 1}, {"\xe4\xb8", 2}, {"\xed\xa0\x80", 3},  // an encoded surrogate is not UTF-8
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(utf16Length(text), expected);
    }
    EXPECT_TRUE(isValidUTF8("a😀中"));
    EXPECT_FALSE(isValidUTF8("a\xc0\xaf"));  // overlong "/"
}

TEST(NSStringUTF16, SubstringTakesAUTF16RangeAndMarksSplitPairs) {
    struct Case {
        const char* text;
        std::size_t location, length;
        const char* expected;
    };
    // The units of "a😀b" are a, high half, low half, b. The range (1, 2) takes the whole emoji,
    // while (1, 1) and (2, 2) cut it and get U+FFFD for the lone half. A range past the end is
    // shortened, and a start past the end gives an empty text; with SIZE_MAX as length, adding it
    // to the location would wrap around. The literal in the last row is split because "\xffb"
    // would be read as one hexadecimal escape.
    const Case cases[] = {
        {"a😀b", 0, 1, "a"},
        {"a😀b", 1, 2, "😀"},
        {"a😀b", 1, 1, "\uFFFD"},
        {"a😀b", 2, 2, "\uFFFDb"},
        {"中文abc", 1, 3, "文ab"},
        {"abc", 2, 10, "c"},
        {"abc", 5, 1, ""},
        {"abc", 1, SIZE_MAX, "bc"},
        {"a\xff"
         "b",
         0, 3, "a\uFFFDb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(substringWithUTF16Range(c.text, c.location, c.length), c.expected);
    }
    EXPECT_EQ(toUTF16("a😀中"), u"a😀中");
    EXPECT_EQ(fromUTF16(u"a😀中"), "a😀中");
    // A high half followed by an ordinary letter is replaced by U+FFFD, and the letter itself is
    // kept.
    EXPECT_EQ(fromUTF16(std::u16string{u'x', char16_t(0xD83D), u'y'}), "x\uFFFDy");
}

// --- Regular expressions -----------------------------------------------------------------------------

TEST(NSStringRegex, FullMatchOverCodePointsWithUnicodeClasses) {
    // The legal-name rule: ASCII letters and digits and the CJK ideographs U+4E00 to U+9FA5.
    const std::string legal = "^[A-Za-z0-9\\u4e00-\u9fa5]+$";
    struct Case {
        const char* text;
        std::string pattern;
        bool expected;
    };
    // The pattern has to cover the whole text, so "ab" does not match "abc" even without anchors.
    // Matching works on code points: a single dot takes 中, which is three bytes long, and \d and
    // \w accept digits and letters beyond ASCII. The legal-name pattern gives one end of its range
    // as an escape and the other as the character itself, so both spellings must work.
    const Case cases[] = {
        {"abc123", legal, true},
        {"壁纸", legal, true},
        {"壁纸 x", legal, false},
        {"", legal, false},
        {"😀", legal, false},
        {"ab!", legal, false},
        {"abc", "ab", false},
        {"xabc", "abc", false},
        {"abc", "a.c", true},
        {"٣", "\\d", true},
        {"é", "\\w", true},
        {"中", ".", true},
        {"ABC", "(?i)abc", true},
        // Broken patterns and texts answer false instead of failing.
        {"abc", "(", false},
        {"abc", "[", false},
        {"\xff", ".*", false},
        {"abc", "\xff", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " ~ " + c.pattern);
        EXPECT_EQ(regexFullMatch(c.text, c.pattern), c.expected);
        EXPECT_EQ(regexFullMatch(c.text, c.pattern), c.expected);  // again, from the cache
    }
}

TEST(NSStringRegex, CacheIsSafeFromManyThreads) {
    std::vector<std::thread> threads;
    // One counter per thread: each thread writes only its own element, so counting needs no lock.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        // The index is captured by value because the loop changes it while the threads are
        // running.
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 300; ++i) {
                // Gives 40 different patterns, each used at least seven times per thread, so cache
                // entries are both created and reused under contention. The numbers have at most
                // two digits and the upper bound is at least 2, so the first match must succeed: i
                // = 12 tests "12" against [0-9]{1,14}.
                const std::string digits = std::to_string(i % 40);
                if (!regexFullMatch(digits, "[0-9]{1," + std::to_string(i % 40 + 2) + "}")) ++failures[t];
                if (regexFullMatch("x" + digits, "\\d+")) ++failures[t];
            }
        });
    }
    // All threads must have finished before the counters are read.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

// --- Percent-encoding and URLs -------------------------------------------------------------------------

TEST(NSStringPercentEncoding, QueryAllowedSetEscapesEverythingElseAsUpperCaseHex) {
    // Escaping works byte by byte, so 中 becomes three escapes. A percent sign is escaped like any
    // other character outside the set, which means that encoding a text twice changes it twice.
    // Plus, slash and equals are in the query set, so the Base64 sample passes unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"a b", "a%20b"},
        {"100%", "100%25"},
        {"#x[1]", "%23x%5B1%5D"},
        {"中", "%E4%B8%AD"},
        {"-._~!$&'()*+,;=:@/?", "-._~!$&'()*+,;=:@/?"},
        {"a\"<>\\^`{|}", "a%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {"Zm9v+/==", "Zm9v+/=="},
    };
    const auto& query = NSCharacterSet::URLQueryAllowedCharacterSet();
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(stringByAddingPercentEncodingWithAllowedCharacters(text, query), expected);
    // The path set is narrower: a question mark would end the path, and the semicolon is escaped
    // as well. The host set keeps brackets and colons, which an IPv6 address needs.
    EXPECT_EQ(stringByAddingPercentEncodingWithAllowedCharacters(
                  "a?b;c", NSCharacterSet::URLPathAllowedCharacterSet()),
              "a%3Fb%3Bc");
    EXPECT_EQ(stringByAddingPercentEncodingWithAllowedCharacters(
                  "[::1]", NSCharacterSet::URLHostAllowedCharacterSet()),
              "[::1]");
}

TEST(NSStringPercentEncoding, RemovingFailsOnMalformedEscapesAndNonUTF8) {
    // Hex digits may be in either case, and a plus stays a plus instead of becoming a space. "%FF"
    // is well formed, but the byte it yields is not UTF-8, so there is no result.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"a%20b", "a b"},      {"%E4%b8%AD", "中"},   {"plain", "plain"},
        {"a+b", "a+b"},        {"%", std::nullopt},   {"%2", std::nullopt},
        {"%zz", std::nullopt}, {"%FF", std::nullopt}, {"", ""},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(stringByRemovingPercentEncoding(text), expected);
    }
    // Encoding with only alphanumerics allowed escapes all the separators, percent signs and emoji
    // bytes here, and decoding must restore every one of them.
    for (const char* text : {"a b/c?d=中&e#f", "100% sure", "😀"}) {
        const auto encoded = stringByAddingPercentEncodingWithAllowedCharacters(
            text, NSCharacterSet::alphanumericCharacterSet());
        EXPECT_EQ(stringByRemovingPercentEncoding(encoded), text);
    }
}

TEST(NSURLTest, URLWithStringRejectsTextsWithIllegalCharacters) {
    // A scheme is not required, so "abc" passes. Brackets are accepted around an IPv6 host but not
    // in a query, each percent sign needs two hex digits after it, and a second # is refused.
    // Characters outside ASCII have to be escaped beforehand.
    const std::pair<const char*, bool> cases[] = {
        {"https://example.com/a/b.png?x=1&y=%E4%B8%AD#top", true},
        {"http://127.0.0.1:8088/api", true},
        {"abc", true},
        {"mailto:a@b.c", true},
        {"http://[::1]:80/", true},
        {"", false},
        {"http://a b", false},
        {"http://例子.com", false},
        {"http://a/<b>", false},
        {"http://a/\"", false},
        {"http://a/{b}", false},
        {"http://a/b|c", false},
        {"http://a/b\\c", false},
        {"http://a/b^c", false},
        {"http://a/`", false},
        {"http://a/%", false},
        {"http://a/%2", false},
        {"http://a/%zz", false},
        {"http://a/#b#c", false},
        {"http://a/?a[]=1", false},
        {"\thttp://a", false},
    };
    for (const auto& [text, valid] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(isValidURLString(text), valid);
    }
}

TEST(NSURLTest, PartsOfAParsedURL) {
    // The host keeps its capitals and user() stops at the colon before the password. path() and
    // lastPathComponent() are decoded, while percentEncodedPath() keeps %20 as written.
    const auto url = NSURL::URLWithString("https://user:pw@Example.com:8443/dir/file%20name.tar.gz?q=1#frag");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->absoluteString(), "https://user:pw@Example.com:8443/dir/file%20name.tar.gz?q=1#frag");
    EXPECT_EQ(url->scheme(), "https");
    EXPECT_EQ(url->user(), "user");
    EXPECT_EQ(url->host(), "Example.com");
    EXPECT_EQ(url->port(), 8443);
    EXPECT_EQ(url->path(), "/dir/file name.tar.gz");
    EXPECT_EQ(url->percentEncodedPath(), "/dir/file%20name.tar.gz");
    EXPECT_EQ(url->query(), "q=1");
    EXPECT_EQ(url->fragment(), "frag");
    EXPECT_EQ(url->lastPathComponent(), "file name.tar.gz");
    EXPECT_EQ(url->pathExtension(), "gz");
    EXPECT_FALSE(url->isFileURL());

    struct PathCase {
        const char* text;
        const char* path;
        const char* last;
    };
    // A trailing slash is dropped from the path, except when the path is the root alone. With no
    // path at all, both results are empty.
    const PathCase paths[] = {
        {"http://example.com", "", ""},
        {"http://example.com/", "/", "/"},
        {"http://example.com/dir/", "/dir", "dir"},
        {"http://[::1]:8090/p.mobileconfig", "/p.mobileconfig", "p.mobileconfig"},
    };
    for (const auto& c : paths) {
        SCOPED_TRACE(c.text);
        const auto parsed = NSURL::URLWithString(c.text);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->path(), c.path);
        EXPECT_EQ(parsed->lastPathComponent(), c.last);
    }
    EXPECT_EQ(NSURL::URLWithString("http://[::1]:8090/")->host(), "::1");
    // A port that is not written stays empty; the scheme's usual port is not filled in. A missing
    // user, by contrast, is an empty text.
    EXPECT_EQ(NSURL::URLWithString("http://example.com/")->port(), std::nullopt);
    EXPECT_EQ(NSURL::URLWithString("http://example.com/")->user(), "");
    EXPECT_EQ(NSURL::URLWithString("ftp://anna@example.com/")->user(), "anna");
    EXPECT_EQ(NSURL::URLWithString("ftp://anna@example.com/")->host(), "example.com");
}

TEST(NSURLTest, FileURLEncodesThePathAndMarksFolders) {
    TempDir dir;
    writeFile(dir / "a b.txt", "x");
    const NSURL file = NSURL::fileURLWithPath((dir / "a b.txt").string());
    EXPECT_TRUE(file.isFileURL());
    // The expected text joins the directory path unescaped, so this check takes the temporary path
    // to hold no character that needs escaping.
    EXPECT_EQ(file.absoluteString(), "file://" + dir.path().string() + "/a%20b.txt");
    EXPECT_EQ(file.path(), (dir / "a b.txt").string());
    EXPECT_EQ(file.pathExtension(), "txt");
    EXPECT_TRUE(isValidURLString(file.absoluteString()));

    // The path names an existing folder and is given without a final slash. The URL gains one, and
    // path() gives the folder back without it.
    const NSURL folder = NSURL::fileURLWithPath(dir.path().string());
    EXPECT_EQ(folder.absoluteString().back(), '/');
    EXPECT_EQ(folder.path(), dir.path().string());
}

TEST(NSStringPaths, PathComponentRules) {
    struct Case {
        const char* path;
        const char* last;
        const char* extension;
        const char* withoutExtension;
    };
    // The extension begins after the last dot of the last component, so "scratch..tiff" keeps one
    // dot when it is removed, and the dot in "/a.b/c" does not count. A dot at the very start of a
    // name does not begin an extension. Trailing slashes are ignored, but the root stays "/".
    const Case cases[] = {
        {"/tmp/scratch.tiff", "scratch.tiff", "tiff", "/tmp/scratch"},
        {"/tmp/scratch", "scratch", "", "/tmp/scratch"},
        {"/tmp/", "tmp", "", "/tmp"},
        {"scratch..tiff", "scratch..tiff", "tiff", "scratch."},
        {".hidden", ".hidden", "", ".hidden"},
        {"/a.b/c", "c", "", "/a.b/c"},
        {"archive.tar.gz", "archive.tar.gz", "gz", "archive.tar"},
        {"/", "/", "", "/"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(lastPathComponent(c.path), c.last);
        EXPECT_EQ(pathExtension(c.path), c.extension);
        EXPECT_EQ(stringByDeletingPathExtension(c.path), c.withoutExtension);
    }
    // Exactly one slash ends up at the joint, whichever side brings one. An empty base adds none,
    // since that would turn a relative name into an absolute path.
    EXPECT_EQ(stringByAppendingPathComponent("/tmp", "x"), "/tmp/x");
    EXPECT_EQ(stringByAppendingPathComponent("/tmp/", "x"), "/tmp/x");
    EXPECT_EQ(stringByAppendingPathComponent("/", "x"), "/x");
    EXPECT_EQ(stringByAppendingPathComponent("", "x"), "x");
    EXPECT_EQ(stringByAppendingPathComponent("/tmp", "/x/"), "/tmp/x");
}

TEST(NSStringPaths, OnlyPlainNamesFromOutsideBecomeFileNames) {
    // Refused are empty names, names starting with a dot, both kinds of slash, control characters
    // including DEL and an embedded zero byte, and anything over 200 letters long. Spaces, inner
    // dots and Chinese text are fine.
    const struct {
        std::string name;
        bool plain;
    } cases[] = {
        {"tpl-01", true},
        {"风景 2.jpg", true},
        {"a.b.c", true},
        {"", false},
        {".", false},
        {"..", false},
        {".partial-1", false},
        {"a/b", false},
        {"../x", false},
        {"a\\b", false},
        {std::string("a\0b", 3), false},
        {"line\nbreak", false},
        {"del\x7f", false},
        {std::string(200, 'a'), true},
        {std::string(201, 'a'), false},
        {"own.mp4", false},
        {"own.mp4x", true},
    };
    // The list holds reserved names, which are compared whole: "own.mp4" is refused but "own.mp4x"
    // is not.
    for (const auto& c : cases) EXPECT_EQ(isPlainFileName(c.name, {"own.mp4", "other"}), c.plain) << c.name;
}

// --- Base64 ------------------------------------------------------------------------------------------

TEST(NSStringBase64, EncodesTheStandardAlphabetWithPadding) {
    // The lengths run through every padding case: one byte over a group of three gives two equals
    // signs, two bytes give one, and none gives none. The bytes 00 FF FE split into the six-bit
    // values 0, 15, 63 and 62, which reaches the last two characters of the alphabet.
    const std::pair<std::string, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\x00\xff\xfe", 3), "AP/+"},
    };
    for (const auto& [bytes, expected] : cases) {
        EXPECT_EQ(base64Encode(bytes), expected);
        EXPECT_EQ(base64Decode(expected), bytes);
    }
}

TEST(NSStringBase64, SixtyFourColumnLinesJoinedByCRLFWithoutTrailingBreak) {
    const std::string bytes(3000, '\x5a');
    const std::string text = base64Encode64ColumnsCRLF(bytes);
    const Strings lines = componentsSeparatedByString(text, "\r\n");
    // 3000 bytes make 4000 characters: 62 full lines hold 3968 of them and the last line the other
    // 32.
    ASSERT_EQ(lines.size(), 63u);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 64u);
    EXPECT_EQ(lines.back().size(), 32u);
    EXPECT_EQ(componentsJoinedByString(lines, ""), base64Encode(bytes));
    // 48 bytes fill exactly one line of 64 characters, the case where a break could wrongly be
    // added after the last line.
    EXPECT_EQ(base64Encode64ColumnsCRLF(std::string(48, 'x')).find('\r'), std::string::npos);

    std::string every;
    for (int b = 0; b < 256; ++b) every += char(b);
    EXPECT_EQ(base64Decode(base64Encode64ColumnsCRLF(every), /*ignoreUnknown=*/true), every);
    // The 256 bytes encode to 344 characters and so contain line breaks, which strict decoding
    // does not accept.
    EXPECT_EQ(base64Decode(base64Encode64ColumnsCRLF(every)), std::nullopt);
}

TEST(NSStringBase64, DecodingIsStrictUnlessUnknownCharactersAreIgnored) {
    struct Case {
        const char* text;
        bool ignoreUnknown;
        std::optional<std::string> expected;
    };
    // Ignoring unknown characters relaxes only the alphabet, not the structure: "Zg=" still lacks
    // its second equals sign and fails. "Z===" has six bits of data, too few for a byte, and data
    // after padding is refused. The characters - and _ are dropped, not translated, so "Zm9v-_"
    // gives "foo". Text with nothing left after skipping decodes to an empty string, which differs
    // from a failure.
    const Case cases[] = {
        {"Zm9v\r\nYmFy", false, std::nullopt},
        {"Zm9v\r\nYmFy", true, "foobar"},
        {"Zm 9v*Ym~Fy", true, "foobar"},
        {"Zg", false, std::nullopt},
        {"Zg=", true, std::nullopt},
        {"Z===", false, std::nullopt},
        {"Zg==Zg==", false, std::nullopt},
        {"Zm=v", false, std::nullopt},
        {"", false, ""},
        {"Zm9v-_", true, "foo"},
        {"Zm9v-_", false, std::nullopt},
        {" \n", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(base64Decode(c.text, c.ignoreUnknown), c.expected);
    }
}

// --- Geometry texts ----------------------------------------------------------------------------------

TEST(NSStringGeometry, TextFormsUseShortestNumbers) {
    EXPECT_EQ(NSStringFromCGSize({375, 812}), "{375, 812}");
    EXPECT_EQ(NSStringFromCGPoint({1.5, 2}), "{1.5, 2}");
    EXPECT_EQ(NSStringFromCGRect({{0, 0}, {375, 812}}), "{{0, 0}, {375, 812}}");
    EXPECT_EQ(NSStringFromCGRect({{-20, 0.1}, {187.5, 1e6}}), "{{-20, 0.1}, {187.5, 1000000}}");
    EXPECT_EQ(NSStringFromUIEdgeInsets({44, 0, 34, 0}), "{44, 0, 34, 0}");

    // Reading does not insist on the space after the comma. Text that does not fit gives the zero
    // value as a whole: the rectangle with the incomplete size does not keep its valid origin.
    EXPECT_EQ(CGSizeFromString("{320, 568}"), (CGSize{320, 568}));
    EXPECT_EQ(CGPointFromString("{1.5,-2}"), (CGPoint{1.5, -2}));
    const CGRect rect{{1, 2.5}, {300, 400}};
    EXPECT_EQ(CGRectFromString(NSStringFromCGRect(rect)), rect);
    EXPECT_EQ(CGSizeFromString("junk"), CGSizeZero);
    EXPECT_EQ(CGRectFromString("{{1, 2}, {3}}"), CGRectZero);
}

// --- Small string methods ----------------------------------------------------------------------------

TEST(NSStringHelpers, TrimmingRemovesUnicodeWhitespaceAndLineBreaks) {
    // Only the ends are trimmed, so the space inside "a b" stays. The ideographic space, the
    // no-break space and the Unicode line and paragraph separators count as whitespace too.
    const std::pair<const char*, const char*> cases[] = {
        {"  a b \n", "a b"},
        {"\t\r\n", ""},
        {"\u3000中文\u00a0", "中文"},
        {"\u2028x\u2029", "x"},
        {"\u200bx", "\u200bx"},  // a zero-width space is not whitespace
        {"", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(stringByTrimmingWhitespaceAndNewlines(text), expected);
}

TEST(NSStringHelpers, PrefixSuffixSplitJoinReplaceAndCase) {
    // An empty prefix or suffix answers false here, whereas the starts_with of std::string would
    // say true.
    EXPECT_FALSE(hasPrefix("abc", ""));
    EXPECT_TRUE(hasPrefix("abc", "ab"));
    EXPECT_FALSE(hasPrefix("abc", "abcd"));
    EXPECT_FALSE(hasSuffix("abc", ""));
    EXPECT_TRUE(hasSuffix("abc", "bc"));

    // Separators at either end or side by side produce empty parts, and an empty text gives one
    // empty part, not none. An empty separator does not split at all.
    const std::pair<std::pair<const char*, const char*>, Strings> splits[] = {
        {{"a,b,,c", ","}, {"a", "b", "", "c"}},
        {{"", ","}, {""}},
        {{"abc", ""}, {"abc"}},
        {{"a--b", "--"}, {"a", "b"}},
        {{",a,", ","}, {"", "a", ""}},
    };
    for (const auto& [input, expected] : splits) {
        EXPECT_EQ(componentsSeparatedByString(input.first, input.second), expected);
        // Joining the parts with the same separator must rebuild the input; this is checked
        // wherever there is a separator.
        if (*input.second) {
            EXPECT_EQ(componentsJoinedByString(expected, input.second), input.first);
        }
    }

    // Matches are taken from the left without overlap: the first two letters become b and the
    // third stays. An empty search text leaves the input alone.
    EXPECT_EQ(stringByReplacingOccurrencesOfString("aaa", "aa", "b"), "ba");
    EXPECT_EQ(stringByReplacingOccurrencesOfString("abc", "", "x"), "abc");
    EXPECT_EQ(stringByReplacingOccurrencesOfString("a.b.c", ".", ""), "abc");
    EXPECT_EQ(lowercaseString("AbC中"), "abc中");
    EXPECT_EQ(uppercaseString("AbC中"), "ABC中");
}

TEST(NSStringHelpers, FormatStringIsPrintfIntoAString) {
    EXPECT_EQ(formatString("%d-%s-%.2f", 5, "x", 1.5), "5-x-1.50");
    EXPECT_EQ(formatString("%05ld", 42L), "00042");
    // Long output must arrive complete, so the result cannot be limited to a small fixed buffer.
    EXPECT_EQ(formatString("%s", std::string(1000, 'a').c_str()).size(), 1000u);
    EXPECT_EQ(formatString("%s", ""), "");
}

}  // namespace
