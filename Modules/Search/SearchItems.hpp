#pragma once
// The items a search list has loaded, in answer order: live items on a live list, static items on a
// static one. The static list is shared by reference with the static detail the list opens.

#include <cstddef>
#include <memory>
#include <vector>

#include "Backend/DodoRadaduSuperModel.hpp"
#include "Detail/StaticPaperSubCollectionView.hpp"

struct SearchItems {
    std::vector<DodoRadaduSuperModelPtr> live;
    StaticPaperListPtr statics = std::make_shared<StaticPaperList>();

    std::size_t size() const { return live.size() + statics->size(); }
    bool empty() const { return size() == 0; }
    void clear() {
        live.clear();
        statics->clear();
    }
};
