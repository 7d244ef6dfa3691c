#pragma once
// The photo import of the template studio: the user picks one photo from the library and crops it
// with the system editor; "制作Live Photo" then pushes the export screen with the photo and the
// package's paths.

#include <memory>
#include <string>

#include "Common/FileToolMgr.hpp"
#include "Creation/TempleDesMakeCView.hpp"
#include "UIKit/UIImagePickerController.hpp"
#include "UIKit/UIViewController.hpp"

class TempleDesMakeViewController;
using TempleDesMakeViewControllerPtr = std::shared_ptr<TempleDesMakeViewController>;

class TempleDesMakeViewController : public UIViewController, public UIImagePickerControllerDelegate {
public:
    static constexpr const char* kPageName = "模板选择相册图片页";
    static constexpr const char* kExportFileName = FileToolMgr::kTempleDesExportFileName;

    TempleDesMakeViewController() = default;

    std::string unzipVideoPath;
    TempleDesMakeCViewPtr templeDesMCV;
    UIImagePtr selectImgFromAlbum;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void configUIInTempleDesMakeVC();
    void tapBackBtnAction();
    void tapSelectAlbumBtnAction();
    void selectAlbum();
    void imagePickerControllerDidFinishPickingMediaWithInfo(UIImagePickerController& picker,
                                                            const UIImagePickerMediaInfo& info) override;
    void setTempleDesSelectAlbumImg(const UIImagePtr& image);
    void tapNowMakeBtnAction();
};
