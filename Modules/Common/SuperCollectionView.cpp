/*
 * Lets an owner drive a collection view with assignable blocks instead of a delegate class. One of
 * the two init methods installs a new flow layout, registers the cells and any headers and
 * footers, and then makes an inner Answers object both data source and delegate. From then on each
 * question or scroll event goes through Answers to the matching block, with a fallback when that
 * block is unset. Blocks are looked up at the time of the call, so they can be set or replaced
 * after the init method has run.
 */
#include "Common/SuperCollectionView.hpp"

#include "Foundation/SystemLog.hpp"
#include "UIKit/UINib.hpp"

// Every question goes to the owner's block; the view owns this object, so `view` outlives it.
struct SuperCollectionView::Answers : UICollectionViewDataSource, UICollectionViewDelegateFlowLayout {
    explicit Answers(SuperCollectionView& owner) : view(owner) {}
    SuperCollectionView& view;

    NSInteger numberOfSectionsInCollectionView(UICollectionView& cv) override {
        // Without this block the list has no sections and stays empty, even when numberItems and
        // cellForItem are set.
        return view.numberSectionsInCV ? view.numberSectionsInCV(cv) : 0;
    }
    NSInteger numberOfItemsInSection(UICollectionView& cv, NSInteger section) override {
        return view.numberItems ? view.numberItems(cv, section) : 0;
    }
    UICollectionViewCellPtr cellForItemAtIndexPath(UICollectionView& cv,
                                                   const NSIndexPath& indexPath) override {
        UICollectionViewCellPtr cell = view.cellForItem ? view.cellForItem(cv, indexPath) : nullptr;
        // The collection view cannot place nothing; an empty cell keeps a careless owner's list alive.
        if (!cell) cell = std::make_shared<UICollectionViewCell>();
        return cell;
    }
    UICollectionReusableViewPtr viewForSupplementaryElementOfKind(UICollectionView& cv,
                                                                  const std::string& kind,
                                                                  const NSIndexPath& indexPath) override {
        if (kind == UICollectionElementKindSectionHeader)
            return view.sectionHeader ? view.sectionHeader(cv, kind, indexPath) : nullptr;
        if (kind == UICollectionElementKindSectionFooter)
            return view.sectionFooter ? view.sectionFooter(cv, kind, indexPath) : nullptr;
        return nullptr;
    }

    std::optional<CGSize> sizeForItemAtIndexPath(UICollectionView& cv, UICollectionViewLayout& layout,
                                                 const NSIndexPath& indexPath) override {
        // An unset block gives no answer, which is different from answering with a zero size; the
        // two spacing questions below do the same.
        if (!view.sizeForItem) return std::nullopt;
        return view.sizeForItem(cv, layout, indexPath);
    }
    std::optional<UIEdgeInsets> insetForSectionAtIndex(UICollectionView& cv, UICollectionViewLayout& layout,
                                                       NSInteger section) override {
        // Unlike size and spacing, an unset block here is a definite answer: zero insets on all
        // four sides. An inset set on the layout itself is therefore not what this method reports.
        if (!view.insetForSectionAtIndex) return UIEdgeInsets{};
        return view.insetForSectionAtIndex(cv, layout, section);
    }
    std::optional<CGFloat> minimumLineSpacingForSectionAtIndex(UICollectionView& cv,
                                                               UICollectionViewLayout& layout,
                                                               NSInteger section) override {
        if (!view.verticalDis) return std::nullopt;
        return view.verticalDis(cv, layout, section);
    }
    std::optional<CGFloat> minimumInteritemSpacingForSectionAtIndex(UICollectionView& cv,
                                                                    UICollectionViewLayout& layout,
                                                                    NSInteger section) override {
        if (!view.horizontalDis) return std::nullopt;
        return view.horizontalDis(cv, layout, section);
    }
    bool shouldSelectItemAtIndexPath(UICollectionView&, const NSIndexPath&) override { return true; }
    // The selection is passed on as it comes; the cell's selected state is left to the owner's
    // block.
    void didSelectItemAtIndexPath(UICollectionView& cv, const NSIndexPath& indexPath) override {
        if (view.didSelectItem) view.didSelectItem(cv, indexPath);
    }

    void scrollViewDidScroll(UIScrollView& s) override {
        if (view.scrollViewDidScrollInCV) view.scrollViewDidScrollInCV(s);
    }
    void scrollViewWillBeginDragging(UIScrollView& s) override {
        if (view.scrollViewWillBeginDraggingInCV) view.scrollViewWillBeginDraggingInCV(s);
    }
    // The flag telling whether the view will go on decelerating is dropped, so the owner's block
    // cannot tell a flick from a plain release. scrollViewWillBeginDeceleratingBlock is where an
    // owner learns of the former.
    void scrollViewDidEndDragging(UIScrollView& s, bool) override {
        if (view.scrollViewDidEndDragging) view.scrollViewDidEndDragging(s);
    }
    void scrollViewWillBeginDecelerating(UIScrollView& s) override {
        if (view.scrollViewWillBeginDeceleratingBlock) view.scrollViewWillBeginDeceleratingBlock(s);
    }
    void scrollViewDidEndDecelerating(UIScrollView& s) override {
        if (view.scrollViewDidEndDeceleratingBlock) view.scrollViewDidEndDeceleratingBlock(s);
    }
    void scrollViewDidScrollToTop(UIScrollView& s) override {
        if (view.scrollViewDidScrollToTopInCV) view.scrollViewDidScrollToTopInCV(s);
    }
};

// Neither constructor attaches a data source or delegate, so the blocks stay silent until one of
// the init methods has run.
SuperCollectionView::SuperCollectionView(const CGRect& frame)
    : UICollectionView(frame, std::make_shared<UICollectionViewFlowLayout>()) {}

SuperCollectionView::SuperCollectionView(const CGRect& frame, UICollectionViewLayoutPtr layout)
    : UICollectionView(frame, std::move(layout)) {}

// Replaces whatever layout the view has, including one handed to the constructor, so layout
// settings made before an init method are lost with the old object. The header and footer sizes
// are applied only when needHeaderFooter is true; otherwise hSize and fSize are ignored.
std::shared_ptr<UICollectionViewFlowLayout> SuperCollectionView::installFreshLayout(const UIColorPtr& bgColor,
                                                                                    bool needHeaderFooter,
                                                                                    CGSize hSize,
                                                                                    CGSize fSize) {
    setBackgroundColor(bgColor);
    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    setCollectionViewLayout(layout);
    if (needHeaderFooter) {
        layout->setHeaderReferenceSize(hSize);
        layout->setFooterReferenceSize(fSize);
    }
    return layout;
}

void SuperCollectionView::becomeOwnDelegate() {
    showsHorizontalScrollIndicator = false;
    showsVerticalScrollIndicator = false;
    // Created once and reused when an init method runs again. It holds a plain reference to this
    // view, so answers_ must not be handed to anything that outlives the view.
    if (!answers_) answers_ = std::make_shared<Answers>(*this);
    setDelegate(answers_);
    setDataSource(answers_);
    bounces = true;
}

// Sets the view up with a cell class. The order matters: layout first, then registrations, and the
// data source last, so the identifiers are known before the first cell can be asked for.
void SuperCollectionView::initCVInQVUseCellClassWithBGColor(UIColorPtr bgColor, bool needHeaderFooter,
                                                            CGSize hSize, CGSize fSize,
                                                            const std::string& hID, const std::string& fID,
                                                            CellClass registerClass,
                                                            const std::string& cellId) {
    installFreshLayout(bgColor, needHeaderFooter, hSize, fSize);
    if (needHeaderFooter) {
        // An empty identifier skips that registration, so a list can have a header without a
        // footer or the reverse.
        if (!hID.empty())
            registerClassForSupplementaryViewOfKind<UICollectionReusableView>(
                UICollectionElementKindSectionHeader, hID);
        if (!fID.empty())
            registerClassForSupplementaryViewOfKind<UICollectionReusableView>(
                UICollectionElementKindSectionFooter, fID);
    }
    // The parameter hides the method of the same name, hence the explicit this. With a null class
    // nothing is registered, and the owner must register its own cells before dequeuing them.
    if (registerClass) this->registerClass(std::move(registerClass), cellId);
    becomeOwnDelegate();
}

// The same set-up with cells that come from a nib. Header and footer identifiers are registered as
// given here, with no test for an empty one.
void SuperCollectionView::InitCVWithBGColor(UIColorPtr bgColor, bool needHeaderFooter, CGSize hSize,
                                            CGSize fSize, const std::string& hID, const std::string& fID,
                                            const std::string& nibName, const std::string& cellId) {
    installFreshLayout(bgColor, needHeaderFooter, hSize, fSize);
    if (needHeaderFooter) {
        registerClassForSupplementaryViewOfKind<UICollectionReusableView>(
            UICollectionElementKindSectionHeader, hID);
        registerClassForSupplementaryViewOfKind<UICollectionReusableView>(
            UICollectionElementKindSectionFooter, fID);
    }
    // An empty cellId registers the nib under kDefaultNibCellId, and the owner's cellForItem has
    // to dequeue with that same identifier. When the nib is not found, the failure is logged and
    // the set-up goes on: the blocks are still connected, but no cell is registered under cellId.
    if (auto nib = UINib::nibWithNibName(nibName))
        registerNib(nib, cellId.empty() ? std::string(kDefaultNibCellId) : cellId);
    else
        SystemLog::write("SuperCollectionView: no nib named \"" + nibName + "\"");
    becomeOwnDelegate();
}
