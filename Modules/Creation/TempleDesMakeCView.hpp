#pragma once
// The photo import screen's view: the top bar "导入照片", the grey photo area (a button holding the
// picked photo's image view, tag 101) and the "制作Live Photo" button.

#include <memory>

#include "UIKit/UIButton.hpp"
#include "UIKit/UIImageView.hpp"
#include "UIKit/UIView.hpp"

class TempleDesMakeCView;
using TempleDesMakeCViewPtr = std::shared_ptr<TempleDesMakeCView>;

class TempleDesMakeCView : public UIView {
public:
    static constexpr long kPhotoTag = 101;

    explicit TempleDesMakeCView(const CGRect& frame);

    UIViewPtr topNavV;
    UIButtonPtr backBtn;
    UIButtonPtr selectAlbumBtn;
    UIButtonPtr nowMakeBtn;

    void configUIInTempleDesMakeV();
    void topNavView();
    void createContentUI();
    // Shows the photo across the area's width, centred vertically (the area clips the rest).
    void setTempleDesSelectAlbumImg(const UIImagePtr& image);
    UIImageViewPtr photoView() const;
};
