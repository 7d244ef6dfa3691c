#pragma once
// SKStoreProductViewController: the in-app store page of a product, drawn by our own layer. It looks
// the product up at the store lookup service of the build's settings and shows its name and version;
// the "完成" button tells the delegate, which dismisses the page.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Foundation/NSError.hpp"
#include "Network/HTTPTask.hpp"
#include "UIKit/UIViewController.hpp"

class SKStoreProductViewController;
using SKStoreProductViewControllerPtr = std::shared_ptr<SKStoreProductViewController>;
class UIButton;
class UILabel;

// The parameter naming the product by its store identifier.
inline constexpr const char* SKStoreProductParameterITunesItemIdentifier = "id";

inline constexpr const char* SKErrorDomain = "SKErrorDomain";
enum SKErrorCode : long {
    SKErrorUnknown = 0,
    // The lookup has no such product.
    SKErrorStoreProductNotAvailable = 5,
};

class SKStoreProductViewControllerDelegate {
public:
    virtual ~SKStoreProductViewControllerDelegate() = default;
    virtual void productViewControllerDidFinish(SKStoreProductViewController& viewController) {}
};

class SKStoreProductViewController : public UIViewController {
public:
    static constexpr const char* kDoneTitle = "完成";
    static constexpr CGFloat kBarHeight = 44;

    SKStoreProductViewController();
    ~SKStoreProductViewController() override;

    std::weak_ptr<SKStoreProductViewControllerDelegate> delegate;

    // loadProductWithParameters:completionBlock:. The completion runs once on the main queue: true
    // when the product was found; false with an error when the lookup has no result, cannot be read,
    // or the network fails. A later load replaces an earlier one, whose completion then does not run.
    using Completion = std::function<void(bool result, const NSError* error)>;
    void loadProductWithParameters(const std::map<std::string, std::string>& parameters,
                                   Completion completion);

    // What the page shows once loaded.
    const std::string& productName() const { return name_; }
    const std::string& productVersion() const { return version_; }
    bool isProductLoaded() const { return loaded_; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void showProduct();
    void done();

    HTTPTaskPtr task_;
    std::string name_, version_;
    bool loaded_ = false;
    std::shared_ptr<UIView> bar_;
    std::shared_ptr<UIButton> doneButton_;
    std::shared_ptr<UILabel> nameLabel_, versionLabel_;
};
