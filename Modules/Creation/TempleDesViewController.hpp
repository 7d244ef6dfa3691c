/*
 * Declares the controller that joins the list view, the template request and the package install.
 * Its state is the list, the loading view and one flag that allows a single install at a time; the
 * two completion types carry the result from download to unpacking to preview.
 */
#pragma once
// The template list screen ("模板定制"), which no screen opens: lists the templates and, on a tap,
// installs the template's package when missing before it pushes the preview.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Creation/TemDesModel.hpp"
#include "Creation/TempleDesCView.hpp"
#include "Foundation/NSError.hpp"
#include "UIKit/UIViewController.hpp"

class TempleDesViewController;
using TempleDesViewControllerPtr = std::shared_ptr<TempleDesViewController>;

class TempleDesViewController : public UIViewController {
public:
    static constexpr const char* kPageName = "模板制作页";

    using DownloadCompletion = std::function<void(const std::string& filePath, const NSError* error)>;
    using UnzipCompletion = std::function<void(bool success, const std::string& folder)>;

    TempleDesViewController() = default;

    TempleDesCViewPtr templeDesCView;
    // Tap rows index this list, so it must stay equal to the copy in templeDesCView.
    std::vector<TemDesModelPtr> CVDataArr;
    // True from an accepted tap until its preview is pushed or its install ends; taps in between
    // are ignored.
    bool isIngTapTemCell = false;
    UIViewPtr lottieLoadingView;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void configUIInTempleDesVC();
    void requestNetworkInTemDes();
    void backToRefreshInTem();
    void tapTempleDesCellSelectAction(const NSIndexPath& indexPath);
    void executeDownload(const std::string& url, DownloadCompletion completionBlock);
    void unzipDownloadFileWithZipFilePath(const std::string& zipFilePath, const std::string& unzipFilePath,
                                          UnzipCompletion completionBlock);
    void tapBackBtnAction();

private:
    // Expects the folder of an installed package; without a navigation controller nothing is
    // shown.
    void pushPreview(const TemDesModelPtr& model, const std::string& folder);
    void endInstall();
};
