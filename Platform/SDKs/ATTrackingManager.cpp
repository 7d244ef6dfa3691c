#include "SDKs/ATTrackingManager.hpp"

#include <atomic>
#include <cstdio>
#include <mutex>

#include <nlohmann/json.hpp>

#include "Foundation/AppContainer.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/NSFileManager.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Foundation/Scenario.hpp"

using Status = ATTrackingManagerAuthorizationStatus;

namespace {

std::mutex gMutex;
std::atomic<int> gPrompts{0};

std::string answerPath() { return AppContainer::libraryPath() + "/Tracking/authorization.json"; }

Status scenarioAnswer() {
    const auto section = Scenario::section("tracking");
    const auto answer = section.find("answer");
    if (answer == section.end()) return Status::Authorized;
    const std::string text = answer->is_string() ? lowercaseString(answer->get<std::string>()) : "";
    if (text == "allowed" || text == "authorized" || text == "authorised") return Status::Authorized;
    if (text == "restricted") return Status::Restricted;
    return Status::Denied;  // "denied" and anything the scenario misspells
}

// The answer kept for this installation, NotDetermined when none (or the file is damaged).
Status keptAnswer() {
    const auto bytes = NSFileManager::defaultManager().contentsAtPath(answerPath());
    if (!bytes) return Status::NotDetermined;
    const auto stored = nlohmann::json::parse(*bytes, nullptr, /*allow_exceptions=*/false);
    if (!stored.is_object() || !stored.contains("status") || !stored["status"].is_number_integer())
        return Status::NotDetermined;
    const long value = stored["status"].get<long>();
    if (value < long(Status::NotDetermined) || value > long(Status::Authorized)) return Status::NotDetermined;
    return Status(value);
}

void keepAnswer(Status status) {
    NSError error;
    NSFileManager::defaultManager().createDirectoryAtPath(AppContainer::libraryPath() + "/Tracking", true, nullptr);
    if (!writeFileAtomically(answerPath(), nlohmann::json{{"status", long(status)}}.dump() + "\n", &error))
        std::fprintf(stderr, "ATTrackingManager: cannot keep the answer: %s\n", error.localizedDescription.c_str());
}

DispatchQueuePtr promptQueue() {
    // Never destroyed: worker threads may still use it while the process exits.
    static auto* queue = new DispatchQueuePtr(DispatchQueue::serial(ATTrackingManager::kQueueLabel));
    return *queue;
}

}  // namespace

Status ATTrackingManager::trackingAuthorizationStatus() {
    std::lock_guard lock(gMutex);
    const Status kept = keptAnswer();
    if (kept != Status::NotDetermined) return kept;
    // A device policy holds before anyone asks.
    return scenarioAnswer() == Status::Restricted ? Status::Restricted : Status::NotDetermined;
}

void ATTrackingManager::requestTrackingAuthorizationWithCompletionHandler(std::function<void(Status)> completion) {
    // The scenario may keep the prompt up for a while ("tracking": {"delay": seconds}), as a user
    // reading it would.
    const auto section = Scenario::section("tracking");
    const double delay = section.contains("delay") && section["delay"].is_number() ? section["delay"].get<double>() : 0;
    if (delay > 0) {
        DispatchQueue::main()->after(delay, [completion = std::move(completion)]() mutable {
            answerPrompt(std::move(completion));
        });
        return;
    }
    answerPrompt(std::move(completion));
}

void ATTrackingManager::answerPrompt(std::function<void(Status)> completion) {
    promptQueue()->async([completion = std::move(completion)] {
        Status status;
        {
            std::lock_guard lock(gMutex);
            status = keptAnswer();
            if (status == Status::NotDetermined) {
                status = scenarioAnswer();
                if (status != Status::Restricted) ++gPrompts;
                keepAnswer(status);
            }
        }
        if (completion) completion(status);
    });
}

int ATTrackingManager::promptCount() { return gPrompts.load(); }

void ATTrackingManager::reset() {
    std::lock_guard lock(gMutex);
    gPrompts = 0;
    NSFileManager::defaultManager().removeItemAtPath(answerPath());
}
