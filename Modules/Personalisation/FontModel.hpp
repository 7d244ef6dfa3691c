#pragma once
// One entry of the font page: the name the list shows and the name of its preview picture.

#include <memory>
#include <string>

class FontModel;
using FontModelPtr = std::shared_ptr<FontModel>;

class FontModel {
public:
    static FontModelPtr initFontModel() { return std::make_shared<FontModel>(); }

    std::string fontName;
    std::string fontImgStr;
};
