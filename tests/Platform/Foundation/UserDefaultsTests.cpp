/*
 * Checks that preferences survive being written to a property list and read back, and what happens
 * when the file is damaged or unreadable. Most tests open an NSUserDefaults on prefs.plist in the
 * fixture's temporary folder, change and save it, then open a second object on the same path,
 * because a new object shows what reached the disk. A damaged file is expected under a name that
 * begins with prefs.plist.damaged-, which the fixture searches for. The helpers assemble binary
 * and XML lists piece by piece, so that deep nesting, shared references and cycles can be produced
 * at will.
 */
#include <plist/plist.h>

#include <cstdint>
#include <filesystem>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Foundation/AppContainer.hpp"
#include "Foundation/NSUserDefaults.hpp"
#include "Foundation/RunLoop.hpp"
#include "Support/TestSupport.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    std::string path() const { return (dir / "prefs.plist").string(); }
    std::vector<fs::path> setAside() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            // rfind from position 0 can match only at the start, so whatever follows the prefix is
            // left open.
            if (entry.path().filename().string().rfind("prefs.plist.damaged-", 0) == 0)
                found.push_back(entry.path());
        }
        return found;
    }
    TempDir dir;
};

// Takes ownership of root and frees it with everything below it, so the caller must not use the
// node afterwards. The bytes belong to libplist and may contain zeros, hence the copy by length
// before they are released.
std::string binaryPlistWithRoot(plist_t root) {
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    std::string out(bytes, length);
    plist_to_bin_free(bytes);
    plist_free(root);
    return out;
}

// A binary property list written by hand, for shapes libplist would not write: objects[0] is the
// root; references and offsets take 4 bytes.
std::string be32(std::uint32_t value) {
    // Each conversion keeps the low 8 bits, so 0x01020304 becomes the bytes 01 02 03 04, high byte
    // first as the format requires.
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}
// Lays out the header, the objects, the table of their offsets and the 32-byte trailer, in that
// order. The objects must arrive already encoded, and their position in the vector is the number
// by which others refer to them.
std::string handWrittenPlist(const std::vector<std::string>& objects) {
    std::string out = "bplist00";
    std::string table;
    for (const auto& object : objects) {
        // The offset is noted before the object is appended, so object 0 gets 8, the length of the
        // header.
        table += be32(std::uint32_t(out.size()));
        out += object;
    }
    const std::uint64_t tableOffset = out.size();
    out += table;
    // The trailer starts with six zero bytes and the sizes of an offset and of a reference, both
    // 4. Three 8-byte numbers follow: the object count, the root's index 0 and the table's offset.
    out += std::string(6, '\0') + char(4) + char(4);
    for (std::uint64_t value : {std::uint64_t(objects.size()), std::uint64_t(0), tableOffset})
        out += be32(std::uint32_t(value >> 32)) + be32(std::uint32_t(value));
    return out;
}
// The marker's low half holds a count of up to 14. The value 15 means that the count follows as an
// integer object, where 0x12 announces 4 bytes: two references start with A2, fifteen with AF 12
// 00 00 00 0F.
std::string plistArray(const std::vector<std::uint32_t>& refs) {
    std::string out = refs.size() < 15
                          ? std::string(1, char(0xA0 | refs.size()))
                          : std::string(1, char(0xAF)) + char(0x12) + be32(std::uint32_t(refs.size()));
    for (auto ref : refs) out += be32(ref);
    return out;
}
// Object 0: {"k": object 2}; object 1: "k"; then chain(2), chain(3)... as the caller lists them.
std::vector<std::string> dictionaryOverObject2() {
    // D1 marks a dictionary with one entry, followed by its key and value references, and 51 marks
    // an ASCII string of one character. Object 2 is referred to but not supplied, so the caller
    // has to append it next.
    return {std::string(1, char(0xD1)) + be32(1) + be32(2), std::string(1, char(0x51)) + "k"};
}
// {"k": [[[...[]...]]]} with depth arrays.
std::string nestedBinaryPlist(std::uint32_t depth) {
    auto objects = dictionaryOverObject2();
    // Object 2 + i holds the object after it. With depth 3 the loop adds objects 2 and 3, and the
    // empty array appended below is object 4, the third level.
    for (std::uint32_t i = 0; i + 1 < depth; ++i) objects.push_back(plistArray({2 + i + 1}));
    objects.push_back(plistArray({}));
    return handWrittenPlist(objects);
}
// The prologue is what precedes <dict>: libplist's reader takes only double quotes as quotes and ends
// an internal subset at its first "]>", so these are the places a scan could lose count.
constexpr const char* kPlainPrologue = R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0">)";
// The prologue goes in unchanged and has to open the plist element, because the closing tag is
// added here.
std::string nestedXMLPlist(std::size_t depth, std::string prologue = kPlainPrologue) {
    std::string out = prologue + "<dict><key>k</key>";
    for (std::size_t i = 0; i < depth; ++i) out += "<array>";
    for (std::size_t i = 0; i < depth; ++i) out += "</array>";
    return out + "</dict></plist>";
}

TEST_F(UserDefaultsTest, ValuesSurviveARestartInABinaryPropertyList) {
    const json nested = {{"list", {1, "two", 3.5, false}}, {"inner", {{"k", "v"}}}};
    // The length is given because the first byte is zero and would otherwise end the string at
    // once.
    const std::string data("\x00\x01\xff", 3);
    {
        NSUserDefaults defaults(path());
        defaults.setBool(true, "flag");
        defaults.setInteger(-42, "count");
        defaults.setDouble(0.1, "ratio");
        defaults.setFloat(0.1f, "scale");
        defaults.setString("动态壁纸", "title");
        defaults.setObject(nested, "nested");
        defaults.setObject(json::binary({0x00, 0x01, 0xff}), "blob");
        ASSERT_TRUE(defaults.synchronize());
    }
    EXPECT_EQ(readFile(path()).substr(0, 8), "bplist00");

    NSUserDefaults restarted(path());
    EXPECT_TRUE(restarted.boolForKey("flag"));
    EXPECT_EQ(restarted.integerForKey("count"), -42);
    EXPECT_EQ(restarted.doubleForKey("ratio"), 0.1);
    EXPECT_EQ(restarted.floatForKey("scale"), 0.1f);
    // 0.1f widened to a double is about 0.1000000015, so the short text shows that the value is
    // still treated as a float after the restart.
    EXPECT_EQ(restarted.stringForKey("scale"), "0.1");
    EXPECT_EQ(restarted.stringForKey("title"), "动态壁纸");
    EXPECT_EQ(restarted.objectForKey("nested"), nested);
    EXPECT_EQ(restarted.dictionaryForKey("nested"), nested);
    EXPECT_EQ(restarted.arrayForKey("nested"), std::nullopt);
    EXPECT_EQ(restarted.dataForKey("blob"), data);
}

TEST_F(UserDefaultsTest, ReadersConvertLikeThePlatform) {
    // One stored value and what each reader must make of it. Text yields the number at its start,
    // so " -3.7xyz" reads as -3.7, as the integer -3 and as true; "YES" has no number and reads as
    // 0, yet is true. Arrays and dictionaries read as false, zero and no string, even when they
    // have elements.
    struct Case {
        json stored;
        bool asBool;
        long asInteger;
        double asDouble;
        std::optional<std::string> asString;
    } cases[] = {
        {"YES", true, 0, 0, "YES"},
        {"true", true, 0, 0, "true"},
        {"1", true, 1, 1, "1"},
        {"no", false, 0, 0, "no"},
        {"12", true, 12, 12, "12"},
        {" -3.7xyz", true, -3, -3.7, " -3.7xyz"},
        {12, true, 12, 12, "12"},
        {1.5, true, 1, 1.5, "1.5"},
        {3.0, true, 3, 3, "3"},
        {0, false, 0, 0, "0"},
        {true, true, 1, 1, "1"},
        {json::array({1}), false, 0, 0, std::nullopt},
        {json::object(), false, 0, 0, std::nullopt},
    };
    NSUserDefaults defaults(path());
    for (const auto& c : cases) {
        defaults.setObject(c.stored, "key");
        SCOPED_TRACE(c.stored.dump());
        EXPECT_EQ(defaults.boolForKey("key"), c.asBool);
        EXPECT_EQ(defaults.integerForKey("key"), c.asInteger);
        EXPECT_DOUBLE_EQ(defaults.doubleForKey("key"), c.asDouble);
        EXPECT_EQ(defaults.stringForKey("key"), c.asString);
    }
    // A missing key reads as false or zero, just like a stored 0; only the string and object
    // readers show that nothing is there.
    EXPECT_FALSE(defaults.boolForKey("missing"));
    EXPECT_EQ(defaults.integerForKey("missing"), 0);
    EXPECT_EQ(defaults.floatForKey("missing"), 0.0f);
    EXPECT_EQ(defaults.stringForKey("missing"), std::nullopt);
    EXPECT_EQ(defaults.objectForKey("missing"), std::nullopt);
}

TEST_F(UserDefaultsTest, NullRemovesAndValuesThatAreNoPropertyListAreRefused) {
    NSUserDefaults defaults(path());
    defaults.setString("kept", "key");
    // A null inside an array, a zero byte inside text, bytes that are not UTF-8 and a null inside
    // a dictionary: each must leave the earlier value in place.
    for (const json& bad : {json::array({1, nullptr}), json(std::string("a\0b", 3)), json("\xff\xfe"),
                            json{{"inner", nullptr}}}) {
        defaults.setObject(bad, "key");
        // The replace handler is needed because the default one throws on the bytes FF FE, which
        // would hide the failure being reported.
        EXPECT_EQ(defaults.stringForKey("key"), "kept")
            << bad.dump(-1, ' ', false, json::error_handler_t::replace);
    }
    // A null on its own is no bad value but a removal, unlike the nested ones above.
    defaults.setObject(nullptr, "key");
    EXPECT_EQ(defaults.objectForKey("key"), std::nullopt);
    defaults.setInteger(1, "other");
    defaults.removeObjectForKey("other");
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(NSUserDefaults(path()).dictionaryRepresentation(), json::object());
}

TEST_F(UserDefaultsTest, RegisteredDefaultsFillGapsButAreNotStored) {
    NSUserDefaults defaults(path());
    defaults.registerDefaults({{"volume", 5}, {"name", "default"}});
    defaults.setString("mine", "name");
    EXPECT_EQ(defaults.integerForKey("volume"), 5);
    // The merged view shows the stored name over the registered one. The reopened file below must
    // hold only the stored name, without the volume.
    EXPECT_EQ(defaults.dictionaryRepresentation(), (json{{"volume", 5}, {"name", "mine"}}));
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(NSUserDefaults(path()).dictionaryRepresentation(), (json{{"name", "mine"}}));
}

TEST_F(UserDefaultsTest, DamagedFilesAreSetAsideAndTheDefaultsStartEmpty) {
    // Appending hands the string node to the array, and binaryPlistWithRoot frees the whole tree,
    // so nothing is freed here.
    plist_t arrayRoot = plist_new_array();
    plist_array_append_item(arrayRoot, plist_new_string("x"));
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "key", plist_new_string("value"));
    const std::string valid = binaryPlistWithRoot(dict);
    // 64 arrays, each holding the next one twice: 2^64 values once libplist copies every reference.
    auto doubling = dictionaryOverObject2();
    // Objects 2 to 65 are the arrays, and the last of them points at object 66, the string
    // appended next.
    for (std::uint32_t i = 2; i < 66; ++i) doubling.push_back(plistArray({i + 1, i + 1}));
    doubling.push_back(std::string(1, char(0x51)) + "x");
    auto cycle = dictionaryOverObject2();
    // Object 2 is an array whose only element is itself.
    cycle.push_back(plistArray({2}));
    // The truncated case loses 7 of the trailer's 32 bytes. The array case is a well-formed list,
    // but its root is no dictionary, so it counts as damaged too.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"not a property list", "hello, world"},
        {"truncated", valid.substr(0, valid.size() - 7)},
        {"array at the root", binaryPlistWithRoot(arrayRoot)},
        {"empty", ""},
        {"binary, nested 200,000 levels", nestedBinaryPlist(200000)},
        {"XML, nested 200,000 levels", nestedXMLPlist(200000)},
        {"XML, nested 200,000 levels after a '[' in the internal subset",
         nestedXMLPlist(200000, R"(<!DOCTYPE plist [ <!-- [ --> ]><plist version="1.0">)")},
        {"XML, nested 200,000 levels after a quoted '[' in the doctype",
         nestedXMLPlist(200000, R"(<!DOCTYPE plist PUBLIC "[" "x"><plist version="1.0">)")},
        {"XML, nested 200,000 levels after a single quote", nestedXMLPlist(200000, "<plist version='1.0>")},
        {"shared references without end", handWrittenPlist(doubling)},
        {"a reference cycle", handWrittenPlist(cycle)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Files set aside by earlier cases are removed first, so the one counted below belongs to
        // this case.
        for (const auto& old : setAside()) fs::remove(old);
        writeFile(path(), c.bytes);

        NSUserDefaults defaults(path());
        EXPECT_EQ(defaults.dictionaryRepresentation(), json::object());
        auto aside = setAside();
        ASSERT_EQ(aside.size(), 1u);
        // The set-aside copy must hold the same bytes, so that nothing of the damaged file is
        // lost.
        EXPECT_EQ(readFile(aside[0]), c.bytes);

        defaults.setString("fresh", "key");
        ASSERT_TRUE(defaults.synchronize());
        EXPECT_EQ(NSUserDefaults(path()).stringForKey("key"), "fresh");
    }
    // The whole list from which the truncated case was cut does open, so it was the cut that made
    // that case fail.
    writeFile(path(), valid);
    EXPECT_EQ(NSUserDefaults(path()).stringForKey("key"), "value");
}

TEST_F(UserDefaultsTest, NestingWithinTheLimitIsRead) {
    const std::pair<const char*, std::string> cases[] = {
        {"binary", nestedBinaryPlist(200)},
        {"XML", nestedXMLPlist(200)},
        {"XML with a doctype, a comment and quoted '>'",
         nestedXMLPlist(200, R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<!-- <array> --><plist version="1.0" note="a > b">)")},
        {"XML with an internal subset",
         nestedXMLPlist(200, R"(<!DOCTYPE plist [ <!ENTITY x "]"> ]><plist>)")},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        writeFile(path(), bytes);
        NSUserDefaults defaults(path());
        auto value = defaults.objectForKey("k");
        ASSERT_TRUE(value);
        int depth = 0;
        // Follows the first element down to the innermost array, which is empty but still counted.
        // A level that is not an array ends the walk early and gives a smaller depth.
        for (const json* level = &*value; level && level->is_array();
             level = level->empty() ? nullptr : &level->front())
            ++depth;
        EXPECT_EQ(depth, 200);
        EXPECT_TRUE(setAside().empty());
    }
}

// A file that exists but cannot be read is no damage: nothing replaces it, now or when saving.
TEST_F(UserDefaultsTest, AnUnreadableFileIsKeptAndNeverWrittenOver) {
    {
        NSUserDefaults defaults(path());
        defaults.setString("kept", "key");
        ASSERT_TRUE(defaults.synchronize());
    }
    const std::string before = readFile(path());
    fs::permissions(dir.path(), fs::perms::all);  // the folder itself allows replacing the file
    fs::permissions(path(), fs::perms::none);
    {
        // Permission bits do not hold back a privileged process, so without this guard in effect
        // the file would be readable and the test would prove nothing.
        UnprivilegedFileAccess unprivileged;
        if (!unprivileged.active()) GTEST_SKIP() << "file permissions cannot be made to hold here";
        NSUserDefaults defaults(path());
        EXPECT_EQ(defaults.dictionaryRepresentation(), json::object());
        defaults.setString("changed", "key");
        EXPECT_FALSE(defaults.synchronize());
    }
    EXPECT_TRUE(setAside().empty());
    // The bits are still those set above, which also shows that no new file has taken this one's
    // place.
    EXPECT_EQ(fs::status(path()).permissions() & fs::perms::all, fs::perms::none);
    // Reading has to be allowed again before the contents can be compared.
    fs::permissions(path(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readFile(path()), before);
    EXPECT_EQ(NSUserDefaults(path()).stringForKey("key"), "kept");
}

TEST_F(UserDefaultsTest, ChangesAreWrittenBackWithoutSynchronize) {
    // Shared ownership lets use_count show below when the background write has let go.
    auto defaults = std::make_shared<NSUserDefaults>(path());
    defaults->setInteger(7, "background");
    // The write happens on the defaults' own queue; wait for that real work to land.
    EXPECT_TRUE(
        RunLoop::main().waitFor([&] { return NSUserDefaults(path()).integerForKey("background") == 7; }));

    // The last owner's release writes what is left, at once. Held, no background write can do it
    // first, and once the background write has let go of the defaults, the release here is the last.
    ASSERT_TRUE(RunLoop::main().waitFor([&] { return defaults.use_count() == 1; }));
    NSUserDefaults::holdBackgroundSaves(true);
    defaults->setInteger(8, "onExit");
    // The save must happen inside this call, while background writes are still held. The hold is
    // set through a static function, so it is lifted straight afterwards.
    defaults.reset();
    NSUserDefaults::holdBackgroundSaves(false);
    EXPECT_EQ(NSUserDefaults(path()).integerForKey("onExit"), 8);
}

TEST_F(UserDefaultsTest, ConcurrentWritersLoseNothing) {
    auto defaults = std::make_shared<NSUserDefaults>(path());
    std::vector<std::thread> writers;
    // The keys run from t0-0 to t3-49 and none repeats, so 4 times 50 writes must leave 200
    // entries. The thread number is captured by value because the loop goes on changing it.
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i)
                defaults->setInteger(i, "t" + std::to_string(t) + "-" + std::to_string(i));
        });
    }
    for (auto& writer : writers) writer.join();
    ASSERT_TRUE(defaults->synchronize());
    EXPECT_EQ(NSUserDefaults(path()).dictionaryRepresentation().size(), 200u);
}

TEST(UserDefaultsLocationTest, StandardAndSuiteDefaultsLiveInTheInstallation) {
    TempDir home;
    ASSERT_TRUE(AppContainer::setup(home.path().string()));
    // Standard defaults created earlier could still point at another home, so they are dropped
    // once the container is set up.
    NSUserDefaults::resetStandardUserDefaults();
    NSUserDefaults& standard = NSUserDefaults::standardUserDefaults();
    EXPECT_EQ(standard.path(), AppContainer::preferencesPath() + "/org.localdemo.wallpaper.plist");
    EXPECT_EQ(&standard, &NSUserDefaults::standardUserDefaults());

    auto suite = NSUserDefaults::initWithSuiteName("group.org.localdemo.wallpaper");
    ASSERT_TRUE(suite);
    EXPECT_EQ(suite->path(), AppContainer::appGroupPath("group.org.localdemo.wallpaper") +
                                 "/Library/Preferences/group.org.localdemo.wallpaper.plist");
    // This compares pointers: asking for the same suite again must give the same object, not a
    // second one on the same file.
    EXPECT_EQ(suite, NSUserDefaults::initWithSuiteName("group.org.localdemo.wallpaper"));
    suite->setBool(true, "shared");
    EXPECT_TRUE(suite->synchronize());
    EXPECT_TRUE(fs::exists(suite->path()));

    // An empty name, the parent folder and a name with a slash cannot serve as a single file name,
    // so no defaults are given for them.
    for (const char* bad : {"", "..", "a/b"}) EXPECT_FALSE(NSUserDefaults::initWithSuiteName(bad)) << bad;
    // The temporary home is about to go, so later tests must not be handed defaults that live in
    // it.
    NSUserDefaults::resetStandardUserDefaults();
}

}  // namespace
