#pragma once
// A page of category tiles: the live categories (type 0) or the static ones (any other type) as a
// three-column grid of named pictures, asked once. A tap hands the category's id and name on.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Backend/SortModel.hpp"
#include "Common/SuperCollectionView.hpp"
#include "UIKit/UIView.hpp"

class PaperSortSubPageView;
using PaperSortSubPageViewPtr = std::shared_ptr<PaperSortSubPageView>;

class PaperSortSubPageView : public UIView {
public:
    static constexpr NSInteger kTypeLive = 0;
    static constexpr const char* kCellId = "PaperSortSubPageCellId";

    static PaperSortSubPageViewPtr initWithFrame(const CGRect& frame, NSInteger subpageViewType);
    PaperSortSubPageView(const CGRect& frame, NSInteger subpageViewType);

    NSInteger subPageViewType = kTypeLive;
    std::vector<SortModelPtr> dataMuArr;
    bool isRequestNetDataFlag = false;
    SuperCollectionViewPtr collectionV;
    std::function<void(const std::string& sortId, const std::string& sortName)> tapCellSelectedBlock;

    // The first call asks for the categories; later calls do nothing.
    void extensionRequetNetData();
    void requestNetData();
    // Builds the grid the first time; afterwards only reloads it.
    void createSubPageViewUIWithRefresh();
    CGSize itemSize() const;

    void layoutSubviews() override;
};
