/*
 * Checks NSFileManager and the file helpers around it on real files: creating, copying, moving,
 * removing, listing, atomic writes, the sweep of leftover temporaries and the setting aside of
 * damaged files. Failures are judged by their Cocoa error code and, where it matters, by the errno
 * in the underlying error. Several tests end by listing the folder or reading files back, so that
 * stray or altered files show up as well as wrong results.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "Foundation/NSFileManager.hpp"
#include "Foundation/WorkFiles.hpp"
#include "Support/TestSupport.hpp"

namespace fs = std::filesystem;

namespace {

class FileManagerTest : public ::testing::Test {
protected:
    // Turns a name into a full path inside the test's temporary folder, since the file manager
    // takes strings and not fs::path.
    std::string at(const std::string& name) const { return (dir / name).string(); }
    NSFileManager& fm = NSFileManager::defaultManager();
    TempDir dir;
};

// Gives 0 when there is no underlying error, a value no errno constant has, so a comparison with
// ENOENT or EEXIST then fails.
long posixCode(const NSError& error) {
    return error.underlyingError ? error.underlyingError->code : 0;
}

TEST_F(FileManagerTest, CreateDirectoryFollowsThePlatformRules) {
    writeFile(dir / "file", "x");
    fs::create_directory(dir / "existing");
    // A code of 0 in a failing case means that the exact error is not compared. "existing" appears
    // twice because an existing folder is fine when intermediates are allowed and an error when
    // they are not.
    struct Case {
        const char* path;
        bool intermediates;
        bool ok;
        long code;
    } cases[] = {
        {"a/b/c", true, true, 0},
        {"existing", true, true, 0},
        {"existing", false, false, NSFileWriteFileExistsError},
        {"missing/child", false, false, NSFileNoSuchFileError},
        {"file", true, false, NSFileWriteFileExistsError},
        {"file/child", true, false, 0},  // any error: a file sits where a folder should be
    };
    for (const auto& c : cases) {
        NSError error;
        EXPECT_EQ(fm.createDirectoryAtPath(at(c.path), c.intermediates, &error), c.ok) << c.path;
        if (c.ok) {
            bool isDirectory = false;
            // The call on the left fills isDirectory before the right side reads it. It starts as
            // false, so a plain file at the path would fail the check.
            EXPECT_TRUE(fm.fileExistsAtPath(at(c.path), &isDirectory) && isDirectory) << c.path;
        } else {
            EXPECT_EQ(error.domain, NSCocoaErrorDomain);
            if (c.code) {
                EXPECT_EQ(error.code, c.code) << c.path;
            }
            // The error names the path that was asked for, in every failing case.
            EXPECT_EQ(error.userInfo[NSFilePathErrorKey], at(c.path));
        }
    }
}

TEST_F(FileManagerTest, CopyAndMoveRefuseToReplaceAnExistingItem) {
    fs::create_directories(dir / "src/sub");
    writeFile(dir / "src/sub/f.txt", "tree");
    writeFile(dir / "taken", "keep me");

    NSError error;
    ASSERT_TRUE(fm.copyItemAtPath(at("src"), at("copy"), &error));
    EXPECT_EQ(readFile(dir / "copy/sub/f.txt"), "tree");

    // The same error object is used throughout, so each failed call must overwrite what the one
    // before left in it.
    EXPECT_FALSE(fm.copyItemAtPath(at("src/sub/f.txt"), at("taken"), &error));
    EXPECT_EQ(error.code, NSFileWriteFileExistsError);
    EXPECT_EQ(posixCode(error), EEXIST);
    EXPECT_FALSE(fm.moveItemAtPath(at("src"), at("taken"), &error));
    EXPECT_EQ(error.code, NSFileWriteFileExistsError);
    EXPECT_EQ(readFile(dir / "taken"), "keep me");
    // A refused move must leave its source complete as well as the item at the destination.
    EXPECT_TRUE(fs::exists(dir / "src/sub/f.txt"));

    EXPECT_FALSE(fm.copyItemAtPath(at("nothing"), at("x"), &error));
    // A missing source is a read error when copying, while removing a missing item gives
    // NSFileNoSuchFileError.
    EXPECT_EQ(error.code, NSFileReadNoSuchFileError);
    EXPECT_EQ(posixCode(error), ENOENT);

    ASSERT_TRUE(fm.moveItemAtPath(at("src"), at("moved"), &error));
    EXPECT_FALSE(fs::exists(dir / "src"));
    EXPECT_EQ(readFile(dir / "moved/sub/f.txt"), "tree");
}

TEST_F(FileManagerTest, RemoveTakesWholeTreesAndReportsMissingItems) {
    fs::create_directories(dir / "tree/a/b");
    writeFile(dir / "tree/a/b/f", "x");
    NSError error;
    EXPECT_TRUE(fm.removeItemAtPath(at("tree"), &error));
    EXPECT_FALSE(fs::exists(dir / "tree"));
    EXPECT_FALSE(fm.removeItemAtPath(at("tree"), &error));
    EXPECT_EQ(error.code, NSFileNoSuchFileError);
}

TEST_F(FileManagerTest, AttributesDescribeTheItemItselfNotALinkTarget) {
    writeFile(dir / "f", "12345");
    // The first entry is the access time and the second the modification time. Its 500000000
    // nanoseconds make 1700000000.5, so a date cut to whole seconds would fail below.
    const struct timespec times[2] = {{1700000000, 0}, {1700000000, 500000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, at("f").c_str(), times, 0), 0);
    fs::create_directory(dir / "d");
    fs::create_symlink(dir / "d", dir / "link");

    auto file = fm.attributesOfItemAtPath(at("f"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->fileType, NSFileType::Regular);
    EXPECT_EQ(file->fileSize, 5u);
    EXPECT_DOUBLE_EQ(file->modificationDate, 1700000000.5);
    // Birth time where the file system keeps one (just now), else the modification time.
    EXPECT_TRUE(file->creationDate == file->modificationDate || file->creationDate > 1700000000.5);

    EXPECT_EQ(fm.attributesOfItemAtPath(at("d"))->fileType, NSFileType::Directory);
    EXPECT_EQ(fm.attributesOfItemAtPath(at("link"))->fileType, NSFileType::SymbolicLink);
    bool isDirectory = false;
    // fileExistsAtPath does follow the link and reports the folder behind it, whereas the
    // attributes above describe the link itself.
    EXPECT_TRUE(fm.fileExistsAtPath(at("link"), &isDirectory));
    EXPECT_TRUE(isDirectory);

    NSError error;
    EXPECT_FALSE(fm.attributesOfItemAtPath(at("none"), &error));
    EXPECT_EQ(error.code, NSFileReadNoSuchFileError);
}

TEST_F(FileManagerTest, ListingsAreSortedByName) {
    fs::create_directories(dir / "top/b/inner");
    writeFile(dir / "top/c.txt", "c");
    writeFile(dir / "top/a.txt", "a");
    writeFile(dir / "top/b/inner/z", "z");
    fs::create_directory_symlink(dir / "top/b", dir / "top/d-link");

    EXPECT_EQ(fm.contentsOfDirectoryAtPath(at("top")),
              (std::vector<std::string>{"a.txt", "b", "c.txt", "d-link"}));
    auto entries = fm.contentsOfDirectoryWithAttributesAtPath(at("top"));
    ASSERT_EQ(entries.size(), 4u);
    // Sorting is by name alone, with folders not placed first, so "b" comes second, between the
    // two text files.
    EXPECT_EQ(entries[1].name, "b");
    EXPECT_TRUE(entries[1].isDirectory);
    EXPECT_FALSE(entries[0].isDirectory);
    EXPECT_GT(entries[0].attributes.modificationDate, 0);

    // Depth first, links listed but not followed.
    EXPECT_EQ(fm.subpathsAtPath(at("top")),
              (std::vector<std::string>{"a.txt", "b", "b/inner", "b/inner/z", "c.txt", "d-link"}));
    auto enumerator = fm.enumeratorAtPath(at("top"));
    ASSERT_TRUE(enumerator);
    std::vector<std::string> seen;
    while (auto next = enumerator->nextObject()) {
        seen.push_back(*next);
        // Skipping applies to the item just returned. Of the six subpaths above, "b/inner" and
        // "b/inner/z" drop out and four remain.
        if (*next == "b") enumerator->skipDescendants();
        if (*next == "c.txt") {
            // The attributes belong to the item returned last; "c.txt" holds a single byte.
            EXPECT_EQ(enumerator->fileAttributes()->fileSize, 1u);
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"a.txt", "b", "c.txt", "d-link"}));

    NSError error;
    EXPECT_TRUE(fm.contentsOfDirectoryAtPath(at("missing"), &error).empty());
    // An empty list alone could also mean an empty folder, so the error is what tells a missing
    // one apart.
    EXPECT_EQ(error.code, NSFileReadNoSuchFileError);
    EXPECT_FALSE(fm.enumeratorAtPath(at("missing")));
}

TEST_F(FileManagerTest, AtomicWritesReplaceWholeFilesAndLeaveNoTemporaries) {
    // The length of 7 is given so that the zero byte in the middle does not end the string. The
    // value is shorter than the old contents, so leftover bytes at the end would be noticed.
    const std::string bytes("bin\0ary", 7);
    ASSERT_TRUE(fm.createFileAtPath(at("f"), "old contents that are longer"));
    ASSERT_TRUE(fm.createFileAtPath(at("f"), bytes));
    EXPECT_EQ(fm.contentsAtPath(at("f")), bytes);
    EXPECT_EQ(fm.contentsAtPath(at("empty-name-missing")), std::nullopt);

    // The mode is passed explicitly and must be the one the finished file has, readable and
    // writable by its owner only.
    ASSERT_TRUE(writeFileAtomically(at("secret"), "s", nullptr, 0600));
    EXPECT_EQ(fs::status(dir / "secret").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    NSError error;
    EXPECT_FALSE(writeFileAtomically(at("no-folder/f"), "x", &error));
    EXPECT_EQ(error.code, NSFileNoSuchFileError);
    EXPECT_EQ(posixCode(error), ENOENT);
    EXPECT_FALSE(writeFileAtomically(at("f") + "/..", "x", &error));
    // The exact listing also proves that neither the successful nor the failed writes left a
    // temporary behind.
    EXPECT_EQ(fm.contentsOfDirectoryAtPath(dir.path().string()), (std::vector<std::string>{"f", "secret"}));
}

// The launch sweep removes what an atomic write cut off by a kill left, never a write in flight: here a
// sweep runs over the folder again and again while a thread keeps writing into it.
TEST_F(FileManagerTest, TheSweepTakesAKilledWritesTemporaryButNeverOneInFlight) {
    writeFile(dir / ".settings.plist.tmp-0123456789ab", "left by a kill");
    // Its suffix has eight hex digits where the file above has twelve, so the sweep must leave it
    // alone.
    writeFile(dir / ".settings.plist.tmp-01234567", "not of that name");
    std::atomic<bool> done{false};
    std::atomic<int> failed{0};
    std::thread writer([&] {
        // A payload of 256 KiB keeps each temporary on disk for longer, which gives the sweep more
        // chances to meet one.
        const std::string bytes(256 * 1024, 'p');
        for (int i = 0; i < 200; ++i)
            if (!writeFileAtomically(at("settings.plist"), bytes)) ++failed;
        done = true;
    });
    std::size_t swept = 0;
    // The body runs before the test of done, so at least one sweep takes place even if the writer
    // finishes first.
    do {
        swept += WorkFiles::sweep({dir.path().string()});
    } while (!done);
    // The thread must have ended before the counter and the folder are judged, and before the
    // locals it refers to go away.
    writer.join();
    EXPECT_EQ(failed.load(), 0) << "a sweep removed a write in flight";
    // Only the leftover with the full suffix may be counted; a larger number would mean that a
    // live temporary was taken too.
    EXPECT_EQ(swept, 1u);
    EXPECT_EQ(fm.contentsOfDirectoryAtPath(dir.path().string()),
              (std::vector<std::string>{".settings.plist.tmp-01234567", "settings.plist"}));
}

TEST_F(FileManagerTest, DamagedFilesAreSetAsideUnderFreshNames) {
    writeFile(dir / "store", "first");
    auto first = setAsideDamagedFile(at("store"));
    ASSERT_TRUE(first);
    writeFile(dir / "store", "second");
    auto second = setAsideDamagedFile(at("store"));
    ASSERT_TRUE(second);

    // Two files set aside in quick succession need different names, or the second would replace
    // the first.
    EXPECT_NE(*first, *second);
    EXPECT_EQ(first->rfind(at("store") + ".damaged-", 0), 0u);
    EXPECT_EQ(readFile(*first), "first");
    EXPECT_EQ(readFile(*second), "second");
    EXPECT_FALSE(fs::exists(dir / "store"));
    // The file has already been moved away, so there is nothing to set aside and no path comes
    // back.
    EXPECT_FALSE(setAsideDamagedFile(at("store")));
}

}  // namespace
