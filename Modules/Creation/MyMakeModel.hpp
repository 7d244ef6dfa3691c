#pragma once
// One kept make of Documents/"MyMake": its file and, once its cell has been shown, the still of its
// first frame.

#include <memory>
#include <string>

#include "Graphics/UIImage.hpp"

class MyMakeModel;
using MyMakeModelPtr = std::shared_ptr<MyMakeModel>;

class MyMakeModel {
public:
    explicit MyMakeModel(std::string path) : videoPath(std::move(path)) {}

    std::string videoPath;
    UIImagePtr previewImg;
};
