#pragma once
// The category screens against a loopback backend with canned answers: the live sorts and their lists
// (12 a page), the static and avatar categories of the category-info slots 2 and 5 and the static lists
// (18 a page), each list with its own total, chosen pages failing, secret items where asked. The screen
// under test is pushed on a navigation controller in the key window.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Common/UIBaseNavigationController.hpp"
#include "Support/CannedListsTestSupport.hpp"
#include "Support/GeometryPrinters.hpp"
#include "UIKit/UICollectionView.hpp"

class CategoryScreenTest : public CannedListsTest {
protected:
    void TearDown() override {
        RunLoop::main().drain();
        if (navigation) navigation->dismissViewControllerAnimated(false);
        RunLoop::main().drain();
        navigation.reset();
        root.reset();
        CannedListsTest::TearDown();
    }

    static std::string categorySlot(std::size_t index) {
        return BuildSettings::list("staticCategoryIds").at(index);
    }

    std::optional<json> answer(const httplib::Request& request, httplib::Response& response) override {
        const std::string& path = request.path;
        if (path.ends_with("/liveWallpaper/type/list.do")) {
            ++sortRequests;
            json list = json::array();
            for (const auto& [id, name] : sorts) list.push_back({{"id", id}, {"name", name}, {"image", ""}});
            return json{{"code", 0}, {"data", {{"list", list}}}};
        }
        if (path.ends_with("/liveWallpaper/list.do"))
            return pagedList(
                request, "typeId", 12, requests, response, [this](const std::string& list, int page, int i) {
                    return json{{"id", list + "-" + std::to_string(page) + "-" + std::to_string(i)},
                                {"smallUrl", ""},
                                {"visitUrl", visitUrl(list, page, i)},
                                {"slideAdType", secret.count(i) ? "1" : "0"}};
                });
        if (path.ends_with("/api/categoryImage/categoryInfo.do"))
            return categoryInfo(request.get_param_value("categoryId") == categorySlot(2) ? staticCategories
                                                                                         : avatarCategories);
        if (path.ends_with("/api/categoryImage/detail.do"))
            return pagedList(request, "categoryId", 18, requests, response, staticItem);
        response.status = 404;
        return std::nullopt;
    }

    static std::string visitUrl(const std::string& list, int page, int i) {
        return "https://cdn.test/" + list + "/" + std::to_string(page) + "/" + std::to_string(i) + ".mp4";
    }
    std::vector<ListRequest> requestsFor(const std::string& list) { return requestsIn(requests, list); }

    // The screen pushed onto a navigation controller whose root is a plain screen.
    void push(const UIViewControllerPtr& screen) {
        root = std::make_shared<UIViewController>();
        navigation = UIBaseNavigationController::initWithRootViewController(root);
        show(navigation);
        navigation->pushViewController(screen, false);
        advance(1);
    }

    void tapCell(const UICollectionViewPtr& grid, NSInteger item) {
        const auto cell = grid->cellForItemAtIndexPath({0, item});
        ASSERT_NE(cell, nullptr);
        const CGRect frame = frameInWindow(*cell);
        tapAt(CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame)));
        advance(1);
    }
    void turnFeedAdsOn(bool& pear, std::int64_t& type, std::string& slot, std::int32_t& interval) {
        pear = true;
        type = 1;
        slot = "949000001";
        interval = 5;
    }

    Entries sorts{{"s1", "风景"}, {"s2", "动漫"}};
    Entries staticCategories{{"c1", "风景"}, {"c2", "萌宠"}};
    Entries avatarCategories{{"a1", "情侣"}, {"a2", "卡通"}};
    std::set<int> secret;
    std::vector<ListRequest> requests;
    int sortRequests = 0;

    UIViewControllerPtr root;
    UIBaseNavigationControllerPtr navigation;
};
