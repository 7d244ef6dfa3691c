#pragma once
// The template cell of the nib "TempleDesCollectionViewCell": a cover picture filling the cell with
// the template's title and type line over its lower edge, and a badge view that its user adds itself.

#include <memory>

#include "UIKit/UICollectionViewCell.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UILabel.hpp"

class TempleDesCollectionViewCell;
using TempleDesCollectionViewCellPtr = std::shared_ptr<TempleDesCollectionViewCell>;

class TempleDesCollectionViewCell : public UICollectionViewCell {
public:
    static constexpr const char* kNibName = "TempleDesCollectionViewCell";

    explicit TempleDesCollectionViewCell(const CGRect& frame);

    // Makes the nib loadable (done once when the program starts; calling it again changes nothing).
    static void registerNib();
    // What loading the nib makes: the cell with its three outlets in place.
    static TempleDesCollectionViewCellPtr instantiateFromNib(const CGRect& frame);

    // Outlets, owned by the content view.
    std::weak_ptr<UIImageView> templeDesBgIV;
    std::weak_ptr<UILabel> templeDesType;
    std::weak_ptr<UILabel> templeDesTilte;
    // Null until the cell's user makes and places it.
    UIImageViewPtr livepaperFlagIV;

    void awakeFromNib();
    void layoutSubviews() override;
};
