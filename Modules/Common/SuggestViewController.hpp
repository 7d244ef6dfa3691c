#pragma once
// The feedback form the mine tab pushes: a prompt, a text view and a send button that posts the text
// through the public-service feedback request.

#include "UIKit/UIButton.hpp"
#include "UIKit/UILabel.hpp"
#include "UIKit/UITextView.hpp"
#include "UIKit/UIViewController.hpp"

class SuggestViewController : public UIViewController, public UITextViewDelegate {
public:
    static constexpr const char* kPageName = "意见反馈页";
    // Shown when the feedback could not be sent; the text stays for another try.
    static constexpr const char* kSendFailedMessage = "反馈失败，请稍后重试";

    SuggestViewController() = default;

    UILabelPtr alertLab;
    UITextViewPtr sugTV;
    UIButtonPtr commitBtn;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void createSuggestUI();
    // Sends a non-empty text (the button stays disabled until the answer); an empty one gets an alert.
    void tapCommitBtnAction();

private:
    void showAlert(const std::string& title, const std::string& message, bool popOnOK);
};
