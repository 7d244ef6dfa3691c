// The template list's items and the unpacking of a template package into Documents/"TempleDes".

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Common/FileToolMgr.hpp"
#include "Creation/TemDesModel.hpp"
#include "Creation/TemplePackageInstaller.hpp"
#include "Foundation/AppContainer.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/SystemLog.hpp"
#include "Modules/Creation/TemplateArchiveFixtures.hpp"
#include "Support/TestSupport.hpp"

namespace {

using nlohmann::json;
using template_fixtures::Entry;
using template_fixtures::writeZip;

// Follows a template from the server's JSON to a folder on disk: models are parsed and filtered,
// then archives are unpacked with installArchive. Both halves share one rule: the id becomes a
// folder name, so the list drops ids that are not plain names and the installer turns down ".." by
// itself. The install cases run in a temporary home and list the template folder after their
// attempts, so leftovers count as failures just like wrong results. Limits are set through
// BuildSettings overrides, which outlive a single case unless they are cleared.
TEST(TemDesModelTest, FieldsAreTheTextFormsOfTheirKeys) {
    const auto model = TemDesModel::initWithSRC(json::parse(R"({
        "nameCn": "夏日", "nameEn": null, "url": "https://cdn.test/t/12.zip", "logUrl": "https://cdn.test/c.jpg",
        "param1": 12, "param2": "https://cdn.test/p.mp4", "code": 7})"));
    EXPECT_EQ(model->videoName, "夏日");
    // A JSON null reads "<null>", while a key that is missing altogether reads "(null)", as the
    // empty object at the end shows.
    EXPECT_EQ(model->videoType, "<null>");
    EXPECT_EQ(model->videoSrc, "https://cdn.test/t/12.zip");
    EXPECT_EQ(model->videoImg, "https://cdn.test/c.jpg");
    EXPECT_EQ(model->videoId, "12");
    EXPECT_EQ(model->videoPreviewUrl, "https://cdn.test/p.mp4");
    // The count is drawn once per parse, 10 to 18.
    for (int i = 0; i < 50; ++i) {
        // Fifty draws, because a single one would say little about the range.
        const std::string text = TemDesModel::randomUseNumStr();
        // rfind with position 0 can match only at the start, so this is a test for the prefix.
        ASSERT_EQ(text.rfind("使用次数:", 0), 0u) << text;
        // size() counts bytes, not characters, which is what substr needs to cut right before the
        // digits.
        const int count = std::stoi(text.substr(std::string("使用次数:").size()));
        EXPECT_GE(count, 10);
        EXPECT_LE(count, 18);
    }
    EXPECT_EQ(TemDesModel::initWithSRC(json::object())->videoName, "(null)");
}

// The address needs an http or https scheme in either letter case and something after it. The id
// may hold ASCII letters, digits, dots, dashes and underscores, but may not start with a dot, be
// empty or overlong, or equal the name of the exported movie. A numeric id is taken in its text
// form.
TEST(TemDesModelTest, ListKeepsOnlyTemplatesThatNameAPlainFolderAndAWebAddress) {
    struct Case {
        const char* item;
        bool listed;
    };
    const Case cases[] = {
        {R"({"url": "https://cdn.test/a.zip", "param1": "tpl-01"})", true},
        {R"({"url": "HTTP://cdn.test/a.zip", "param1": 12})", true},
        {R"({"url": "https://cdn.test/a.zip", "param1": "v1.2_x"})", true},
        {R"({"url": "https://cdn.test/a.zip", "param1": "../x"})", false},
        {R"({"url": "https://cdn.test/a.zip", "param1": "a/b"})", false},
        {R"({"url": "https://cdn.test/a.zip", "param1": ".hidden"})", false},
        {R"({"url": "https://cdn.test/a.zip", "param1": ".."})", false},
        // The composed movie lives in the same folder: a template folder of that name breaks every export.
        {R"({"url": "https://cdn.test/a.zip", "param1": "dodoradaduExport.mp4"})", false},
        {R"({"url": "https://cdn.test/a.zip", "param1": ""})", false},
        {R"({"url": "https://cdn.test/a.zip", "param1": "模板"})", false},
        {R"({"url": "https://cdn.test/a.zip", "param1": null})", false},
        {R"({"url": "https://cdn.test/a.zip"})", false},
        {R"({"url": "https://cdn.test/a.zip", "param1": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"})",
         false},
        {R"({"url": "ftp://cdn.test/a.zip", "param1": "t1"})", false},
        {R"({"url": "file:///etc/passwd", "param1": "t1"})", false},
        {R"({"url": "https://", "param1": "t1"})", false},
        {R"({"param1": "t1"})", false},
        {R"("not an object")", false},
    };
    json list = json::array();
    for (const auto& c : cases) list.push_back(json::parse(c.item));
    // All items go into one answer, so a bad one has to be dropped without taking its neighbours
    // along, and the order of the rest must hold.
    const auto models = TemDesModel::modelsFromAnswer({{"code", 0}, {"data", {{"list", list}}}});
    std::vector<std::string> ids;
    for (const auto& m : models) ids.push_back(m->videoId);
    EXPECT_EQ(ids, (std::vector<std::string>{"tpl-01", "12", "v1.2_x"}));

    // Answers that list nothing.
    for (const char* answer :
         {R"({"data": []})", R"({"data": {"list": {}}})", R"({"data": null})", R"([])", R"({"code": 0})"})
        EXPECT_TRUE(TemDesModel::modelsFromAnswer(json::parse(answer)).empty()) << answer;
}

// Gives each case a home folder of its own, with temple_ inside it. outside_ lies elsewhere and
// serves as the target of absolute paths and links; it has to stay empty.
class TemplateInstallTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        // Comes before the path is asked for below, since the template folder lies within the
        // container set up here.
        ASSERT_TRUE(AppContainer::setup(home_.path().string()));
        BuildSettings::clearOverrides();
        temple_ = FileToolMgr::getTempleDesSavePathInDocument();
    }
    void TearDown() override {
        BuildSettings::clearOverrides();
        // Points the container back to its default, because home_ is removed together with the
        // fixture.
        AppContainer::setup();
        ManualClockTest::TearDown();
    }
    // The names in TempleDes.
    std::vector<std::string> templeEntries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(temple_))
            names.push_back(e.path().filename().string());
        // directory_iterator promises no order, so the names are sorted to make them comparable.
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir home_;
    TempDir outside_;
    std::string temple_;
};

TEST_F(TemplateInstallTest, GoodArchiveBecomesTheTemplateFolderAndIsDeleted) {
    // The archive lies in the template folder itself, so templeEntries() also shows whether it was
    // deleted.
    const auto zip = std::filesystem::path(temple_) / "abc-t1.zip";
    ASSERT_TRUE(writeZip(zip, {{"mvRGB.mp4", "rgb"},
                               {"mvAlpha.mp4", "alpha"},
                               {"mvJson.json", "{}"},
                               {"extra/", ""},
                               {"extra/readme.txt", "ignored"}}));
    const auto folder = TemplePackageInstaller::installArchive(zip.string(), "t1");
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, temple_ + "/t1");
    EXPECT_EQ(readFile(*folder + "/mvRGB.mp4"), "rgb");
    EXPECT_EQ(readFile(*folder + "/extra/readme.txt"), "ignored");
    EXPECT_EQ(templeEntries(), (std::vector<std::string>{"t1"}));
}

TEST_F(TemplateInstallTest, HostileOrOversizedArchivesInstallNothingAnywhere) {
    const std::string escape = (outside_.path() / "escaped").string();
    // Low limits keep the archives small. Five entries exceed 4, and 600 + 600 = 1200 bytes exceed
    // 1000 although each entry alone would fit. The bytes are counted unpacked: the repeated
    // letters deflate to far less than the limit.
    BuildSettings::setOverride("templeUnzipMaxEntries", "4");
    BuildSettings::setOverride("templeUnzipMaxBytes", "1000");
    struct Case {
        const char* name;
        std::vector<Entry> entries;
    };
    // Several cases put a harmless entry or a link before the one that must be refused, so an
    // install that stops halfway would leave something behind for the checks to find.
    const Case cases[] = {
        {"parent", {{"mvRGB.mp4", "rgb"}, {"../x", "out"}}},
        {"deep parent", {{"a/../../x", "out"}}},
        {"absolute", {{escape, "out"}}},
        {"backslash", {{"..\\x", "out"}}},
        {"drive", {{"C:x", "out"}}},
        {"link", {{"mvRGB.mp4", "/etc/passwd", true}}},
        {"link then write through it", {{"dir", outside_.path().string(), true}, {"dir/x", "out"}}},
        {"encrypted", {{"mvRGB.mp4", "secret", false, "pw"}}},
        {"too many entries", {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}}},
        {"too many bytes", {{"a", std::string(600, 'x')}, {"b", std::string(600, 'y')}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto zip = std::filesystem::path(temple_) / "hash-t.zip";
        ASSERT_TRUE(writeZip(zip, c.entries));
        EXPECT_FALSE(TemplePackageInstaller::installArchive(zip.string(), "t"));
        // Nothing left: no template folder (so the next try downloads again), no archive, no work folder.
        EXPECT_TRUE(templeEntries().empty());
        EXPECT_TRUE(std::filesystem::is_empty(outside_.path()));
        // Resolved from a folder inside temple_, "../x" would land in temple_, where the empty
        // listing catches it; resolved from temple_ itself it would land beside it, which is
        // checked here.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(temple_).parent_path() / "x"));
    }
    // At the limits exactly: installed.
    const auto zip = std::filesystem::path(temple_) / "hash-t.zip";
    // The overrides still apply: 500 + 500 = 1000 bytes in four entries meet both limits, so the
    // limits are inclusive. The two empty entries count as entries.
    ASSERT_TRUE(
        writeZip(zip, {{"a", std::string(500, 'x')}, {"b", std::string(500, 'y')}, {"c", ""}, {"d", ""}}));
    EXPECT_TRUE(TemplePackageInstaller::installArchive(zip.string(), "t"));
}

TEST_F(TemplateInstallTest, TruncatedOrMissingArchiveFailsAndAnExistingFolderIsKept) {
    const auto zip = std::filesystem::path(temple_) / "hash-t.zip";
    ASSERT_TRUE(writeZip(zip, {{"mvRGB.mp4", std::string(5000, 'r')}}));
    const std::string whole = readFile(zip);
    // A zip file keeps its directory at the end, so the first half has lost the records by which
    // its entries are found.
    writeFile(zip, whole.substr(0, whole.size() / 2));
    SystemLog::clearRecorded();
    EXPECT_FALSE(TemplePackageInstaller::installArchive(zip.string(), "t"));
    EXPECT_TRUE(templeEntries().empty());
    EXPECT_FALSE(
        TemplePackageInstaller::installArchive((std::filesystem::path(temple_) / "none.zip").string(), "t"));
    // An id that is no plain name never names a folder, whatever the archive holds.
    ASSERT_TRUE(writeZip(zip, {{"mvRGB.mp4", "rgb"}}));
    // The archive is good this time, so the id alone causes the refusal. The archive is removed in
    // this case too.
    EXPECT_FALSE(TemplePackageInstaller::installArchive(zip.string(), ".."));
    EXPECT_TRUE(templeEntries().empty());

    // Anything already at the template's folder counts as installed and stays as it was.
    std::filesystem::create_directories(std::filesystem::path(temple_) / "t");
    // A file that the archive does not contain, to tell a kept folder from a replaced one.
    writeFile(std::filesystem::path(temple_) / "t" / "mine", "kept");
    ASSERT_TRUE(writeZip(zip, {{"mvRGB.mp4", "rgb"}}));
    EXPECT_TRUE(TemplePackageInstaller::installArchive(zip.string(), "t"));
    // The archive is used up even though nothing was unpacked from it.
    EXPECT_EQ(templeEntries(), (std::vector<std::string>{"t"}));
    EXPECT_EQ(readFile(std::filesystem::path(temple_) / "t" / "mine"), "kept");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(temple_) / "t" / "mvRGB.mp4"));
}

// Names are judged component by component: "a..b" and "..a" pass because no component equals "..",
// while "a/.." fails. Backslashes and drive prefixes are refused even where the file system gives
// them no meaning.
TEST(TemplePackageInstallerTest, EntryNames) {
    for (const char* good : {"mvRGB.mp4", "a/b/c", "dir/", "a..b", "..a", "a/..b"})
        EXPECT_TRUE(TemplePackageInstaller::isSafeEntryName(good)) << good;
    for (const char* bad : {"", "/etc/x", "..", "../x", "a/../b", "a/..", "a\\b", "C:/x"})
        EXPECT_FALSE(TemplePackageInstaller::isSafeEntryName(bad)) << bad;
}

}  // namespace
