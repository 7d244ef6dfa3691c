/*
 * Builds a search field inside a translucent rounded button and makes the view the delegate of its
 * own field. The height follows the screen's width, while the left and right edges follow the
 * view. The return key ends in textFieldShouldReturn, which calls the owner's block and then ends
 * editing.
 */
#include "Search/SearchBarSuperView.hpp"

#include <cstdlib>

#include "Foundation/WeakSelf.hpp"
#include "Graphics/UIFont.hpp"
#include "Graphics/UIImage.hpp"
#include "UIKit/LayoutConstraints.hpp"
#include "UIKit/NSAttributedString.hpp"
#include "UIKit/UIColor.hpp"
#include "UIKit/UIDevice.hpp"
#include "UIKit/UIScreen.hpp"

SearchBarSuperViewPtr SearchBarSuperView::initWithTyp(NSInteger) {
    // The build runs after make_shared because it needs a shared pointer to the bar itself, for
    // the constraints and the delegate, and none exists inside a constructor.
    auto bar = std::make_shared<SearchBarSuperView>();
    bar->createSearchBarSearchUI();
    return bar;
}

void SearchBarSuperView::createSearchBarSearchUI() {
    auto self = sharedOf(this);
    const float W = float(UIScreen::mainScreen().bounds().size.width);
    const float h = W * 40 / 375;
    const float rowHeight = W * 62 / 375;

    searchBarBtn = UIButton::buttonWithType(UIButtonType::Custom);
    searchBarBtn->setBackgroundColor(UIColor::colorWithWhite(1, 0.2));
    searchBarBtn->layer()->setCornerRadius(4);
    searchBarBtn->setClipsToBounds(true);
    addSubview(searchBarBtn);
    makeConstraints(searchBarBtn, [&](ConstraintMaker& make) {
        // Centres the bar in a row of 62 by 375ths of the screen's width: at 375 points that is 31
        // - 20 = 11 from the top.
        make.top().equalTo(self).offset(CGFloat(rowHeight / 2 - h / 2));
        make.left().right().equalTo(self);
        make.height().equalTo(CGFloat(h));
    });

    const auto iconImage = UIImage::imageNamed("search_searchIV");
    // A missing picture counts as zero size, so the field then starts at 10 + 0 + 12 = 22.
    const CGSize iconSize = iconImage ? iconImage->size() : CGSizeZero;
    auto icon = std::make_shared<UIImageView>(iconImage);
    searchBarBtn->addSubview(icon);
    makeConstraints(icon, [&](ConstraintMaker& make) {
        make.left().equalTo(searchBarBtn).offset(10);
        make.centerY().equalTo(searchBarBtn);
        make.size().equalTo(iconSize);
    });

    searchTF = std::make_shared<UITextField>();
    searchTF->setTextColor(UIColor::whiteColor());
    searchTF->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    searchTF->returnKeyType = UIReturnKeyType::Search;
    searchTF->delegate = std::shared_ptr<UITextFieldDelegate>(self);
    const auto placeholderColor = UIColor::colorWithWhite(1, 0.5);
    const auto placeholderFont = UIFont::systemFontOfSize(16);
    // atoi stops at the first dot, so "12.5" gives 12 and takes the label branch; text without a
    // leading number gives 0 and does the same.
    if (std::atoi(UIDevice::currentDevice().systemVersion().c_str()) >= 13) {
        NSAttributes attributes;
        attributes.foregroundColor = placeholderColor;
        attributes.font = placeholderFont;
        searchTF->setAttributedPlaceholder(std::make_shared<NSAttributedString>(kPlaceholder, attributes));
    } else {
        searchTF->setPlaceholder(kPlaceholder);
        searchTF->setPlaceholderLabelTextColor(placeholderColor);
        searchTF->setPlaceholderLabelFont(placeholderFont);
    }
    searchBarBtn->addSubview(searchTF);
    makeConstraints(searchTF, [&](ConstraintMaker& make) {
        make.top().bottom().right().equalTo(searchBarBtn);
        make.left().equalTo(icon, LayoutAttribute::Right).offset(12);
    });
}

bool SearchBarSuperView::textFieldShouldReturn(UITextField& textField) {
    // The text goes out before editing ends; without a block the keyboard is still dismissed.
    if (tapSearchTFButtonBlock) tapSearchTFButtonBlock(textField.text());
    textField.endEditing(true);
    return true;
}
