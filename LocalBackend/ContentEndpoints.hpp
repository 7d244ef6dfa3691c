/*
 * Maps the content API's paths to handler methods and answers them in JSON. A caller asks
 * handles() whether a path belongs here, then passes the checked request to answer(), which calls
 * the handler found in the route table. The handlers share one signature, and the lists they
 * return are cut by page(). Items come from the catalogue, while favourites and reports go through
 * the device store; both are held by reference.
 */
#pragma once
// The content API's answers once a request has passed its check: lists with paging, hot words and tags,
// categories and groups, downloads, favourites and usage reports, per device.

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "LocalBackend/BackendSettings.hpp"
#include "LocalBackend/ContentCatalog.hpp"
#include "LocalBackend/DeviceStore.hpp"
#include "LocalBackend/FormFields.hpp"

// The methods are const as the routes and the catalogue do not change, yet answering can still
// write to the store, which is reached through a reference.
class ContentEndpoints {
public:
    // Values of the answer's "code" when a handler refuses or fails. Success is 0, and an unknown
    // path gets 404 from answer() itself.
    enum Code : int {
        kNoSuchItem = 2001,
        kBadArgument = 2002,
        kStoreFailed = 5001,
    };

    ContentEndpoints(const BackendSettings& settings, const ContentCatalog& catalog, DeviceStore& store);

    // Whether the path is one of the content API's (and so needs the signed envelope).
    bool handles(const std::string& path) const;
    // The answer of a checked request; the device is the request's "udid". cdnBase is the absolute base
    // of the CDN's addresses.
    nlohmann::json answer(const std::string& path, const FormFields& fields, const std::string& device,
                          const std::string& cdnBase) const;

    // {"list": one page of items, "totalPageCount", "total", "page"}; page counts from 1.
    template <class Items, class Make>
    static nlohmann::json page(const Items& items, long page, long pageSize, Make make) {
        // With 25 items and a page size of 12 there are (25 + 11) / 12 = 3 pages, and page 3
        // starts at index 24 and holds one item. Page 4 would start at 36 and gives an empty list;
        // no items at all give 0 pages. Both page and pageSize must be at least 1, as the size is
        // a divisor and a page of 0 would start at a negative index.
        const long total = static_cast<long>(items.size());
        nlohmann::json list = nlohmann::json::array();
        // make runs just for the items of this page, so the cost of copying does not grow with the
        // whole list.
        for (long i = (page - 1) * pageSize; i < total && i < page * pageSize; ++i) {
            list.push_back(make(items[static_cast<std::size_t>(i)]));
        }
        return {{"list", list},
                {"totalPageCount", (total + pageSize - 1) / pageSize},
                {"total", total},
                {"page", page}};
    }

private:
    using Handler = nlohmann::json (ContentEndpoints::*)(const FormFields&, const std::string&,
                                                         const std::string&) const;

    // The handlers take the form fields, the device and the CDN base, in that order. Each must
    // keep the exact signature of Handler, or its address cannot go into the route table.
    nlohmann::json searchLive(const FormFields&, const std::string&, const std::string&) const;
    nlohmann::json hotWords(const FormFields&, const std::string&, const std::string&) const;
    nlohmann::json hotTags(const FormFields&, const std::string&, const std::string&) const;
    nlohmann::json tagItems(const FormFields&, const std::string&, const std::string&) const;
    nlohmann::json download(const FormFields&, const std::string&, const std::string&) const;
    nlohmann::json liveSorts(const FormFields&, const std::string&, const std::string&) const;
    nlohmann::json liveList(const FormFields&, const std::string&, const std::string&) const;
    nlohmann::json liveFavourites(const FormFields&, const std::string&, const std::string&) const;
    nlohmann::json collectLive(const FormFields&, const std::string&, const std::string&) const;
    nlohmann::json liveAction(const FormFields&, const std::string&, const std::string&) const;
    nlohmann::json browse(const FormFields&, const std::string&, const std::string&) const;
    nlohmann::json downloadFail(const FormFields&, const std::string&, const std::string&) const;
    nlohmann::json categoryInfo(const FormFields&, const std::string&, const std::string&) const;
    nlohmann::json groups(const FormFields&, const std::string&, const std::string&) const;
    nlohmann::json staticList(const FormFields&, const std::string&, const std::string&) const;
    nlohmann::json searchStatic(const FormFields&, const std::string&, const std::string&) const;
    nlohmann::json staticFavourites(const FormFields&, const std::string&, const std::string&) const;
    nlohmann::json staticAction(const FormFields&, const std::string&, const std::string&) const;

    nlohmann::json livePage(const ContentCatalog::Items& items, const FormFields& fields,
                            const std::string& device, const std::string& cdnBase) const;
    nlohmann::json staticPage(const ContentCatalog::Items& items, const FormFields& fields,
                              const std::string& device, const std::string& cdnBase) const;
    // Stores the named fields under the given kind and answers with plain success or kStoreFailed.
    nlohmann::json report(const std::string& device, const std::string& kind, const std::string& itemId,
                          const FormFields& fields, const std::vector<std::string>& names) const;

    const ContentCatalog& catalog_;
    DeviceStore& store_;
    // Full path, base included, to handler. It is filled in the constructor and just read
    // afterwards.
    std::map<std::string, Handler> routes_;
};
