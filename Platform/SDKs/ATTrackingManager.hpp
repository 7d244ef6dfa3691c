#pragma once
// The tracking-permission prompt's stand-in. The scenario's "tracking" section says what the user
// answers ("answer": "allowed", "denied" or "restricted"; allowed when absent) and how long the prompt
// stays up ("delay", seconds); the first answer is kept for the installation like the system keeps it,
// and a restricted device never prompts.

#include <functional>
#include <string>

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

    // Tests: how many times the prompt was put in front of the user, and forgetting the kept answer.
    static int promptCount();
    static void reset();

    static constexpr const char* kQueueLabel = "tracking.prompt";

private:
    static void answerPrompt(std::function<void(ATTrackingManagerAuthorizationStatus status)> completion);
};
