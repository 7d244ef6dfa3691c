/*
 * Creates a detail screen from the tapped picture and its frame, fills in the list and the
 * position in it, and presents it. In both functions presenting comes last, so the screen has all
 * its data before it appears. The live variant also passes on its origin, the static one only a
 * coming type. The caller gets the presented controller back.
 */
#include "Search/SearchDetailOpening.hpp"

std::shared_ptr<PhotoDetailViewController> presentSearchLiveDetail(UIViewController& presenter,
                                                                   const SearchDetailOpening& opening,
                                                                   const std::vector<DodoRadaduSuperModelPtr>& live,
                                                                   const SearchLiveDetailOrigin& origin) {
    auto detail = InteractionTranslationViewController::initWithImgUrl<PhotoDetailViewController>(
        opening.imgUrl, opening.frame, opening.isSecret, int(opening.secretIndex));
    // The index counts in the list set on the next line. It is not checked here, so the caller
    // must take both from the same page.
    detail->currentItemIndex = opening.index;
    detail->tagPhotoArr = live;
    detail->tagId = origin.tagId;
    detail->comingType = origin.comingType;
    detail->page = 1;
    detail->totalPageCount = 1;
    // An empty block instead of an unset one: a request for further pages can be called and has no
    // effect.
    detail->getNextDataArrBlock = [](bool, NSInteger) {};
    // Lets the detail ask the presenting screen for the frame of the item it has moved to, which
    // may differ from the tapped one.
    detail->tapBackToScrollCurrentIndex = opening.backFrame;
    detail->moduleType = origin.moduleType;
    detail->moduleCode = origin.moduleCode;
    detail->moduleTxt = origin.moduleTxt;
    presenter.presentViewController(detail, true);
    return detail;
}

std::shared_ptr<StaticPaperDetailViewController> presentSearchStaticDetail(UIViewController& presenter,
                                                                           const SearchDetailOpening& opening,
                                                                           const StaticPaperListPtr& statics,
                                                                           NSInteger comingType) {
    auto detail = InteractionTranslationViewController::initWithImgUrl<StaticPaperDetailViewController>(
        opening.imgUrl, opening.frame, opening.isSecret, int(opening.secretIndex));
    detail->page = 1;
    detail->totalPageCount = 1;
    detail->listDataMuArr = statics;
    // As in the live variant, this position must fit the list handed over with it.
    detail->tapCurrentIndex = opening.index;
    detail->comingType = comingType;
    detail->tapBackToScrollCurrentIndex = opening.backFrame;
    presenter.presentViewController(detail, true);
    return detail;
}
