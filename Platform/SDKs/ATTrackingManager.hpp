#pragma once
// The tracking-permission prompt's stand-in. While no answer is kept it draws the system's prompt
// (ATTrackingPromptView) in an alert-level window; a tap on either button answers at once, else the
// scenario's "tracking" section answers ("answer": "allowed", "denied" or "restricted"; allowed when
// absent) after "delay" seconds (0 when absent), and the prompt closes. The first answer is kept for
// the installation like the system keeps it; later requests, and a restricted device, never prompt.

#include <functional>
#include <memory>
#include <string>

class ATTrackingPromptView;

enum class ATTrackingManagerAuthorizationStatus : long {
    NotDetermined = 0,
    Restricted = 1,
    Denied = 2,
    Authorized = 3,
};

class ATTrackingManager {
public:
    static ATTrackingManagerAuthorizationStatus trackingAuthorizationStatus();
    // Answers on the prompt's own queue, never on the caller's thread, once.
    static void requestTrackingAuthorizationWithCompletionHandler(
        std::function<void(ATTrackingManagerAuthorizationStatus status)> completion);

    // Tests: how many times the prompt was put in front of the user, the prompt while it is up (else
    // null), and forgetting the kept answer (closing a prompt that is up, unanswered). Main thread.
    static int promptCount();
    static std::shared_ptr<ATTrackingPromptView> promptView();
    static void reset();
    // Returns once every answer already handed to the prompt's queue has run its completion, so a test
    // can tear down what those completions use (the user defaults, the application delegate).
    static void waitUntilAnswersDelivered();

    static constexpr const char* kQueueLabel = "tracking.prompt";
};
