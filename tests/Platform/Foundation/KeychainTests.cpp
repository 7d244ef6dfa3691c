/*
 * Puts a file-backed keychain through adds, queries, updates and deletes, and judges it both by
 * the status codes and by the file it leaves on disk. A fixture gives each test its own temporary
 * directory and a store path inside it, so the tests can compare the bytes, the mode bits and the
 * neighbours of that file. Several tests first spoil the store by hand, with damaged text, closed
 * permissions or a link in its place, and then call the same operations to see whether the
 * keychain starts empty or refuses. The last test uses the free functions against a container set
 * up in a temporary home.
 */
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "Foundation/AppContainer.hpp"
#include "Foundation/Keychain.hpp"
#include "Support/TestSupport.hpp"

namespace fs = std::filesystem;

namespace {

KeychainItem item(std::string generic, std::string service, std::string account, std::string value) {
    KeychainItem made;
    made.generic = std::move(generic);
    made.service = std::move(service);
    made.account = std::move(account);
    made.value = std::move(value);
    return made;
}

class KeychainTest : public ::testing::Test {
protected:
    // Must stay ahead of the keychain: members are built in order of declaration, and the
    // keychain's path is derived from this directory. The fixture does not create the Keychain
    // folder, so the first add has to cope with its absence.
    TempDir dir;
    Keychain keychain{(dir / "Keychain/items.json").string()};
};

TEST_F(KeychainTest, AddQueryUpdateAndDeleteWithThePlatformStatusCodes) {
    // The explicit length of 8 keeps the zero byte and what follows; built from the bare literal,
    // the value would end after "id".
    const KeychainItem uuid = item("UUID", "svc", "device", std::string("id\0bytes", 8));
    EXPECT_EQ(keychain.add(uuid), errSecSuccess);
    // Service and account together identify an item. This add differs in generic and value but
    // repeats svc/device, so it is a duplicate; the next one shares generic and account, yet svc2
    // makes it a new item.
    EXPECT_EQ(keychain.add(item("other", "svc", "device", "x")), errSecDuplicateItem);
    EXPECT_EQ(keychain.add(item("UUID", "svc2", "device", "second")), errSecSuccess);

    std::vector<KeychainItem> found;
    // A query matches on the fields it names. Both stored items carry "UUID", and they come back
    // in the order they were added.
    ASSERT_EQ(keychain.copyMatching({.generic = "UUID"}, &found), errSecSuccess);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], uuid);
    EXPECT_EQ(found[1].value, "second");
    EXPECT_EQ(keychain.copyMatching({.generic = "nothing"}, &found), errSecItemNotFound);

    // The first argument selects the items and the second holds the new fields. The service is not
    // among the changes, so the item can still be found under svc2 afterwards.
    EXPECT_EQ(keychain.update({.service = "svc2"}, {.label = "L", .value = "changed"}), errSecSuccess);
    ASSERT_EQ(keychain.copyMatching({.service = "svc2"}, &found), errSecSuccess);
    EXPECT_EQ(found.at(0).value, "changed");
    EXPECT_EQ(found.at(0).label, "L");
    EXPECT_EQ(keychain.update({.service = "none"}, {.value = "x"}), errSecItemNotFound);

    EXPECT_EQ(keychain.remove({.generic = "UUID", .service = "svc"}), errSecSuccess);
    EXPECT_EQ(keychain.remove({.generic = "UUID", .service = "svc"}), errSecItemNotFound);
    // An empty query matches whatever is left: two items were stored and one was removed, so one
    // remains.
    ASSERT_EQ(keychain.copyMatching({}, &found), errSecSuccess);
    EXPECT_EQ(found.size(), 1u);
}

TEST_F(KeychainTest, RefusedChangesLeaveTheStoreAsItWas) {
    ASSERT_EQ(keychain.add(item("a", "svc", "one", "1")), errSecSuccess);
    ASSERT_EQ(keychain.add(item("b", "svc", "two", "2")), errSecSuccess);
    const std::string before = readFile(keychain.storePath());

    // The change would turn svc/two into svc/one, which the first item already holds, so the
    // identity rule applies to updates as well as adds.
    EXPECT_EQ(keychain.update({.account = "two"}, {.account = "one"}), errSecDuplicateItem);
    // The bytes FF and FE occur in no valid UTF-8 text, so this account is refused as a bad
    // parameter and the file stays byte for byte the same.
    KeychainItem notText = item("c", "svc", "\xff\xfe", "3");
    EXPECT_EQ(keychain.add(notText), errSecParam);
    EXPECT_EQ(readFile(keychain.storePath()), before);
}

TEST_F(KeychainTest, TheStoreIsPrivateToTheUser) {
    ASSERT_EQ(keychain.add(item("g", "s", "a", "secret")), errSecSuccess);
    const auto folder = fs::path(keychain.storePath()).parent_path();
    // The mask drops the set-id and sticky bits, leaving the nine access bits: 0700 for the folder
    // and 0600 for the file.
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(keychain.storePath()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // A single entry means that writing the store left no temporary file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(KeychainTest, DamagedStoresAreSetAsideAndTheKeychainStartsEmpty) {
    // Each text breaks a different rule: not JSON at all, items that are no array, a value that is
    // not base64, an account that is a number, and a top level that is no object. The last one is
    // balanced but nested 100,000 deep, so it must be turned down for its depth without exhausting
    // the stack.
    const std::string cases[] = {
        "not json",
        R"({"items": {}})",
        R"({"items": [{"value": "not*base64"}]})",
        R"({"items": [{"value": "", "account": 7}]})",
        R"([])",
        R"({"items": )" + std::string(100000, '[') + std::string(100000, ']') + "}",
    };
    for (const std::string& bytes : cases) {
        // Cut short because the last case is over 200,000 characters long.
        SCOPED_TRACE(bytes.substr(0, 40));
        // Clears the file set aside in the previous round; otherwise the count of one below would
        // fail from the second case on.
        fs::remove_all(dir / "Keychain");
        fs::create_directories(dir / "Keychain");
        writeFile(keychain.storePath(), bytes);

        // A null result pointer asks for the status alone. This read is also what moves the
        // damaged file away, so the directory is listed only after it.
        EXPECT_EQ(keychain.copyMatching({}, nullptr), errSecItemNotFound);
        std::vector<fs::path> aside;
        for (const auto& entry : fs::directory_iterator(dir / "Keychain")) aside.push_back(entry.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_NE(aside[0].filename().string().find("items.json.damaged-"), std::string::npos);
        EXPECT_EQ(readFile(aside[0]), bytes);
        // With the damaged file renamed, its old path is free and a new store can be written
        // there.
        EXPECT_EQ(keychain.add(item("g", "s", "a", "v")), errSecSuccess);
    }
}

TEST_F(KeychainTest, AStoreFoundMoreOpenIsMadePrivateAgain) {
    // The expected mode is the found mode with everything but owner read and write taken away:
    // 0700 & 0600 gives 0600, while 0400 & 0600 stays 0400. Bits are removed but not added.
    const struct {
        fs::perms found, after;
    } cases[] = {
        {fs::perms(0644), fs::perms(0600)},
        {fs::perms(0666), fs::perms(0600)},
        {fs::perms(0604), fs::perms(0600)},
        {fs::perms(0700), fs::perms(0600)},
        {fs::perms(0600), fs::perms(0600)},
        {fs::perms(0400), fs::perms(0400)},  // not more open: left as it is
    };
    ASSERT_EQ(keychain.add(item("g", "s", "a", "secret")), errSecSuccess);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << int(c.found));
        fs::permissions(keychain.storePath(), c.found);
        // A plain query is enough to tighten the mode; no write is needed.
        EXPECT_EQ(keychain.copyMatching({.account = "a"}, nullptr), errSecSuccess);
        EXPECT_EQ(fs::status(keychain.storePath()).permissions() & fs::perms::all, c.after);
    }
}

// A store that exists but cannot be read is no damage: every operation fails and nothing replaces it.
TEST_F(KeychainTest, AnUnreadableStoreIsKeptAndNeverWrittenOver) {
    ASSERT_EQ(keychain.add(item("g", "s", "a", "secret")), errSecSuccess);
    const fs::path folder = fs::path(keychain.storePath()).parent_path();
    const std::string before = readFile(keychain.storePath());
    fs::permissions(folder, fs::perms::all);  // the folder itself allows replacing the file
    fs::permissions(keychain.storePath(), fs::perms::none);
    {
        // Mode bits do not stop a process with root's rights, so the refusals mean something only
        // while this guard is active. Its scope ends before the checks that follow.
        UnprivilegedFileAccess unprivileged;
        if (!unprivileged.active()) GTEST_SKIP() << "file permissions cannot be made to hold here";
        std::vector<KeychainItem> found;
        EXPECT_EQ(keychain.copyMatching({}, &found), errSecIO);
        EXPECT_EQ(keychain.add(item("g", "s", "other", "new")), errSecIO);
        EXPECT_EQ(keychain.update({.account = "a"}, {.value = "changed"}), errSecIO);
        EXPECT_EQ(keychain.remove({.account = "a"}), errSecIO);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
        << "nothing set aside";
    EXPECT_EQ(fs::status(keychain.storePath()).permissions() & fs::perms::all, fs::perms::none);
    // Reading is allowed again only after the mode was checked, so that the old bytes can be
    // compared and the item queried.
    fs::permissions(keychain.storePath(), fs::perms(0600));
    EXPECT_EQ(readFile(keychain.storePath()), before);
    std::vector<KeychainItem> found;
    ASSERT_EQ(keychain.copyMatching({.account = "a"}, &found), errSecSuccess);
    EXPECT_EQ(found.at(0).value, "secret");
}

// Something other than a store file in the store's place is never followed nor changed: a link keeps
// its target's bytes and mode (a too-open target is not made private), and every operation fails.
TEST_F(KeychainTest, ALinkOrOtherNonFileInTheStoresPlaceIsKeptAndNotFollowed) {
    // The target is a valid store holding an item with account "a". Had the link been followed,
    // the query, update and removal below would succeed instead of reporting errSecIO.
    Keychain elsewhere{(dir / "elsewhere/items.json").string()};
    ASSERT_EQ(elsewhere.add(item("g", "s", "a", "secret")), errSecSuccess);
    const fs::path target = elsewhere.storePath();
    fs::permissions(target, fs::perms(0644));
    const std::string targetBytes = readFile(target);
    const fs::path store = keychain.storePath();
    // Each case pairs a step that occupies the store's path with a check that it is still there
    // untouched. The FIFO also guards against a hang, since opening one for reading normally waits
    // for a writer.
    const struct {
        const char* name;
        std::function<void()> make;
        std::function<void()> check;
    } cases[] = {
        {"link to a too-open store", [&] { fs::create_symlink(target, store); },
         [&] {
             EXPECT_EQ(fs::read_symlink(store), target);
             EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0644));
             EXPECT_EQ(readFile(target), targetBytes);
         }},
        {"dangling link", [&] { fs::create_symlink(dir / "nowhere.json", store); },
         [&] {
             EXPECT_EQ(fs::read_symlink(store), dir / "nowhere.json");
             // Writing through the dangling link would create its target, so the target must still
             // be missing.
             EXPECT_FALSE(fs::exists(dir / "nowhere.json"));
         }},
        {"link to a folder", [&] { fs::create_symlink(dir / "elsewhere", store); },
         [&] { EXPECT_EQ(fs::read_symlink(store), dir / "elsewhere"); }},
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(store.c_str(), 0644), 0); },
         [&] { EXPECT_EQ(fs::status(store).type(), fs::file_type::fifo); }},
        {"folder", [&] { fs::create_directory(store); }, [&] { EXPECT_TRUE(fs::is_directory(store)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Frees the store's path for the next case. Removing a symbolic link this way deletes the
        // link and leaves its target, so the store in "elsewhere" outlives every round.
        fs::remove_all(dir / "Keychain");
        fs::create_directories(dir / "Keychain");
        c.make();
        std::vector<KeychainItem> found;
        EXPECT_EQ(keychain.copyMatching({}, &found), errSecIO);
        EXPECT_TRUE(found.empty());
        EXPECT_EQ(keychain.add(item("g", "s", "other", "new")), errSecIO);
        EXPECT_EQ(keychain.update({.account = "a"}, {.value = "changed"}), errSecIO);
        EXPECT_EQ(keychain.remove({.account = "a"}), errSecIO);
        c.check();
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "Keychain"), fs::directory_iterator()), 1)
            << "nothing set aside or written beside it";
    }
}

// Sets up the container, stores an item, deletes the container's folder and sets it up again under
// the same home. The item can be found afterwards only if it is kept outside that folder; update
// and delete then show that it is still fully usable.
TEST(KeychainInstallationTest, ItemsSurviveDeletingTheContainer) {
    TempDir home;
    ASSERT_TRUE(AppContainer::setup(home.path().string()));
    ASSERT_EQ(SecItemAdd(item("UUID", "wallpaper", "device", "ABC")), errSecSuccess);

    fs::remove_all(AppContainer::containerPath());
    ASSERT_TRUE(AppContainer::setup(home.path().string()));

    std::vector<KeychainItem> found;
    ASSERT_EQ(SecItemCopyMatching({.generic = "UUID"}, &found), errSecSuccess);
    EXPECT_EQ(found.at(0).value, "ABC");
    EXPECT_EQ(SecItemUpdate({.generic = "UUID"}, {.value = "DEF"}), errSecSuccess);
    EXPECT_EQ(SecItemDelete({.generic = "UUID"}), errSecSuccess);
    EXPECT_EQ(SecItemCopyMatching({.generic = "UUID"}, &found), errSecItemNotFound);
}

}  // namespace
