/*
 * Builds the backend's form requests and hands them to NetDataMgr. A typical operation gathers its
 * own text fields, sendSigned overlays the common parameters, wraps the result in the signed
 * envelope and posts it, and the sendSigned variants differ only in how they report the outcome.
 * The template list bypasses that path and posts its parameters plain. Operations tied to one item
 * test its id first, and those with a block still answer when nothing is sent. Nothing is cached
 * between calls: every request is built from its arguments, the build settings and ToolMgr at that
 * moment.
 */
#include "Backend/NetworkManager.hpp"

#include "Backend/EncryptDecryptMgr.hpp"
#include "Backend/PublicServiceNetMgr.hpp"
#include "Common/SafetyDic.hpp"
#include "Common/ToolMgr.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/NSDate.hpp"
#include "Foundation/NSFileManager.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Network/Reachability.hpp"

namespace {

// The base and path are joined as plain text with no separator added, so the path must bring its
// own leading slash.
std::string liveApi(const std::string& path) {
    return BuildSettings::string("liveApiBase") + path;
}
std::string staticApi(const std::string& path) {
    return BuildSettings::string("staticApiBase") + path;
}

// A failure that happens before anything is sent still reaches the caller later, on the main queue,
// like every other answer.
void failLater(NetworkManager::Fail fail, NSError error) {
    // An empty Fail queues nothing. This is how a report, which passes no blocks, is dropped
    // quietly when its envelope cannot be made.
    if (!fail) return;
    // Queuing instead of calling directly means the block cannot run before the operation has
    // returned, so a caller may finish its own set-up after the call even when the request was
    // refused at once. Both objects are moved into the task because the caller's copies may be
    // gone by then.
    DispatchQueue::main()->async([fail = std::move(fail), error = std::move(error)] { fail(error); });
}

// own fields → common parameters → signed envelope → POST. A request whose envelope cannot be made is
// not sent.
void sendSigned(const std::string& url, const nlohmann::json& fields, NetworkManager::Success success,
                NetworkManager::Fail fail) {
    // The common parameters have to be merged before this step, since the envelope is made from
    // the complete set and only its result is posted. Fields added to the form afterwards would
    // travel outside the envelope.
    const auto form = EncryptDecryptMgr::businessEncryptRSAParameter(NetworkManager::getCommonDic(fields));
    if (!form) {
        failLater(std::move(fail), EncryptDecryptMgr::envelopeError());
        return;
    }
    // From here the outcome belongs to NetDataMgr, which calls either success or fail. Neither
    // block was used on the early return above, so the two paths cannot both report.
    NetworkManager::getNetDataWithURL(url, *form, std::move(success), std::move(fail));
}

// Form B.
void sendSignedBool(const std::string& url, const nlohmann::json& fields, NetworkManager::Complete complete) {
    // Two closures need the same block, and std::function requires its targets to be copyable, so
    // both hold a shared pointer to one copy. Only one of them runs per request, and the block is
    // released when the last closure goes.
    auto shared = std::make_shared<NetworkManager::Complete>(std::move(complete));
    sendSigned(
        url, fields,
        [shared](const nlohmann::json& answer) {
            // An answer that arrived but carries a non-zero or absent "code" yields false, the
            // same as a transport failure. Callers of this form cannot tell the two apart.
            if (*shared) (*shared)(NetworkManager::isSuccessAnswer(&answer));
        },
        [shared](const NSError&) {
            // The error is dropped here, since a bool has no room for it.
            if (*shared) (*shared)(false);
        });
}

// Form C.
void sendSignedCompletion(const std::string& url, const nlohmann::json& fields,
                          NetworkManager::Completion completion) {
    // Shared between the two outcome closures for the same reason as in sendSignedBool.
    auto shared = std::make_shared<NetworkManager::Completion>(std::move(completion));
    sendSigned(
        url, fields,
        [shared](const nlohmann::json& answer) {
            // The flag says only that an answer arrived. A refusal by the server also comes as
            // true, so the receiver has to test "code" itself, for instance with isZeroCodeAnswer.
            // The pointer refers to the caller's answer and must not be kept after the block
            // returns; copy the JSON if it is needed later.
            if (*shared) (*shared)(&answer, true);
        },
        [shared](const NSError&) {
            if (*shared) (*shared)(nullptr, false);
        });
}

// Form D.
void sendSignedReport(const std::string& url, const nlohmann::json& fields) {
    // With both blocks empty, a failed report is neither retried nor noticed.
    sendSigned(url, fields, nullptr, nullptr);
}

// Gate for operations that act on one item: a false result stops them before any request is built.
bool hasId(const std::string& id) {
    return ToolMgr::qvIsHaveString(id);
}

// Decides whether a cached download can be reused. NetDataMgr::downloadToPath puts a file at its
// path only once the transfer is complete, so presence is enough to prove completeness. A
// directory of that name or an empty file does not count and leads to a new download.
bool isCompleteFile(const std::string& path) {
    const auto attributes = NSFileManager::defaultManager().attributesOfItemAtPath(path);
    return attributes && attributes->fileType == NSFileType::Regular && attributes->fileSize > 0;
}

}  // namespace

// --- Envelope and sending ------------------------------------------------------------------------------

nlohmann::json NetworkManager::getCommonDic(const nlohmann::json& params) {
    // Works on a copy, so the caller's object stays unchanged. Anything that is not an object,
    // such as null or an array, is replaced by an empty one, because assigning by text key to an
    // array or a scalar would throw.
    nlohmann::json dic = params.is_object() ? params : nlohmann::json::object();
    // These assignments come after the copy, so they win: a caller's own "version" or "token" is
    // overwritten. An endpoint field must therefore not reuse one of these names.
    dic["version"] = ToolMgr::getAppVersion();
    dic["osType"] = "ios";
    dic["channel"] = "appstore";
    dic["vestId"] = BuildSettings::string("vestId");
    dic["productId"] = BuildSettings::string("productId");
    // Read anew for each request, so a changed token takes effect with the next call.
    dic["token"] = ToolMgr::getKleyClhainPlublicSlerviceTlolklen();
    dic["phoneType"] = ToolMgr::getDeviceType();
    dic["udid"] = ToolMgr::getAppBundleId() + ToolMgr::getDeviceTerminalId();
    return dic;
}

void NetworkManager::getNetDataWithURL(const std::string& url, const nlohmann::json& para,
                                       Success successBlock, Fail fail) {
    // The returned task is not kept, so a request started here cannot be cancelled by the caller.
    // NetDataMgr calls success for any readable JSON answer, including one whose "code" reports a
    // refusal.
    NetDataMgr::AFHttpDataTaskPostMethodWithURLString(url, para, std::move(successBlock), std::move(fail));
}

bool NetworkManager::isSuccessAnswer(const nlohmann::json* answer) {
    // Form C passes nullptr when no answer arrived, so a completion block can hand its pointer
    // straight to this test.
    if (!answer) return false;
    const nlohmann::json* code = qvSafetyObjectForKey(*answer, "code");
    if (!code) return false;
    // Compared as a double, so a fractional code such as 0.5 is not rounded down to success.
    if (code->is_number()) return code->get<double>() == 0;
    // A boolean, null, array or object is no success, even where it might loosely read as zero.
    if (!code->is_string()) return false;
    // The code may also arrive as text: "0" parses to 0 and passes, "1" parses but fails, and "ok"
    // gives no number and fails.
    const auto number = NSNumberFormatter().numberFromString(code->get<std::string>());
    return number && *number == 0;
}

bool NetworkManager::isZeroCodeAnswer(const nlohmann::json* answer) {
    if (!answer) return false;
    const nlohmann::json* code = qvSafetyObjectForKey(*answer, "code");
    // This is the difference from isSuccessAnswer: for an answer without a "code", such as
    // {"data": []}, this test gives true and the other false.
    if (!code) return true;
    // A code that reads as no integer refuses; one beyond 64 bits clamps, never to 0.
    return qvSafetyIntegerAs<long long>(code) == 0;
}

NSError NetworkManager::missingIdError() {
    return NSError(kErrorDomain, -2, "the item has no id");
}

// --- Live wallpapers and search ------------------------------------------------------------------------

void NetworkManager::getSearchResultWithIsHotSearchWord(bool isHotSearchWord, const std::string& searchStr,
                                                        const std::string& page, const std::string& pageSize,
                                                        Success success, Fail fail) {
    // The flag travels as the text "true" or "false", not as a JSON boolean, in keeping with the
    // other fields, which are all text.
    sendSigned(liveApi("/search/searchLivePhoto.do"),
               {{"key", searchStr},
                {"page", page},
                {"pageSize", pageSize},
                {"usKey", isHotSearchWord ? "true" : "false"}},
               std::move(success), std::move(fail));
}

void NetworkManager::getHotSearchWithPage(const std::string& page, const std::string& pageSize,
                                          Success success, Fail fail) {
    sendSigned(liveApi("/search/getPageHotSearchs.do"), {{"page", page}, {"pageSize", pageSize}},
               std::move(success), std::move(fail));
}

void NetworkManager::getHotTagsSuccess(Success success, Fail fail) {
    // The page is fixed, so one call asks for at most the first 50 entries and there is no way to
    // request more.
    sendSigned(liveApi("/liveWallpaper/getHotSyn.do"), {{"page", "1"}, {"pageSize", "50"}},
               std::move(success), std::move(fail));
}

void NetworkManager::getTagLivePhotoWithTagTxt(const std::string& tagTxt, const std::string& tagId,
                                               const std::string& page, const std::string& pageSize,
                                               Success success, Fail fail) {
    sendSigned(liveApi("/liveWallpaper/syneretizeImgs.do"),
               {{"syneretizeId", tagId}, {"page", page}, {"pageSize", pageSize}}, std::move(success),
               std::move(fail));
}

void NetworkManager::getWallpapersDownloadWithWithImgId(const std::string& imgId, Success success,
                                                        Fail fail) {
    // The refusal goes through failLater, so fail runs on the main queue after this function has
    // returned, just as a transport error would.
    if (!hasId(imgId)) return failLater(std::move(fail), missingIdError());
    sendSigned(liveApi("/liveWallpaper/download.do"), {{"imgId", imgId}}, std::move(success),
               std::move(fail));
}

void NetworkManager::getTemDesSRCWithSuccess(Success success, Fail fail) {
    // Posts directly instead of through sendSigned: the parameters come from PublicServiceNetMgr
    // rather than getCommonDic, and no envelope is made. Routing this call through sendSigned
    // would change both the field set and the form the server receives.
    getNetDataWithURL(BuildSettings::string("commonApiBase") + "/app/recommend.do",
                      PublicServiceNetMgr::getPublicServiceCommonDic(nlohmann::json::object()),
                      std::move(success), std::move(fail));
}

void NetworkManager::getDodoRadaduSortWithSuccess(Success success, Fail failBlock) {
    sendSigned(liveApi("/liveWallpaper/type/list.do"), {{"language", "zh-Hans"}}, std::move(success),
               std::move(failBlock));
}

void NetworkManager::getDodoRadaduListWithTypeId(const std::string& typeId, int page, Success success,
                                                 Fail failBlock) {
    // The page size is fixed at 12, so a caller that works out whether more pages exist has to
    // count with 12. getFeaturedListWithFeaturedId uses the same endpoint with a size of the
    // caller's choice.
    sendSigned(liveApi("/liveWallpaper/list.do"),
               {{"typeId", typeId}, {"page", std::to_string(page)}, {"pageSize", "12"}}, std::move(success),
               std::move(failBlock));
}

void NetworkManager::getFeaturedListWithFeaturedId(const std::string& featuredId, long page,
                                                   const std::string& pageSize, Success success,
                                                   Fail failBlock) {
    sendSigned(liveApi("/liveWallpaper/list.do"),
               {{"typeId", featuredId}, {"page", std::to_string(page)}, {"pageSize", pageSize}},
               std::move(success), std::move(failBlock));
}

void NetworkManager::getMyCollectListWithPage(int page, Success success, Fail failBlock) {
    sendSigned(liveApi("/liveWallpaper/getCollects.do"), {{"page", std::to_string(page)}, {"pageSize", "12"}},
               std::move(success), std::move(failBlock));
}

void NetworkManager::collectDisV3LivepaersWithObjectId(const std::string& objectId, const std::string& type,
                                                       const std::string& statDataTypeKey,
                                                       const std::string& statDataType,
                                                       const std::string& moduleType,
                                                       const std::string& moduleCode,
                                                       Complete completeBlock) {
    if (!hasId(objectId)) {
        // failLater takes a Fail, so the boolean block is wrapped in one that ignores the error
        // and reports false. The wrapper itself is never empty, which is why the test for an empty
        // completeBlock has to sit inside it.
        failLater(
            [completeBlock](const NSError&) {
                if (completeBlock) completeBlock(false);
            },
            missingIdError());
        return;
    }
    // The joined path reads "/liveWallpaper/v3/collect.do" after the base. Unlike the older
    // operation below, this one also sends the module type and code.
    sendSignedBool(liveApi("/") + "liveWallpaper/v3/collect.do",
                   {{"moduleType", moduleType},
                    {"moduleCode", moduleCode},
                    {"objId", objectId},
                    {"type", type},
                    {"statDataTypeKey", statDataTypeKey},
                    {"statDataType", statDataType}},
                   std::move(completeBlock));
}

void NetworkManager::collectDisLivepaersWithObjectId(const std::string& objectId, const std::string& type,
                                                     const std::string& statDataTypeKey,
                                                     const std::string& statDataType,
                                                     Complete completeBlock) {
    if (!hasId(objectId)) {
        // Same adaptation as in the v3 operation: the missing id becomes a later false on the main
        // queue.
        failLater(
            [completeBlock](const NSError&) {
                if (completeBlock) completeBlock(false);
            },
            missingIdError());
        return;
    }
    sendSignedBool(liveApi("/liveWallpaper/collect.do"),
                   {{"objId", objectId},
                    {"type", type},
                    {"statDataTypeKey", statDataTypeKey},
                    {"statDataType", statDataType}},
                   std::move(completeBlock));
}

void NetworkManager::livepaperActionWithModuleType(const std::string& moduleType,
                                                   const std::string& actionType,
                                                   const std::string& moduleCode,
                                                   const std::string& moduleTxt, const std::string& videoId) {
    // A report has no block to inform, so one without an id simply ends here.
    if (!hasId(videoId)) return;
    sendSignedReport(liveApi("/action/user/deaAction.do"), {{"moduleType", moduleType},
                                                            {"actionType", actionType},
                                                            {"moduleCode", moduleCode},
                                                            {"moduleTxt", moduleTxt},
                                                            {"videoId", videoId}});
}

void NetworkManager::browsePaperWithImgId(const std::string& imgId, const std::string& statDataTypeKey,
                                          const std::string& statDataType) {
    if (!hasId(imgId)) return;
    sendSignedReport(liveApi("/stat/user/action.do"), {{"imgId", imgId},
                                                       {"action", "2"},
                                                       {"statDataTypeKey", statDataTypeKey},
                                                       {"statDataType", statDataType}});
}

// --- Static wallpapers -----------------------------------------------------------------------------------

void NetworkManager::recordDownloadFailWithPaperId(const std::string& paperId, const std::string& downloadUrl,
                                                   const std::string& previeUrl) {
    if (!hasId(paperId)) return;
    sendSignedReport(staticApi("/downloadFail/record.do"),
                     {{"resId", paperId}, {"downloadUrl", downloadUrl}, {"previewUrl", previeUrl}});
}

std::string NetworkManager::staticCategoryIdAtIndex(int categoryType) {
    const auto ids = BuildSettings::list("staticCategoryIds");
    // With three configured ids, 0 to 2 select one, while -1 and 3 give the empty text. The sign
    // is tested before the cast, because a negative int turned into std::size_t becomes a huge
    // value.
    if (categoryType < 0 || std::size_t(categoryType) >= ids.size()) return {};
    return ids[std::size_t(categoryType)];
}

void NetworkManager::requestStaticPaperGetCategoryInfoWithCategoryType(int categoryType,
                                                                       Completion completionBlock) {
    nlohmann::json fields = nlohmann::json::object();
    const std::string categoryId = staticCategoryIdAtIndex(categoryType);
    // The field is left out rather than sent empty, so the server sees a request without a
    // category instead of one with a blank category.
    if (!categoryId.empty()) fields["categoryId"] = categoryId;
    sendSignedCompletion(staticApi("/api/categoryImage/categoryInfo.do"), fields, std::move(completionBlock));
}

void NetworkManager::requestStaticPaperGetGroupImgWithCategoryId(const std::string& categoryId, int page,
                                                                 int pageSize, Completion completionBlock) {
    nlohmann::json fields = nlohmann::json::object();
    if (!categoryId.empty()) fields["categoryId"] = categoryId;
    sendSignedCompletion(staticApi("/api/categoryGroupImage/getGroupImg.do"), fields,
                         std::move(completionBlock));
}

void NetworkManager::requestStaticPaperListWithCateogryIdType(unsigned long categoryIdType, int page,
                                                              int pageSize, Completion completionBlock) {
    // Falls back where staticCategoryIdAtIndex gives up: with three ids, index 5 selects the
    // first. Only an empty setting leaves listId empty, and the request is then still sent with an
    // empty "categoryId".
    const auto ids = BuildSettings::list("staticListIds");
    std::string listId;
    if (categoryIdType < ids.size())
        listId = ids[categoryIdType];
    else if (!ids.empty())
        listId = ids.front();
    requestStaticPaperListWithCategoryId(listId, page, pageSize, std::move(completionBlock));
}

void NetworkManager::requestStaticPaperListWithCategoryId(const std::string& categoryId, int page,
                                                          int pageSize, Completion completionBlock) {
    sendSignedCompletion(
        staticApi("/api/categoryImage/detail.do"),
        {{"categoryId", categoryId}, {"page", std::to_string(page)}, {"pageSize", std::to_string(pageSize)}},
        std::move(completionBlock));
}

void NetworkManager::requestStaticPaperSearchWithSearchKey(const std::string& searchKey, int page,
                                                           int pageSize, Completion completionBlock) {
    sendSignedCompletion(
        staticApi("/api/search/detail.do"),
        {{"searchKey", searchKey}, {"page", std::to_string(page)}, {"pageSize", std::to_string(pageSize)}},
        std::move(completionBlock));
}

void NetworkManager::requestStaticPaperCollectListWithPage(int page, int pageSize,
                                                           Completion completionBlock) {
    sendSignedCompletion(staticApi("/all/getAction.do"),
                         {{"biz", "0"},
                          {"action", "1"},
                          {"page", std::to_string(page)},
                          {"pageSize", std::to_string(pageSize)}},
                         std::move(completionBlock));
}

void NetworkManager::requestStaticPaperUseActionWithActionType(
    const std::string& actionType, const std::string& typeId, const std::string& imgId, bool isCollect,
    const std::string& relationId, const std::string& inTime, const std::string& type,
    Completion completionBlock) {
    if (!hasId(imgId)) {
        // The completion receives nullptr and false, the same pair as after a transport failure,
        // so the receiver needs no separate case for a missing id.
        failLater(
            [completionBlock](const NSError&) {
                if (completionBlock) completionBlock(nullptr, false);
            },
            missingIdError());
        return;
    }
    sendSignedCompletion(staticApi("/all/doAction.do"),
                         {{"action", actionType},
                          {"type_id", typeId},
                          {"id", imgId},
                          {"biz", "0"},
                          {"isCancel", isCollect ? "true" : "false"},
                          {"relationId", relationId},
                          {"inTime", cTimestampFromString(getLocalDateFormateUTCDate(inTime))},
                          {"type", type}},
                         std::move(completionBlock));
}

std::string NetworkManager::getLocalDateFormateUTCDate(const std::string& utcDate) {
    NSDateFormatter reader;
    // "+0000" is literal text: the digits are taken as local wall-clock time, as the server means them.
    reader.dateFormat = "yyyy-MM-dd'T'HH:mm:ss.000+0000";
    // Reader and writer both use local time, so the clock digits come out unchanged and only the
    // layout differs. Setting a time zone on just one of them would shift the result.
    const auto date = reader.dateFromString(utcDate);
    if (!date) return {};
    NSDateFormatter writer;
    writer.dateFormat = "yyyy-MM-dd HH:mm:ss";
    return writer.stringFromDate(*date);
}

std::string NetworkManager::cTimestampFromString(const std::string& text) {
    NSDateFormatter reader;
    // This pattern must stay equal to the writer's pattern in getLocalDateFormateUTCDate, whose
    // output is read here. If they drift apart, the times sent with favourite actions turn into
    // "0".
    reader.dateFormat = "yyyy-MM-dd HH:mm:ss";
    const auto date = reader.dateFromString(text);
    if (!date) return "0";
    // The cast drops any fraction of a second. Dates before 1970 give a negative number.
    return std::to_string(static_cast<long>(date->timeIntervalSince1970()));
}

// --- Downloads and reachability ------------------------------------------------------------------------

void NetworkManager::downloadSRC(const std::string& url, const std::string& srcPath,
                                 NetDataMgr::ProgressBlock progressBlock,
                                 NetDataMgr::DownloadCompletion completionHandler,
                                 NetDataMgr::DownloadKind kind) {
    // The name depends on the URL alone, so asking again for the same URL finds the earlier file.
    // A URL that differs only in its query counts as another file and is fetched separately.
    const std::string path = stringByAppendingPathComponent(srcPath, NetDataMgr::localFileNameForURL(url));
    if (isCompleteFile(path)) {
        // The completion runs before downloadSRC returns, and progressBlock is not called at all.
        // A caller must not hold a lock that its completion also takes, nor rely on a progress
        // call to finish its display.
        if (completionHandler) completionHandler(path, nullptr);
        return;
    }
    // The folder has to exist before the transfer puts its file there. The flag asks for missing
    // parent folders to be created as well.
    NSFileManager::defaultManager().createDirectoryAtPath(srcPath, true);
    NetDataMgr::downloadToPath(url, path, std::move(progressBlock), std::move(completionHandler), kind);
}

bool NetworkManager::judgeHaveNetwork() {
    // Describes the connection at this moment only. A true result does not promise that the
    // backend can be reached, so requests still need their failure handling.
    return Reachability::reachabilityForInternetConnection()->currentReachabilityStatus() != NotReachable;
}
