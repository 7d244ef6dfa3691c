// The web-clip profile: its text line by line, its edge cases, icon texts of several lengths, values
// that would break the XML, and the atomic write. Every profile is read back through libplist.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Foundation/NSStringUtils.hpp"
#include "Foundation/PropertyListCodec.hpp"
#include "Graphics/UIGraphics.hpp"
#include "Graphics/UIImage.hpp"
#include "Personalisation/ChangeAppIconMgr.hpp"
#include "Support/TestSupport.hpp"

namespace {

// The web clip's own UUID. It differs from the profile's UUID below, so a text that mixed the two
// up would fail the comparisons.
const std::string kUUID = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
const std::string kProfileUUID = "0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9";

// Splits on the line feed alone, so a carriage return would stay at the end of its line and show
// up in a comparison. "a\nb\n" gives {"a", "b", ""} and a text without a line feed gives one
// element; no character is lost, so equal vectors mean equal texts.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    out.push_back(text.substr(start));  // after the last line feed: "" when the text ends with one
    return out;
}

// Decodes a profile and records a failure together with the decoder's message and the text. It
// uses EXPECT because ASSERT cannot be used in a function that returns a value; after a failure
// the caller gets a null JSON value, which is why callers check is_object() before indexing.
nlohmann::json parsed(const std::string& profile) {
    const char* problem = nullptr;
    auto dictionary = PropertyListCodec::decodeDictionary(profile, &problem);
    EXPECT_TRUE(dictionary) << (problem ? problem : "") << "\n" << profile;
    return dictionary ? *dictionary : nlohmann::json();
}

// Builds one web-clip payload. With no arguments it must produce exactly kPayloadLines, so a
// changed default needs the same change there; "QUJD" is the Base64 text of the three bytes "ABC".
std::string payload(const std::string& icon = "QUJD", bool removable = true, const std::string& name = "微信",
                    const std::string& uuid = kUUID, const std::string& bundle = "com.tencent.xin",
                    const std::string& url = "weixin://") {
    return ChangeAppIconMgr::createOneAppConfigWithIcon(icon, removable, name, uuid, bundle, url);
}

// The expected payload, one element per line. Tests below replace elements 3 (removable) and 4
// (icon) by index, so a line inserted above them shifts those indexes. The final "" stands for the
// line feed that ends the payload.
const std::vector<std::string> kPayloadLines = {
    "<dict>",
    "<key>FullScreen</key><true/>",
    "<key>IsRemovable</key>",
    "<true/>",
    "<key>Icon</key><data>QUJD</data>",
    "<key>Label</key>",
    "<string>微信</string>",
    "<key>PayloadDescription</key>",
    "<string>配置 Web Clip 设置</string>",
    "<key>PayloadDisplayName</key>",
    "<string>Web Clip</string>",
    "<key>PayloadIdentifier</key>",
    "<string>com.apple.webClip.managed.E621E1F8-C36C-495A-93FC-0C247A3E6E5F</string>",
    "<key>PayloadType</key>",
    "<string>com.apple.webClip.managed</string>",
    "<key>PayloadUUID</key>",
    "<string>E621E1F8-C36C-495A-93FC-0C247A3E6E5F</string>",
    "<key>PayloadVersion</key>",
    "<real>1</real>",
    "<key>Precomposed</key><true/>",
    "<key>URL</key>",
    "<string>weixin://</string>",
    "<key>TargetApplicationBundleIdentifier</key>",
    "<string>com.tencent.xin</string>",
    "</dict>",
    "",
};

// These literals join into a single line without any line feed, so the whole header is one element
// of the split profile.
const std::string kHeader =
    "<?xml version='1.0' encoding='UTF-8'?><!DOCTYPE plist PUBLIC '-//Apple//DTD PLIST 1.0//EN' "
    "'http://www.apple.com/DTDs/PropertyList-1.0.dtd'><plist version='1.0'><dict><key>PayloadContent</key>"
    "<array>";

// The lines after the last payload, ending in "" for the final line feed. The name is put in as it
// is, so pass only names that need no XML escaping.
std::vector<std::string> closing(const std::string& name) {
    return {"</array><key>PayloadDisplayName</key>",
            "<string>" + name + "</string>",
            "<key>PayloadIdentifier</key>",
            "<string>Vantrelo." + kProfileUUID + "</string>",
            "<key>PayloadRemovalDisallowed</key><false/>",
            "<key>PayloadType</key><string>Configuration</string>",
            "<key>PayloadUUID</key>",
            "<string>" + kProfileUUID + "</string>",
            "<key>PayloadVersion</key>",
            "<integer>1</integer>",
            "</dict>",
            "</plist>",
            ""};
}

}  // namespace

TEST(ThemeProfileTest, PayloadAndProfileTextsLineByLine) {
    EXPECT_EQ(lines(payload()), kPayloadLines);

    // An empty icon empties the fifth line alone; NO writes "<false/>" on the fourth.
    auto noIcon = kPayloadLines;
    // The line is emptied, not removed: the payload still splits into 26 elements and the later
    // ones keep their places.
    noIcon[4] = "";
    EXPECT_EQ(lines(payload("")), noIcon);
    auto fixed = kPayloadLines;
    fixed[3] = "<false/>";
    EXPECT_EQ(lines(payload("QUJD", false)), fixed);

    // Two payloads: header, first, empty line, second, empty line, closing part.
    const std::string second = payload("", true, "QQ", kProfileUUID, "com.tencent.mqq", "mqq://");
    const std::string profile = ChangeAppIconMgr::addConfigIntoGroupWithConfigs(
        {payload(), second}, "动态壁纸的桌面图标描述文件", kProfileUUID);
    std::vector<std::string> expected = {kHeader};
    // Each payload contributes 26 elements, so the expected profile has 1 + 2 * 26 + 13 = 66. The
    // "" that ends a payload's split is also the empty line seen in the joined text, because the
    // profile adds one more line feed after each payload.
    for (const auto& text : {payload(), second}) {
        auto part = lines(text);
        part.back() = "";  // the payload's own last line feed, then the empty line after it
        expected.insert(expected.end(), part.begin(), part.end());
    }
    const auto tail = closing("动态壁纸的桌面图标描述文件");
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(lines(profile), expected);

    // No display name: the default one; no payload: the header straight into the closing part.
    std::vector<std::string> empty = {kHeader};
    const auto defaultTail = closing("WebClip描述文件");
    empty.insert(empty.end(), defaultTail.begin(), defaultTail.end());
    EXPECT_EQ(lines(ChangeAppIconMgr::addConfigIntoGroupWithConfigs({}, "", kProfileUUID)), empty);

    const nlohmann::json read = parsed(profile);
    // Stops here if decoding failed: on a const JSON value, operator[] requires the key to exist,
    // so the lines below need a real dictionary.
    ASSERT_TRUE(read.is_object());
    EXPECT_EQ(read["PayloadDisplayName"], "动态壁纸的桌面图标描述文件");
    EXPECT_EQ(read["PayloadIdentifier"], "Vantrelo." + kProfileUUID);
    EXPECT_EQ(read["PayloadVersion"], 1);
    EXPECT_EQ(read["PayloadRemovalDisallowed"], false);
    ASSERT_EQ(read["PayloadContent"].size(), 2u);
    const auto& first = read["PayloadContent"][0];
    EXPECT_EQ(first["Label"], "微信");
    EXPECT_EQ(first["URL"], "weixin://");
    EXPECT_EQ(first["TargetApplicationBundleIdentifier"], "com.tencent.xin");
    EXPECT_EQ(first["PayloadUUID"], kUUID);
    // The payload writes its version as a real and the profile as an integer. JSON numbers compare
    // by value across both kinds, so only the line comparison above tells <real> from <integer>.
    EXPECT_EQ(first["PayloadVersion"], 1.0);
    EXPECT_EQ(first["IsRemovable"], true);
    EXPECT_EQ(first["Icon"], nlohmann::json::binary({'A', 'B', 'C'}));
    EXPECT_FALSE(read["PayloadContent"][1].contains("Icon"));
    EXPECT_TRUE(parsed(ChangeAppIconMgr::addConfigIntoGroupWithConfigs({}, "", kProfileUUID)).is_object());
}

// Icon texts of 0, 48, 49 and 3,000 bytes: their lines, and the bytes the profile's reader gets back.
TEST(ThemeProfileTest, IconTextsInLinesOfSixtyFour) {
    // A line of 64 Base64 characters carries 48 bytes. So 49 bytes give a full line and 4
    // characters for the byte left over, and 3,000 bytes give 62 full lines (2,976 bytes) and 32
    // characters for the last 24.
    const struct {
        std::size_t bytes;
        std::vector<std::size_t> lineLengths;
    } cases[] = {
        {0, {}},
        {48, {64}},
        {49, {64, 4}},
        {3000,
         [] {
             std::vector<std::size_t> v(62, 64);
             v.push_back(32);
             return v;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::string bytes;
        // 37 is odd, so the values repeat only after 256 steps (11, 48, 85 and so on). The
        // 3,000-byte case therefore contains each possible byte, zero included.
        for (std::size_t i = 0; i < c.bytes; ++i) bytes.push_back(char((i * 37 + 11) & 0xFF));
        const std::string icon = base64Encode64ColumnsCRLF(bytes);
        std::vector<std::size_t> lengths;
        // An empty icon has to count as no lines at all, to match {}, whatever the split returns
        // for an empty text.
        if (!icon.empty()) {
            for (const auto& line : componentsSeparatedByString(icon, "\r\n")) lengths.push_back(line.size());
        }
        EXPECT_EQ(lengths, c.lineLengths);
        // The line break stands between lines and not after the last one, so 63 lines have 62
        // breaks.
        EXPECT_FALSE(hasSuffix(icon, "\r\n"));
        const auto read =
            parsed(ChangeAppIconMgr::addConfigIntoGroupWithConfigs({payload(icon)}, "", kProfileUUID));
        const auto& clip = read["PayloadContent"][0];
        // Without icon bytes the key itself must be missing; an Icon key with empty data would
        // fail here.
        if (c.bytes == 0) {
            EXPECT_FALSE(clip.contains("Icon"));
        } else {
            ASSERT_TRUE(clip.contains("Icon"));
            EXPECT_EQ(clip["Icon"].get_binary(), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        }
    }

    // A picture's icon text is its PNG in those lines; no picture gives none.
    UIGraphicsBeginImageContextWithOptions({8, 8}, true, 1);
    // The image has to be taken before the context is ended. Nothing is drawn, as any 8 by 8
    // picture will do: the check compares two encodings of the same image.
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    ASSERT_TRUE(image);
    EXPECT_EQ(ChangeAppIconMgr::iconTextForImage(image),
              base64Encode64ColumnsCRLF(*UIImagePNGRepresentation(image)));
    EXPECT_EQ(ChangeAppIconMgr::iconTextForImage(nullptr), "");
}

// Values that would change the XML stay text; characters XML cannot hold are dropped.
TEST(ThemeProfileTest, EveryInsertedValueIsEscaped) {
    // "given" goes into the builders and "read" is what the decoder must return. The entry with a
    // null byte passes its length, since the string would otherwise stop at "nul"; 13 is the 12
    // written bytes plus the literal's own terminating null, which is dropped as well.
    const struct {
        std::string given, read;
    } cases[] = {
        {"</string></dict><dict>", "</string></dict><dict>"},
        {"A&B <C> \"D\" 'E'", "A&B <C> \"D\" 'E'"},
        {"&amp; stays &amp;", "&amp; stays &amp;"},
        {"]]><!--x-->", "]]><!--x-->"},
        {"tab\tand\nline", "tab\tand\nline"},
        {std::string("nul\0bell\x07vt\x0b", 13), "nulbellvt"},
        {"\xEF\xBF\xBE\xEF\xBF\xBFok", "ok"},        // U+FFFE, U+FFFF
        {"bad\xFF\xC3utf8\xED\xA0\x80", "badutf8"},  // stray bytes and a surrogate
        {"壁纸😀", "壁纸😀"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        // The same value fills name, UUID, bundle and address here, and display name and profile
        // UUID below, so one pass covers six arguments. Only the icon stays empty.
        const std::string clip =
            ChangeAppIconMgr::createOneAppConfigWithIcon("", true, c.given, c.given, c.given, c.given);
        const std::string profile = ChangeAppIconMgr::addConfigIntoGroupWithConfigs({clip}, c.given, c.given);
        const auto read = parsed(profile);
        ASSERT_TRUE(read.is_object());
        // A value such as "</string></dict><dict>" would close its dictionary and open another if
        // it went in unescaped, which could change this count.
        ASSERT_EQ(read["PayloadContent"].size(), 1u);
        const auto& payload = read["PayloadContent"][0];
        EXPECT_EQ(payload["Label"], c.read);
        EXPECT_EQ(payload["URL"], c.read);
        EXPECT_EQ(payload["TargetApplicationBundleIdentifier"], c.read);
        EXPECT_EQ(payload["PayloadUUID"], c.read);
        EXPECT_EQ(payload["PayloadIdentifier"], "com.apple.webClip.managed." + c.read);
        EXPECT_EQ(read["PayloadDisplayName"], c.read.empty() ? "WebClip描述文件" : c.read);
        EXPECT_EQ(read["PayloadUUID"], c.read);
        // Nothing was added to either dictionary.
        EXPECT_EQ(read.size(), 7u);
        // A full payload has 13 keys; without the icon 12 remain.
        EXPECT_EQ(payload.size(), 12u);
    }
}

TEST(ThemeProfileTest, WritesAtomicallyAndReportsFailure) {
    TempDir dir;
    const auto path = dir / "动态壁纸.mobileconfig";
    // The old text is longer than the new one, so writing over it without truncating would leave
    // its tail behind and fail the comparison.
    writeFile(path, "an older and much longer profile that must not survive in part");
    ASSERT_TRUE(ChangeAppIconMgr::writeProfile("<plist/>\n", path.string()));
    EXPECT_EQ(readFile(path), "<plist/>\n");
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);  // no temporary file left beside it
    // The parent folder does not exist. The write must report false and must not create the folder
    // on the way.
    EXPECT_FALSE(ChangeAppIconMgr::writeProfile("<plist/>\n", (dir / "missing" / "p.mobileconfig").string()));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}
