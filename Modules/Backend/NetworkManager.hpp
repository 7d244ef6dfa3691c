#pragma once
// One class operation per content endpoint of the backend. Each builds the request's own fields, adds
// the common parameters and the signed envelope, posts the form and hands the raw JSON answer to the
// caller in one of four forms: A success(answer)/fail(error); B complete(ok) where ok means "code" is
// present and 0; C completion(answer or nullptr, arrived); D nothing. Callable from any thread;
// every block runs on the main queue, at most once. Also the cached download and the network test.

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "Backend/NetDataMgr.hpp"
#include "Foundation/NSError.hpp"

class NetworkManager {
public:
    using Success = std::function<void(const nlohmann::json& answer)>;
    using Fail = std::function<void(const NSError& error)>;
    using Complete = std::function<void(bool success)>;
    using Completion = std::function<void(const nlohmann::json* answer, bool success)>;

    // --- Envelope and sending ------------------------------------------------------------------------------
    // params plus "version", "osType", "channel", "vestId", "productId", "token", "phoneType" and "udid",
    // which replace fields of the same name.
    static nlohmann::json getCommonDic(const nlohmann::json& params);
    static void getNetDataWithURL(const std::string& url, const nlohmann::json& para, Success successBlock,
                                  Fail fail);
    // "code" present and 0: the rule of every boolean answer.
    static bool isSuccessAnswer(const nlohmann::json* answer);
    // "code" read as an integer is 0, an absent "code" reading as 0: the rule of the list answers. A
    // present "code" that reads as no integer ("ok", NaN) is a refusal.
    static bool isZeroCodeAnswer(const nlohmann::json* answer);

    // --- Live wallpapers and search (liveApiBase) ----------------------------------------------------------
    static void getSearchResultWithIsHotSearchWord(bool isHotSearchWord, const std::string& searchStr,
                                                   const std::string& page, const std::string& pageSize,
                                                   Success success, Fail fail);
    static void getHotSearchWithPage(const std::string& page, const std::string& pageSize, Success success,
                                     Fail fail);
    static void getHotTagsSuccess(Success success, Fail fail);
    static void getTagLivePhotoWithTagTxt(const std::string& tagTxt, const std::string& tagId,
                                          const std::string& page, const std::string& pageSize,
                                          Success success, Fail fail);
    // No request for an item without an id: fail gets the missing-id error.
    static void getWallpapersDownloadWithWithImgId(const std::string& imgId, Success success, Fail fail);
    // The template list: the public-service common parameters alone, plain (commonApiBase).
    static void getTemDesSRCWithSuccess(Success success, Fail fail);
    static void getDodoRadaduSortWithSuccess(Success success, Fail failBlock);
    static void getDodoRadaduListWithTypeId(const std::string& typeId, int page, Success success,
                                            Fail failBlock);
    static void getFeaturedListWithFeaturedId(const std::string& featuredId, long page,
                                              const std::string& pageSize, Success success, Fail failBlock);
    static void getMyCollectListWithPage(int page, Success success, Fail failBlock);
    // type "1" adds a favourite, "0" removes it; statDataType is the item's comType.
    static void collectDisV3LivepaersWithObjectId(const std::string& objectId, const std::string& type,
                                                  const std::string& statDataTypeKey,
                                                  const std::string& statDataType,
                                                  const std::string& moduleType,
                                                  const std::string& moduleCode, Complete completeBlock);
    static void collectDisLivepaersWithObjectId(const std::string& objectId, const std::string& type,
                                                const std::string& statDataTypeKey,
                                                const std::string& statDataType, Complete completeBlock);
    // Usage reports: fire and forget. actionType "1" browse, "3" download tapped.
    static void livepaperActionWithModuleType(const std::string& moduleType, const std::string& actionType,
                                              const std::string& moduleCode, const std::string& moduleTxt,
                                              const std::string& videoId);
    static void browsePaperWithImgId(const std::string& imgId, const std::string& statDataTypeKey,
                                     const std::string& statDataType);

    // --- Static wallpapers (staticApiBase) -------------------------------------------------------------
    static void recordDownloadFailWithPaperId(const std::string& paperId, const std::string& downloadUrl,
                                              const std::string& previeUrl);
    // The category id of the build's staticCategoryIds at the index; empty when out of range.
    static std::string staticCategoryIdAtIndex(int categoryType);
    // categoryId from staticCategoryIds at the index; none when out of range.
    static void requestStaticPaperGetCategoryInfoWithCategoryType(int categoryType,
                                                                  Completion completionBlock);
    // Page and page size are not sent; an empty id sends no "categoryId".
    static void requestStaticPaperGetGroupImgWithCategoryId(const std::string& categoryId, int page,
                                                            int pageSize, Completion completionBlock);
    // The list id of staticListIds at the index (the first one when out of range).
    static void requestStaticPaperListWithCateogryIdType(unsigned long categoryIdType, int page, int pageSize,
                                                         Completion completionBlock);
    static void requestStaticPaperListWithCategoryId(const std::string& categoryId, int page, int pageSize,
                                                     Completion completionBlock);
    static void requestStaticPaperSearchWithSearchKey(const std::string& searchKey, int page, int pageSize,
                                                      Completion completionBlock);
    static void requestStaticPaperCollectListWithPage(int page, int pageSize, Completion completionBlock);
    // isCollect: the item is a favourite now, so the action removes it ("isCancel" = "true"). inTime is
    // the item's server time, sent converted (cTimestampFromString of getLocalDateFormateUTCDate).
    static void requestStaticPaperUseActionWithActionType(const std::string& actionType,
                                                          const std::string& typeId, const std::string& imgId,
                                                          bool isCollect, const std::string& relationId,
                                                          const std::string& inTime, const std::string& type,
                                                          Completion completionBlock);
    // "2021-03-01T10:00:00.000+0000" read as local wall-clock time, written "yyyy-MM-dd HH:mm:ss"; "" when
    // unreadable.
    static std::string getLocalDateFormateUTCDate(const std::string& utcDate);
    // Seconds since 1970 of a local "yyyy-MM-dd HH:mm:ss" text; "0" when unreadable.
    static std::string cTimestampFromString(const std::string& text);

    // --- Downloads and reachability ------------------------------------------------------------------------
    // Downloads url into folder under NetDataMgr::localFileNameForURL(url). When a complete file is
    // already there, completes at once, on the calling thread, with its path and nothing fetched. kind
    // chooses the size limit of the transfer.
    static void downloadSRC(const std::string& url, const std::string& srcPath,
                            NetDataMgr::ProgressBlock progressBlock,
                            NetDataMgr::DownloadCompletion completionHandler,
                            NetDataMgr::DownloadKind kind = NetDataMgr::DownloadKind::Unspecified);
    static bool judgeHaveNetwork();

    // The error of a request that is not sent because its item has no id.
    static NSError missingIdError();
    static constexpr const char* kErrorDomain = "NetworkManagerErrorDomain";
};
