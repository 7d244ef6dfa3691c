#pragma once
// Opening a wallpaper's detail from the search screens. The detail gets the items the tapped page has
// loaded as one page of one: it moves only through them and never asks for more.

#include <memory>
#include <string>
#include <vector>

#include "Detail/PhotoDetailViewController.hpp"
#include "Detail/StaticPaperDetailViewController.hpp"

struct SearchDetailOpening {
    std::string imgUrl;
    CGRect frame;  // the tapped cell, in the presenting screen's coordinates
    bool isSecret = false;
    NSInteger secretIndex = 0;
    NSInteger index = 0;  // the tapped item in the list handed over
    InteractionTranslationViewController::BackFrameBlock backFrame;
};

// What a live detail reports about where it was opened.
struct SearchLiveDetailOrigin {
    std::string tagId;
    NSInteger comingType = 0;
    std::string moduleType;
    std::string moduleCode;
    std::string moduleTxt;
};

std::shared_ptr<PhotoDetailViewController> presentSearchLiveDetail(UIViewController& presenter,
                                                                   const SearchDetailOpening& opening,
                                                                   const std::vector<DodoRadaduSuperModelPtr>& live,
                                                                   const SearchLiveDetailOrigin& origin);

std::shared_ptr<StaticPaperDetailViewController> presentSearchStaticDetail(UIViewController& presenter,
                                                                           const SearchDetailOpening& opening,
                                                                           const StaticPaperListPtr& statics,
                                                                           NSInteger comingType);
