/*
 * Calls the request methods of NetworkManager and compares what the loopback stub recorded with
 * the expected form fields. For content requests the sent helper starts the call, waits until the
 * stub has counted a new request and checks the envelope; the test then takes off the envelope
 * fields and compares the rest exactly. The later tests set answers on the stub and follow the way
 * back: how status, body and code become the result that a callback receives. Calls finish on the
 * main loop, so each callback result is read only after waitUntil has run it. Items without an id
 * must still call back, yet leave the stub's count at zero.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Backend/NetworkManager.hpp"
#include "BackendTestSupport.hpp"
#include "Common/ToolMgr.hpp"
#include "Foundation/BuildSettings.hpp"

namespace {

using json = nlohmann::json;
using Fields = std::map<std::string, std::string>;

// Adds to the backend fixture a helper for calls that return nothing: the request is observable
// only in the stub, so the helper turns a call into the request it caused.
class ContentEndpointTest : public BackendTest {
protected:
    // Runs call, waits for the request to path and returns it after checking its envelope.
    RecordedRequest sent(const std::string& path, const std::function<void()>& call) {
        // The count is taken before the call, because several cases share a path. Waiting for a
        // request to that path would end at once on the one left by an earlier case, and
        // lastRequestTo would then return the old fields.
        const std::size_t before = backend.count();
        call();
        waitUntil([&] { return backend.count() > before; });
        auto request = backend.lastRequestTo(path);
        EXPECT_TRUE(request) << path;
        // EXPECT_TRUE does not leave the method, and the ASSERT macros need a void return type.
        // The empty record keeps the optional from being dereferenced, and the caller's own checks
        // fail on it as well.
        if (!request) return {};
        verifyContentEnvelope(*request);
        return *request;
    }
};

// Callbacks for cases where only the outgoing request matters.
const NetworkManager::Success kIgnoreAnswer = [](const json&) {};
const NetworkManager::Fail kIgnoreFailure = [](const NSError&) {};

// The path and the exact field set of each case are the contract with the server, so a renamed,
// missing or additional field fails here.
TEST_F(ContentEndpointTest, EveryEndpointPostsItsOwnFieldsToItsPath) {
    // The expected ids are read from the build settings by index, and at() throws if the list is
    // too short for the index a case uses.
    const auto categoryId = [](int index) {
        return BuildSettings::list("staticCategoryIds").at(std::size_t(index));
    };
    // List type 3 expects entry 3, while type 7 expects entry 0: a type without an entry of its
    // own falls back to the first one.
    const auto listId = [](int index) { return BuildSettings::list("staticListIds").at(std::size_t(index)); };
    const auto ignoreCompletion = [](const json*, bool) {};
    struct Case {
        std::string path;
        std::function<void()> call;
        Fields fields;
    };
    // No routes are set here, so the stub answers 404; the callbacks ignore that and the request
    // is recorded all the same. Cases with an empty field list expect the common fields alone:
    // category type 8 and an empty group id leave categoryId out instead of sending it empty. The
    // page and size given to the group call are not sent either.
    const Case cases[] = {
        {"/search/searchLivePhoto.do",
         [] {
             // The search word has a space and non-ASCII characters, so it arrives intact only if
             // form encoding and decoding agree. The leading true travels as the text "true" in
             // usKey.
             NetworkManager::getSearchResultWithIsHotSearchWord(true, "海 边", "2", "24", kIgnoreAnswer,
                                                                kIgnoreFailure);
         },
         {{"key", "海 边"}, {"page", "2"}, {"pageSize", "24"}, {"usKey", "true"}}},
        {"/search/getPageHotSearchs.do",
         [] { NetworkManager::getHotSearchWithPage("1", "20", kIgnoreAnswer, kIgnoreFailure); },
         {{"page", "1"}, {"pageSize", "20"}}},
        {"/liveWallpaper/getHotSyn.do",
         [] { NetworkManager::getHotTagsSuccess(kIgnoreAnswer, kIgnoreFailure); },
         {{"page", "1"}, {"pageSize", "50"}}},
        {"/liveWallpaper/syneretizeImgs.do",
         [] {
             // The tag text is an argument only: the expected fields hold the tag id but not the
             // text, and the exact comparison would show it if it were sent.
             NetworkManager::getTagLivePhotoWithTagTxt("风景", "T-100", "3", "24", kIgnoreAnswer,
                                                       kIgnoreFailure);
         },
         {{"syneretizeId", "T-100"}, {"page", "3"}, {"pageSize", "24"}}},
        {"/liveWallpaper/download.do",
         [] { NetworkManager::getWallpapersDownloadWithWithImgId("50101", kIgnoreAnswer, kIgnoreFailure); },
         {{"imgId", "50101"}}},
        {"/liveWallpaper/type/list.do",
         [] { NetworkManager::getDodoRadaduSortWithSuccess(kIgnoreAnswer, kIgnoreFailure); },
         {{"language", "zh-Hans"}}},
        {"/liveWallpaper/list.do",
         [] { NetworkManager::getDodoRadaduListWithTypeId("7", 3, kIgnoreAnswer, kIgnoreFailure); },
         {{"typeId", "7"}, {"page", "3"}, {"pageSize", "12"}}},
        {"/liveWallpaper/list.do",
         [] { NetworkManager::getFeaturedListWithFeaturedId("hot", 2, "24", kIgnoreAnswer, kIgnoreFailure); },
         {{"typeId", "hot"}, {"page", "2"}, {"pageSize", "24"}}},
        {"/liveWallpaper/getCollects.do",
         [] { NetworkManager::getMyCollectListWithPage(4, kIgnoreAnswer, kIgnoreFailure); },
         {{"page", "4"}, {"pageSize", "12"}}},
        {"/liveWallpaper/v3/collect.do",
         [] {
             // A null completion is allowed: the request must go out without anyone waiting for
             // its result.
             NetworkManager::collectDisV3LivepaersWithObjectId("50101", "1", "live_hot", "3", "2", "M-1",
                                                               nullptr);
         },
         {{"objId", "50101"},
          {"type", "1"},
          {"statDataTypeKey", "live_hot"},
          {"statDataType", "3"},
          {"moduleType", "2"},
          {"moduleCode", "M-1"}}},
        {"/liveWallpaper/collect.do",
         [] { NetworkManager::collectDisLivepaersWithObjectId("50101", "0", "live_hot", "3", nullptr); },
         {{"objId", "50101"}, {"type", "0"}, {"statDataTypeKey", "live_hot"}, {"statDataType", "3"}}},
        {"/action/user/deaAction.do",
         [] { NetworkManager::livepaperActionWithModuleType("2", "3", "M-1", "首页", "50101"); },
         {{"moduleType", "2"},
          {"actionType", "3"},
          {"moduleCode", "M-1"},
          {"moduleTxt", "首页"},
          {"videoId", "50101"}}},
        {"/stat/user/action.do",
         [] { NetworkManager::browsePaperWithImgId("50101", "live_hot", "3"); },
         {{"imgId", "50101"}, {"action", "2"}, {"statDataTypeKey", "live_hot"}, {"statDataType", "3"}}},
        {"/dynamic-wallpaper-api/downloadFail/record.do",
         [] {
             NetworkManager::recordDownloadFailWithPaperId("S-1", "http://cdn/a.jpg", "http://cdn/a-s.jpg");
         },
         {{"resId", "S-1"}, {"downloadUrl", "http://cdn/a.jpg"}, {"previewUrl", "http://cdn/a-s.jpg"}}},
        {"/dynamic-wallpaper-api/api/categoryImage/categoryInfo.do",
         [=] { NetworkManager::requestStaticPaperGetCategoryInfoWithCategoryType(5, ignoreCompletion); },
         {{"categoryId", categoryId(5)}}},
        {"/dynamic-wallpaper-api/api/categoryImage/categoryInfo.do",
         [=] { NetworkManager::requestStaticPaperGetCategoryInfoWithCategoryType(8, ignoreCompletion); },
         {}},
        {"/dynamic-wallpaper-api/api/categoryGroupImage/getGroupImg.do",
         [=] { NetworkManager::requestStaticPaperGetGroupImgWithCategoryId("G-1", 2, 50, ignoreCompletion); },
         {{"categoryId", "G-1"}}},
        {"/dynamic-wallpaper-api/api/categoryGroupImage/getGroupImg.do",
         [=] { NetworkManager::requestStaticPaperGetGroupImgWithCategoryId("", 1, 50, ignoreCompletion); },
         {}},
        {"/dynamic-wallpaper-api/api/categoryImage/detail.do",
         [=] { NetworkManager::requestStaticPaperListWithCateogryIdType(3, 2, 12, ignoreCompletion); },
         {{"categoryId", listId(3)}, {"page", "2"}, {"pageSize", "12"}}},
        {"/dynamic-wallpaper-api/api/categoryImage/detail.do",
         [=] { NetworkManager::requestStaticPaperListWithCateogryIdType(7, 1, 12, ignoreCompletion); },
         {{"categoryId", listId(0)}, {"page", "1"}, {"pageSize", "12"}}},
        {"/dynamic-wallpaper-api/api/search/detail.do",
         [=] { NetworkManager::requestStaticPaperSearchWithSearchKey("猫", 1, 18, ignoreCompletion); },
         {{"searchKey", "猫"}, {"page", "1"}, {"pageSize", "18"}}},
        {"/dynamic-wallpaper-api/all/getAction.do",
         [=] { NetworkManager::requestStaticPaperCollectListWithPage(2, 12, ignoreCompletion); },
         {{"biz", "0"}, {"action", "1"}, {"page", "2"}, {"pageSize", "12"}}},
        {"/dynamic-wallpaper-api/all/doAction.do",
         [=] {
             // The time goes through both conversions: its digits become "2021-03-01 10:00:00" and
             // are read as local time, UTC+8 in the tests. That is 02:00 UTC, hence 1614564000.
             // The biz value is not an argument but fixed by the method.
             NetworkManager::requestStaticPaperUseActionWithActionType(
                 "1", "T-9", "S-1", true, "R-1", "2021-03-01T10:00:00.000+0000", "1", ignoreCompletion);
         },
         {{"action", "1"},
          {"type_id", "T-9"},
          {"id", "S-1"},
          {"biz", "0"},
          {"isCancel", "true"},
          {"relationId", "R-1"},
          {"inTime", "1614564000"},
          {"type", "1"}}},
    };
    // The common fields are taken from the method that requests use, so the cases need not repeat
    // device or version values. Reading each as a string throws if a common value has another JSON
    // type.
    const Fields common = [] {
        Fields names;
        const json dic = NetworkManager::getCommonDic(json::object());
        for (const auto& [key, value] : dic.items()) names[key] = value.get<std::string>();
        return names;
    }();
    // The cases run one after another, each waiting for its own request, which is what lets the
    // count in sent tell them apart.
    for (const auto& c : cases) {
        const RecordedRequest request = sent(c.path, c.call);
        Fields expected = c.fields;
        expected.insert(common.begin(), common.end());
        Fields own = request.fields;
        // These four are added while the envelope is made, so they are missing from getCommonDic's
        // result. An erase count of 1 proves that each was present, and removing them leaves only
        // fields with predictable values.
        for (const char* added : {"timestamp", "nonceStr", "cipherTxt", "sign"})
            EXPECT_EQ(own.erase(added), 1u) << c.path;
        EXPECT_EQ(own, expected) << c.path;
    }
}

TEST_F(ContentEndpointTest, TheTemplateListIsAPlainPostOfThePublicServiceParameters) {
    // The answer needs a zero code for the success callback, which is the one the test waits for.
    backend.answerJSON("/common/app/recommend.do", {{"code", 0}, {"data", {{"list", json::array()}}}});
    bool answered = false;
    NetworkManager::getTemDesSRCWithSuccess([&](const json&) { answered = true; }, kIgnoreFailure);
    waitUntil([&] { return answered; });
    const auto request = backend.lastRequestTo("/common/app/recommend.do");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->field("iphoneManufacturer"), ToolMgr::getDeviceType());
    EXPECT_EQ(request->field("productId"), BuildSettings::string("productId"));
    // The template list bypasses the content envelope, so none of its four fields may appear,
    // although the call belongs to the same class as the signed ones.
    for (const char* absent : {"cipherTxt", "sign", "timestamp", "nonceStr"})
        EXPECT_FALSE(request->hasField(absent));
}

TEST_F(ContentEndpointTest, BooleanAnswersAreYesOnlyForAPresentZeroCode) {
    // A zero counts as a number or as the text "0". The near misses must not pass: null and a
    // missing code are not zero, 0.5 must not be cut down to 0, "ok" must not be parsed as 0, and
    // an array has no code at all.
    const std::pair<std::string, bool> answers[] = {
        {R"({"code":0})", true},     {R"({"code":"0"})", true},
        {R"({"code":1})", false},    {R"({})", false},
        {R"({"code":null})", false}, {R"({"code":"ok"})", false},
        {R"({"code":0.5})", false},  {R"([])", false},
    };
    for (const auto& [body, expected] : answers) {
        backend.answerRaw("/liveWallpaper/v3/collect.do", body);
        // The optional keeps "no answer yet" apart from an answer of false. Each round waits for
        // it before the next one replaces the answer on the same path.
        std::optional<bool> result;
        NetworkManager::collectDisV3LivepaersWithObjectId("50101", "1", "k", "3", "2", "M",
                                                          [&](bool ok) { result = ok; });
        waitUntil([&] { return result.has_value(); });
        EXPECT_EQ(*result, expected) << body;
    }
    // The body alone would mean yes, but status 500 decides first, so the result is false.
    backend.answerRaw("/liveWallpaper/collect.do", R"({"code":0})", 500);
    std::optional<bool> result;
    NetworkManager::collectDisLivepaersWithObjectId("50101", "1", "k", "3", [&](bool ok) { result = ok; });
    waitUntil([&] { return result.has_value(); });
    EXPECT_FALSE(*result);
}

TEST_F(ContentEndpointTest, CompletionFormPassesEveryAnswerAndNothingOnFailure) {
    const std::string path = "/dynamic-wallpaper-api/api/categoryImage/detail.do";
    backend.answerJSON(path, {{"code", 1}, {"msg", "no"}});
    std::optional<json> answer;
    bool arrived = false;
    int calls = 0;
    // The flag says that an answer arrived, not that the server agreed: code 1 still comes with
    // true. The value is copied because it is examined after the callback has returned.
    const auto completion = [&](const json* value, bool ok) {
        ++calls;
        answer = value ? std::optional<json>(*value) : std::nullopt;
        arrived = ok;
    };
    NetworkManager::requestStaticPaperListWithCategoryId("C-1", 1, 12, completion);
    waitUntil([&] { return calls == 1; });
    EXPECT_TRUE(arrived);
    EXPECT_EQ((*answer)["code"], 1);

    backend.answerRaw(path, "gateway down", 502, "text/plain");
    NetworkManager::requestStaticPaperListWithCategoryId("C-1", 1, 12, completion);
    // Waiting for the second call keeps the values of the first from being taken for the result of
    // the failed request.
    waitUntil([&] { return calls == 2; });
    EXPECT_FALSE(arrived);
    EXPECT_FALSE(answer);
}

// An item without an id sends nothing about it; callers still hear back, later, on the main queue.
TEST_F(ContentEndpointTest, ItemsWithoutAnIdSendNoRequest) {
    // Besides the empty text, blanks and the printed forms of a null object count as no id.
    for (const std::string& id :
         {std::string(), std::string("(null)"), std::string("<null>"), std::string("  ")}) {
        std::optional<NSError> downloadFailure;
        std::optional<bool> favourite, oldFavourite;
        std::optional<bool> action;
        NetworkManager::getWallpapersDownloadWithWithImgId(id, kIgnoreAnswer,
                                                           [&](const NSError& e) { downloadFailure = e; });
        NetworkManager::collectDisV3LivepaersWithObjectId(id, "1", "k", "3", "2", "M",
                                                          [&](bool ok) { favourite = ok; });
        NetworkManager::collectDisLivepaersWithObjectId(id, "1", "k", "3",
                                                        [&](bool ok) { oldFavourite = ok; });
        // Flag and pointer are folded into one value, so action is false only when the flag is
        // false and the answer is null.
        NetworkManager::requestStaticPaperUseActionWithActionType(
            "1", "T", id, false, "R", "", "1", [&](const json* answer, bool ok) { action = ok || answer; });
        // These three take no callback, so the final count of zero is the only sign that they sent
        // nothing.
        NetworkManager::livepaperActionWithModuleType("2", "1", "M", "首页", id);
        NetworkManager::browsePaperWithImgId(id, "k", "3");
        NetworkManager::recordDownloadFailWithPaperId(id, "http://cdn/a.jpg", "http://cdn/a-s.jpg");
        // The optionals are tested for presence here, not for their values: a callback that had
        // already run with false would fail this check too.
        EXPECT_FALSE(downloadFailure || favourite || oldFavourite || action)
            << "synchronous for '" << id << "'";
        waitUntil([&] { return downloadFailure && favourite && oldFavourite && action; });
        EXPECT_EQ(downloadFailure->domain, NetworkManager::kErrorDomain);
        EXPECT_FALSE(*favourite || *oldFavourite || *action);
    }
    // Checked once after all ids, so a single request from any round fails the test.
    EXPECT_EQ(backend.count(), 0u);
}

TEST_F(ContentEndpointTest, ItemTimesAreSentAsLocalWallClockSeconds) {
    // The tests run in Asia/Shanghai (UTC+8): the digits are read as local time.
    EXPECT_EQ(NetworkManager::getLocalDateFormateUTCDate("2021-03-01T10:00:00.000+0000"),
              "2021-03-01 10:00:00");
    // The digits are taken as Shanghai time, eight hours ahead of UTC; reading them as UTC would
    // give 1614592800.
    EXPECT_EQ(NetworkManager::cTimestampFromString("2021-03-01 10:00:00"), "1614564000");
    // A date without a time of day gives an empty text, and an empty text gives "0", so neither
    // step throws or invents a time.
    EXPECT_EQ(NetworkManager::getLocalDateFormateUTCDate("2021-03-01"), "");
    EXPECT_EQ(NetworkManager::cTimestampFromString(""), "0");
}

}  // namespace
