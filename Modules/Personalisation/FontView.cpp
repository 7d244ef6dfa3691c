/*
 * Shows a fixed table of fonts as a list and redraws the page in the one whose button was pressed.
 * Setup builds an empty list first, then requestNetData fills the two parallel arrays and calls
 * createFontViewUIWithRefresh again, which this time reloads. A press records the entry's index
 * and, after a delay, reloads once more; fontCell reads that index to choose the font and the
 * selected button. The index is the shared key: the model, the font name and the button tag of an
 * entry all derive from it.
 */
#include "Personalisation/FontView.hpp"

#include <array>

#include "Common/QVAnalysisMgr.hpp"
#include "Common/SVProgressHUDCategory.hpp"
#include "Common/SafetyArr.hpp"
#include "Common/ToolMgr.hpp"
#include "Common/UIButtonCustomBtn.hpp"
#include "Common/UIColorHex.hpp"
#include "Common/UILabelCustomLabInit.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/WeakSelf.hpp"
#include "Graphics/UIFont.hpp"
#include "Personalisation/FontCollectionViewCell.hpp"
#include "UIKit/LayoutConstraints.hpp"
#include "UIKit/SVProgressHUD.hpp"

namespace {

UIColorPtr rgb(int red, int green, int blue) {
    return UIColor::colorWithRed(red / 255.0, green / 255.0, blue / 255.0, 1);
}

// Display name, preview picture and font name of the eight entries, in list order.
struct FontEntry {
    // The name shown in the list; it can differ from pictureName, so neither can stand in for the
    // other.
    const char* displayName;
    const char* pictureName;
    const char* fontName;
};
// The order here is the list order, and it also fixes which font a button applies, because both
// arrays are filled from this table.
constexpr std::array<FontEntry, 8> kEntries = {{
    {"软软绵绵体", "北海道绵绵体", "Technology-BoldItalic"},
    {"爱你像生命", "爱你像生命", "AiNiXiangShengMing-Regular"},
    // No font carries this name: applying it falls back to the default label font.
    {"北野图图酱", "北野兔兔酱", "Regular"},
    {"北海道可爱体", "北海道桃桃酱", "zihunn162hao-yuanqilaolaoti"},
    {"蜜糖啵啵奶茶", "蜜糖啵啵奶茶", "DevanagariSangamMN-Bold"},
    {"奶萌天空人", "奶萌太空人", "AvenirNext-DemiBoldItalic"},
    {"熊熊的心事", "熊熊的心事", "KohinoorGujarati-Bold"},
    {"luck小恐龙", "luck小恐龙", "GillSans-Bold"},
}};

}  // namespace

FontViewPtr FontView::initWithFrame(const CGRect& frame) {
    auto view = std::make_shared<FontView>(frame);
    view->createUIInFontView();
    // Runs after the list exists, so its closing refresh takes the reload path.
    view->requestNetData();
    return view;
}

void FontView::createUIInFontView() {
    createFontTopView();
    createFontViewUIWithRefresh();
}

void FontView::createFontTopView() {
    createTopView();
    navLab->setText(kTitle);
}

CGFloat FontView::itemWidth() const {
    // The 24 points are the two section insets of 12, so a width of 375 gives an item of 351.
    // Changing those insets means changing this too.
    return float(bounds().size.width - 24);
}

CGFloat FontView::previewHeight() const {
    // Keeps the preview's proportions at any width: 351 wide gives about 132 high.
    return float(float(itemWidth()) * 0.37606837606837606);
}

void FontView::createFontViewUIWithRefresh() {
    // The list and its callbacks are set up once; later calls just make it ask for its items
    // again.
    if (collectionV) {
        collectionV->reloadData();
        return;
    }
    collectionV =
        std::make_shared<SuperCollectionView>(bounds(), std::make_shared<UICollectionViewFlowLayout>());
    collectionV->initCVInQVUseCellClassWithBGColor(
        UIColor::clearColor(), false, CGSizeZero, CGSizeZero, "", "",
        SuperCollectionView::cellClass<FontCollectionViewCell>(), kCellId);
    // Added to this view before it is constrained, since the constraints refer to navView and to
    // this view itself.
    addSubview(collectionV);
    auto self = sharedOf(this);
    makeConstraints(collectionV, [&](ConstraintMaker& make) {
        make.top().equalTo(navView, LayoutAttribute::Bottom);
        make.left().right().bottom().equalTo(self);
    });

    // Worked out once and captured by value, so every item has this size: about 351 by 166 on a
    // page 375 wide.
    const CGSize item = CGSizeMake(itemWidth(), previewHeight() + 34);
    // The view owns the list and the list owns these callbacks, so the callbacks that need the
    // view hold it weakly to avoid a cycle.
    auto weak = weakOf(this);
    collectionV->numberSectionsInCV = [](UICollectionView&) { return NSInteger(1); };
    // Counts the models at the time of the call, which is how a reload sees entries added after
    // the list was built.
    collectionV->numberItems = [weak](UICollectionView&, NSInteger) {
        auto view = weak.lock();
        return view ? NSInteger(view->dataListMuArr.size()) : NSInteger(0);
    };
    collectionV->sizeForItem = [item](UICollectionView&, UICollectionViewLayout&, const NSIndexPath&) {
        return item;
    };
    collectionV->horizontalDis = [](UICollectionView&, UICollectionViewLayout&, NSInteger) { return 0.0; };
    collectionV->verticalDis = [](UICollectionView&, UICollectionViewLayout&, NSInteger) { return 22.0; };
    collectionV->insetForSectionAtIndex = [](UICollectionView&, UICollectionViewLayout&, NSInteger) {
        return UIEdgeInsetsMake(0, 12, 0, 12);
    };
    collectionV->cellForItem = [weak](UICollectionView& view,
                                      const NSIndexPath& indexPath) -> UICollectionViewCellPtr {
        auto self = weak.lock();
        // The list still needs a cell when the view is gone, so it gets one without new content.
        if (!self) return view.dequeueReusableCellWithReuseIdentifier(kCellId, indexPath);
        return self->fontCell(view, indexPath);
    };
    // A tap on the row itself applies nothing; only the button in it does.
    collectionV->didSelectItem = [](UICollectionView& view, const NSIndexPath& indexPath) {
        view.deselectItemAtIndexPath(indexPath, true);
    };
}

UICollectionViewCellPtr FontView::fontCell(UICollectionView& collectionView, const NSIndexPath& indexPath) {
    auto dequeued = collectionView.dequeueReusableCellWithReuseIdentifier(kCellId, indexPath);
    const UIViewPtr& content = dequeued->contentView();
    // A reused cell still carries the views of its former entry. The list of subviews is copied
    // because removing them changes the original.
    const auto old = content->subviews();
    for (const auto& subview : old) subview->removeFromSuperview();

    // A negative index is caught before the cast, which would turn it into a huge unsigned number.
    const FontModelPtr* found =
        indexPath.item < 0 ? nullptr
                           : qvSafetyArrayObjectAtIndexVerify(dataListMuArr, std::size_t(indexPath.item));
    // Without a model the cell is returned empty, its old views already removed.
    if (!found || !*found) return dequeued;
    const FontModel& model = **found;

    auto previewIV = std::make_shared<UIImageView>(UIImage::imageNamed(model.fontImgStr));
    previewIV->setContentMode(UIViewContentMode::ScaleAspectFill);
    previewIV->setClipsToBounds(true);
    previewIV->layer()->setCornerRadius(8);
    previewIV->layer()->setMasksToBounds(true);
    content->addSubview(previewIV);
    const CGFloat previewH = previewHeight();
    makeConstraints(previewIV, [&](ConstraintMaker& make) {
        make.top().left().right().equalTo(content);
        make.height().equalTo(previewH);
    });

    auto button =
        UIButtonCustomBtn::BtnInitWithBGName("", kInstallTitle, UIColor::whiteColor(), "", 15, nullptr);
    // Shown when the button is selected, which happens further down for the applied entry.
    button->setTitle(kInstalledTitle, UIControlStateSelected);
    button->layer()->setCornerRadius(18);
    button->layer()->setMasksToBounds(true);
    // Index 0 puts the gradient behind the title. Its 108 by 34 frame is fixed and has to match
    // the button's size constraint below.
    button->layer()->insertSublayerAtIndex(
        UIColorHex::setGradualChangingColor(CGRectMake(0, 0, 108, 34), rgb(255, 178, 57), rgb(254, 46, 141),
                                            CGPointMake(0.92, 0.47), CGPointMake(0.12, 0.47)),
        0);
    content->addSubview(button);
    makeConstraints(button, [&](ConstraintMaker& make) {
        make.size().equalTo(CGSizeMake(108, 34));
        make.top().equalTo(previewIV, LayoutAttribute::Bottom).offset(10);
        make.right().equalTo(content);
    });

    auto label = UILabelCustomLabInit::InitLabWithBGColor("", rgb(92, 92, 92), "", 15, model.fontName,
                                                          NSTextAlignment::Left);
    content->addSubview(label);
    makeConstraints(label, [&](ConstraintMaker& make) {
        make.left().right().equalTo(content);
        // The name takes its height and vertical position from the button, so the button must be
        // placed first.
        make.top().bottom().centerY().equalTo(button);
    });

    // These pointers are a convenience for callers; a cell of another class is still filled and
    // returned.
    if (auto cell = std::dynamic_pointer_cast<FontCollectionViewCell>(dequeued)) {
        cell->fontPreviewIV = previewIV;
        cell->downBtn = button;
        cell->fontLab = label;
    }

    // The chosen font goes to every row, but only the chosen row is marked. With installBtnTag at
    // 3, all eight names use the fourth font and just row 3 shows the installed title.
    if (isAleradyInstalled) {
        if (const std::string* name = installBtnTag < 0 ? nullptr
                                                        : qvSafetyArrayObjectAtIndexVerify(
                                                              fontNameArr, std::size_t(installBtnTag))) {
            // A name no installed face answers gives no font: the labels fall back to the default one.
            label->setFont(UIFont::fontWithName(*name, 15));
            button->titleLabel()->setFont(UIFont::fontWithName(*name, 15));
        }
        if (indexPath.item == installBtnTag) button->setSelected(true);
    }

    // The button is new each time the cell is filled, so handlers do not pile up on reuse and the
    // tag always matches the current row.
    button->tag = kInstallTagBase + indexPath.item;
    button->addTarget(
        [weak = weakOf(this)](UIControl& sender) {
            if (auto self = weak.lock()) self->tapDownBtnAction(static_cast<UIButton&>(sender));
        },
        UIControlEventTouchUpInside);
    return dequeued;
}

void FontView::requestNetData() {
    fontNameArr.clear();
    // Both loops walk the same table, so position i means the same entry in fontNameArr and in
    // dataListMuArr.
    for (const auto& entry : kEntries) fontNameArr.emplace_back(entry.fontName);
    for (const auto& entry : kEntries) {
        auto model = FontModel::initFontModel();
        model->fontName = entry.displayName;
        model->fontImgStr = entry.pictureName;
        dataListMuArr.push_back(model);
    }
    // Comes last, because the reload reads the models just added.
    createFontViewUIWithRefresh();
}

void FontView::tapDownBtnAction(UIButton& button) {
    isAleradyInstalled = true;
    // Recorded at once, not after the delay: tag 104 gives entry 4. A cell filled during the wait
    // already uses the new font, and a second press in that time replaces the choice for both
    // completions.
    installBtnTag = button.tag - kInstallTagBase;
    QVAnalysisMgr::qvUmengClickEvent("UmengFontEvent", "点击安装次数");
    ToolMgr::showLoadingUseSVProgress();
    // The completion keeps the page alive and reads the entry applied last when it runs.
    DispatchQueue::main()->after(kInstallDuration, [self = sharedOf(this)] {
        // Hidden at once (this is the main queue already), so the toast that follows stays.
        SVProgressHUD::dismiss();
        SVProgressHUDCategory::SVProgressHUDShowRoundRectMsg(kInstalledToast, nullptr);
        // Rebuilds the visible rows, which gives them the new font and moves the selected state to
        // the chosen button.
        self->createFontViewUIWithRefresh();
        // The title is outside the list, so the reload does not reach it and its font is set
        // separately, at 16 points against 15 in the rows.
        if (!self->isAleradyInstalled || self->installBtnTag < 0) return;
        if (const std::string* name =
                qvSafetyArrayObjectAtIndexVerify(self->fontNameArr, std::size_t(self->installBtnTag)))
            self->navLab->setFont(UIFont::fontWithName(*name, 16));
    });
}
