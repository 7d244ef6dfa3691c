/*
 * Answers the content API from the catalogue and the device's stored favourites. A request's path
 * selects a handler from a table of member pointers; the handler reads its form fields, asks the
 * catalogue for pointers to items and returns {"code", "msg", "data"}. Item lists go through
 * livePage() or staticPage(), which cut out one page and mark the device's favourites on copies of
 * the items. Favourite changes and usage reports go to the store, the one thing the handlers write
 * to. Errors are told by the "code" in the answer's body, with 0 for success.
 */
#include "LocalBackend/ContentEndpoints.hpp"

#include "Foundation/NSStringUtils.hpp"

using nlohmann::json;

namespace {

// Null data leaves the "data" key out altogether, so a plain acknowledgement is {"code": 0, "msg":
// "success"}. An empty array or object is not null and is still sent.
json success(json data = nullptr) {
    json answer = {{"code", 0}, {"msg", "success"}};
    if (!data.is_null()) answer["data"] = std::move(data);
    return answer;
}

json failure(int code, const std::string& message) {
    return {{"code", code}, {"msg", message}};
}

// A positive page number or size from its text, the fallback for anything else.
long positive(const FormFields& fields, const std::string& name, long fallback, long maximum) {
    // With a fallback of 12 and a maximum of 100, "" , "0" and "-3" give 12, "30" gives 30 and
    // "500" gives 100. The result is at least 1, which page() relies on when it divides by the
    // page size, and the upper bounds keep its index arithmetic small.
    const std::string text = fields.value(name);
    const long value = integerValue(text);
    if (text.empty() || value <= 0) return fallback;
    return std::min(value, maximum);
}

}  // namespace

// Keeps references to the catalogue and the store, so both must outlive this object. The settings
// are read here and not kept. Two collect paths share one handler.
ContentEndpoints::ContentEndpoints(const BackendSettings& settings, const ContentCatalog& catalog,
                                   DeviceStore& store)
    : catalog_(catalog), store_(store) {
    const std::string live = settings.basePath("liveApiBase");
    const std::string stat = settings.basePath("staticApiBase");
    routes_ = {
        {live + "/search/searchLivePhoto.do", &ContentEndpoints::searchLive},
        {live + "/search/getPageHotSearchs.do", &ContentEndpoints::hotWords},
        {live + "/liveWallpaper/getHotSyn.do", &ContentEndpoints::hotTags},
        {live + "/liveWallpaper/syneretizeImgs.do", &ContentEndpoints::tagItems},
        {live + "/liveWallpaper/download.do", &ContentEndpoints::download},
        {live + "/liveWallpaper/type/list.do", &ContentEndpoints::liveSorts},
        {live + "/liveWallpaper/list.do", &ContentEndpoints::liveList},
        {live + "/liveWallpaper/getCollects.do", &ContentEndpoints::liveFavourites},
        {live + "/liveWallpaper/v3/collect.do", &ContentEndpoints::collectLive},
        {live + "/liveWallpaper/collect.do", &ContentEndpoints::collectLive},
        {live + "/action/user/deaAction.do", &ContentEndpoints::liveAction},
        {live + "/stat/user/action.do", &ContentEndpoints::browse},
        {stat + "/downloadFail/record.do", &ContentEndpoints::downloadFail},
        {stat + "/api/categoryImage/categoryInfo.do", &ContentEndpoints::categoryInfo},
        {stat + "/api/categoryGroupImage/getGroupImg.do", &ContentEndpoints::groups},
        {stat + "/api/categoryImage/detail.do", &ContentEndpoints::staticList},
        {stat + "/api/search/detail.do", &ContentEndpoints::searchStatic},
        {stat + "/all/getAction.do", &ContentEndpoints::staticFavourites},
        {stat + "/all/doAction.do", &ContentEndpoints::staticAction},
    };
}

// The match is exact, so the path must come without a query string or trailing slash.
bool ContentEndpoints::handles(const std::string& path) const {
    return routes_.count(path) != 0;
}

json ContentEndpoints::answer(const std::string& path, const FormFields& fields, const std::string& device,
                              const std::string& cdnBase) const {
    auto route = routes_.find(path);
    // The 404 is a code inside the JSON body; it is reached when a caller has not asked handles()
    // first.
    if (route == routes_.end()) return failure(404, "no such endpoint");
    return (this->*(route->second))(fields, device, cdnBase);
}

// Loads the favourites once for the whole answer, then lets page() build copies for the items of
// the wanted page alone. The favourite test reads the id from the catalogue's item, not from the
// served copy, which has had keys removed.
json ContentEndpoints::livePage(const ContentCatalog::Items& items, const FormFields& fields,
                                const std::string& device, const std::string& cdnBase) const {
    const auto favourites = store_.favouriteSet(device, "live");
    return success(page(items, positive(fields, "page", 1, 100000), positive(fields, "pageSize", 12, 100),
                        [&](const json* item) {
                            json served = ContentCatalog::served(*item, cdnBase);
                            // The flag is a number, 1 or 0, and lives in the copy because the
                            // catalogue's items are shared by all devices.
                            served["collectionFlag"] =
                                favourites.count((*item)["id"].get<std::string>()) ? 1 : 0;
                            return served;
                        }));
}

// Works as livePage() does, but with the device's "static" favourites and with the flag under
// "collect". The two kinds of favourites are kept apart in the store, so an id must be looked up
// under its own kind.
json ContentEndpoints::staticPage(const ContentCatalog::Items& items, const FormFields& fields,
                                  const std::string& device, const std::string& cdnBase) const {
    const auto favourites = store_.favouriteSet(device, "static");
    return success(page(items, positive(fields, "page", 1, 100000), positive(fields, "pageSize", 12, 100),
                        [&](const json* item) {
                            json served = ContentCatalog::served(*item, cdnBase);
                            served["collect"] = favourites.count((*item)["id"].get<std::string>()) ? 1 : 0;
                            return served;
                        }));
}

// Stores the listed fields that the request really has; an absent one is left out rather than
// recorded as empty. The item id is passed on without a look-up in the catalogue, so a report on
// an unknown item is accepted.
json ContentEndpoints::report(const std::string& device, const std::string& kind, const std::string& itemId,
                              const FormFields& fields, const std::vector<std::string>& names) const {
    json recorded = json::object();
    for (const auto& name : names) {
        if (const std::string* value = fields.find(name)) recorded[name] = *value;
    }
    if (!store_.addReport(device, kind, itemId, recorded))
        return failure(kStoreFailed, "cannot store the report");
    return success();
}

json ContentEndpoints::searchLive(const FormFields& fields, const std::string& device,
                                  const std::string& cdn) const {
    return livePage(catalog_.searchLive(fields.value("key")), fields, device, cdn);
}

// The words hold neither addresses nor favourites, so they are sent as they are, and the device
// and CDN base go unused. The pointers stay valid because hotWords() returns a reference into the
// catalogue.
json ContentEndpoints::hotWords(const FormFields& fields, const std::string&, const std::string&) const {
    const auto& words = catalog_.hotWords();
    std::vector<const json*> items;
    for (const auto& word : words) items.push_back(&word);
    return success(page(items, positive(fields, "page", 1, 100000), positive(fields, "pageSize", 12, 100),
                        [](const json* word) { return *word; }));
}

// Pages over tags instead of items, with 50 to a page unless asked otherwise, and gives each tag a
// short preview of its pictures. The favourites are read once, before the tags are walked.
json ContentEndpoints::hotTags(const FormFields& fields, const std::string& device,
                               const std::string& cdn) const {
    const auto favourites = store_.favouriteSet(device, "live");
    std::vector<const json*> tags;
    for (const auto& tag : catalog_.tags()) tags.push_back(&tag);
    const json paged =
        page(tags, positive(fields, "page", 1, 100000), positive(fields, "pageSize", 50, 100),
             [&](const json* tag) {
                 json images = json::array();
                 for (const json* item : catalog_.tagItems((*tag)["syneretizeId"].get<std::string>())) {
                     // Stops before a fourth picture is copied; a tag with fewer than three items
                     // sends what it has.
                     if (images.size() == 3) break;
                     json served = ContentCatalog::served(*item, cdn);
                     served["collectionFlag"] = favourites.count((*item)["id"].get<std::string>()) ? 1 : 0;
                     images.push_back(served);
                 }
                 return json{
                     {"name", (*tag)["name"]}, {"syneretizeId", (*tag)["syneretizeId"]}, {"imgList", images}};
             });
    // This answer's "data" is the array itself.
    return success(paged["list"]);
}

json ContentEndpoints::tagItems(const FormFields& fields, const std::string& device,
                                const std::string& cdn) const {
    return livePage(catalog_.tagItems(fields.value("syneretizeId")), fields, device, cdn);
}

// Answers with the clip's absolute address and records the download for the device. An unknown id
// returns before anything is recorded. The result of addReport() does not affect the answer, so
// the address is sent even when the report could not be stored.
json ContentEndpoints::download(const FormFields& fields, const std::string& device,
                                const std::string& cdn) const {
    const std::string id = fields.value("imgId");
    const json* item = catalog_.liveItem(id);
    if (!item) return failure(kNoSuchItem, "no such wallpaper");
    store_.addReport(device, "download", id, json::object());
    return success({{"videoUrl", ContentCatalog::served(*item, cdn)["movUrl"]}});
}

// The sorts are sent whole, without paging; served() takes the entire array and makes the image
// addresses in it absolute.
json ContentEndpoints::liveSorts(const FormFields&, const std::string&, const std::string& cdn) const {
    return success({{"list", ContentCatalog::served(catalog_.liveSorts(), cdn)}});
}

// An unknown type id is no error here: it gives code 0 with an empty list and a total of 0.
json ContentEndpoints::liveList(const FormFields& fields, const std::string& device,
                                const std::string& cdn) const {
    return livePage(catalog_.liveList(fields.value("typeId")), fields, device, cdn);
}

// Turns the stored ids back into items in the store's order. Ids that the catalogue does not have
// are skipped before paging, so "total" and the page count cover just the items that can be shown.
json ContentEndpoints::liveFavourites(const FormFields& fields, const std::string& device,
                                      const std::string& cdn) const {
    ContentCatalog::Items items;
    for (const auto& id : store_.favourites(device, "live")) {
        if (const json* item = catalog_.liveItem(id)) items.push_back(item);
    }
    return livePage(items, fields, device, cdn);
}

// "1" adds the favourite and "0" removes it; any other text is refused instead of being read as a
// removal. The item is checked first, so an unknown id with a bad type answers kNoSuchItem.
json ContentEndpoints::collectLive(const FormFields& fields, const std::string& device,
                                   const std::string&) const {
    const std::string id = fields.value("objId"), type = fields.value("type");
    if (!catalog_.liveItem(id)) return failure(kNoSuchItem, "no such wallpaper");
    if (type != "1" && type != "0") return failure(kBadArgument, "type must be 1 or 0");
    if (!store_.setFavourite(device, "live", id, type == "1")) return failure(kStoreFailed, "cannot store");
    return success();
}

// The video's id serves twice: as the report's item id and as one of the recorded fields. browse()
// and downloadFail() do the same with their own id fields.
json ContentEndpoints::liveAction(const FormFields& fields, const std::string& device,
                                  const std::string&) const {
    return report(device, "liveAction", fields.value("videoId"), fields,
                  {"moduleType", "actionType", "moduleCode", "moduleTxt", "videoId"});
}

json ContentEndpoints::browse(const FormFields& fields, const std::string& device, const std::string&) const {
    return report(device, "browse", fields.value("imgId"), fields,
                  {"imgId", "action", "statDataTypeKey", "statDataType"});
}

json ContentEndpoints::downloadFail(const FormFields& fields, const std::string& device,
                                    const std::string&) const {
    return report(device, "downloadFail", fields.value("resId"), fields,
                  {"resId", "downloadUrl", "previewUrl"});
}

// The entries are the "data" itself, while groups() puts its array under "list"; the two shapes
// must stay different for the clients that read them.
json ContentEndpoints::categoryInfo(const FormFields& fields, const std::string&,
                                    const std::string& cdn) const {
    return success(ContentCatalog::served(catalog_.categoryInfo(fields.value("categoryId")), cdn));
}

json ContentEndpoints::groups(const FormFields& fields, const std::string&, const std::string& cdn) const {
    return success({{"list", ContentCatalog::served(catalog_.groups(fields.value("categoryId")), cdn)}});
}

json ContentEndpoints::staticList(const FormFields& fields, const std::string& device,
                                  const std::string& cdn) const {
    return staticPage(catalog_.staticCollection(fields.value("categoryId")), fields, device, cdn);
}

// The text comes from "searchKey", where the live search reads "key".
json ContentEndpoints::searchStatic(const FormFields& fields, const std::string& device,
                                    const std::string& cdn) const {
    return staticPage(catalog_.searchStatic(fields.value("searchKey")), fields, device, cdn);
}

// Only an action of "1" lists the favourites. Any other value leaves the list empty, which is
// answered as a normal page with a total of 0.
json ContentEndpoints::staticFavourites(const FormFields& fields, const std::string& device,
                                        const std::string& cdn) const {
    ContentCatalog::Items items;
    if (fields.value("action") == "1") {
        for (const auto& id : store_.favourites(device, "static")) {
            if (const json* item = catalog_.staticItem(id)) items.push_back(item);
        }
    }
    return staticPage(items, fields, device, cdn);
}

// Serves two purposes by "action": "1" changes a favourite, and anything else is merely recorded
// as a usage report, without checking that the item exists.
json ContentEndpoints::staticAction(const FormFields& fields, const std::string& device,
                                    const std::string&) const {
    const std::string id = fields.value("id");
    if (fields.value("action") != "1") {
        return report(device, "staticAction", id, fields,
                      {"action", "type_id", "id", "biz", "relationId", "inTime", "type"});
    }
    // The sense is the reverse of collectLive(): "false" adds the favourite and "true" removes it.
    // Other values are refused, so a missing field cannot change a favourite.
    const std::string cancel = fields.value("isCancel");
    if (!catalog_.staticItem(id)) return failure(kNoSuchItem, "no such wallpaper");
    if (cancel != "true" && cancel != "false") return failure(kBadArgument, "isCancel must be true or false");
    if (!store_.setFavourite(device, "static", id, cancel == "false"))
        return failure(kStoreFailed, "cannot store");
    return success();
}
