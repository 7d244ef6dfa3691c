#include "SDKs/ATTrackingManager.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/AppContainer.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/JSONParse.hpp"
#include "Foundation/NSBundle.hpp"
#include "Foundation/NSFileManager.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Foundation/RunLoop.hpp"
#include "Foundation/Scenario.hpp"
#include "SDKs/ATTrackingPromptView.hpp"
#include "UIKit/UIScreen.hpp"
#include "UIKit/UIWindow.hpp"

using Status = ATTrackingManagerAuthorizationStatus;

namespace {

std::mutex gMutex;
std::atomic<int> gPrompts{0};

std::string answerPath() {
    return AppContainer::libraryPath() + "/Tracking/authorization.json";
}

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
    const auto stored = parseJSON(*bytes);
    if (!stored.is_object() || !stored.contains("status") || !stored["status"].is_number_integer())
        return Status::NotDetermined;
    const long value = stored["status"].get<long>();
    if (value < long(Status::NotDetermined) || value > long(Status::Authorized)) return Status::NotDetermined;
    return Status(value);
}

void keepAnswer(Status status) {
    NSError error;
    NSFileManager::defaultManager().createDirectoryAtPath(AppContainer::libraryPath() + "/Tracking", true,
                                                          nullptr);
    if (!writeFileAtomically(answerPath(), nlohmann::json{{"status", long(status)}}.dump() + "\n", &error))
        std::fprintf(stderr, "ATTrackingManager: cannot keep the answer: %s\n",
                     error.localizedDescription.c_str());
}

DispatchQueuePtr promptQueue() {
    // Never destroyed: worker threads may still use it while the process exits.
    static auto* queue = new DispatchQueuePtr(DispatchQueue::serial(ATTrackingManager::kQueueLabel));
    return *queue;
}

using Completion = std::function<void(Status)>;

// Every answer reaches its callers on the prompt's own queue, never on the caller's thread.
void deliver(std::vector<Completion> completions, Status status) {
    promptQueue()->async([completions = std::move(completions), status] {
        for (const auto& completion : completions)
            if (completion) completion(status);
    });
}

std::string infoText(const char* key) {
    const auto value = NSBundle::mainBundle().objectForInfoDictionaryKey(key);
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

// The name the system gives the application: its display name, else its bundle name.
std::string applicationName() {
    const std::string display = infoText("CFBundleDisplayName");
    return display.empty() ? infoText("CFBundleName") : display;
}

// The prompt on the screen and the callers waiting for its answer. Main thread only.
struct ShownPrompt {
    unsigned long id = 0;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<ATTrackingPromptView> view;
    std::vector<Completion> waiting;
};

std::unique_ptr<ShownPrompt>& shownPrompt() {
    // Never destroyed: a prompt still up at exit keeps its window out of the exit-time teardown.
    static auto* prompt = new std::unique_ptr<ShownPrompt>();
    return *prompt;
}
unsigned long gLastPromptId = 0;

// Takes the prompt off the screen; its views go on the next turn of the main loop, as the tap that
// closes it may still be running in one of its buttons.
std::vector<Completion> closePrompt() {
    std::shared_ptr<ShownPrompt> closing = std::move(shownPrompt());
    if (!closing) return {};
    closing->window->setHidden(true);
    auto waiting = std::move(closing->waiting);
    DispatchQueue::main()->async([closing] {});
    return waiting;
}

void answerShownPrompt(Status status) {
    if (!shownPrompt()) return;
    {
        std::lock_guard lock(gMutex);
        if (keptAnswer() == Status::NotDetermined) keepAnswer(status);
        status = keptAnswer();
    }
    deliver(closePrompt(), status);
}

void showPrompt(Completion completion) {
    auto& prompt = shownPrompt();
    if (prompt) {
        prompt->waiting.push_back(std::move(completion));
        return;
    }
    Status kept;
    {
        std::lock_guard lock(gMutex);
        kept = keptAnswer();
    }
    if (kept != Status::NotDetermined) {
        deliver({std::move(completion)}, kept);
        return;
    }
    ++gPrompts;
    prompt = std::make_unique<ShownPrompt>();
    prompt->id = ++gLastPromptId;
    prompt->waiting.push_back(std::move(completion));
    prompt->view =
        std::make_shared<ATTrackingPromptView>(applicationName(), infoText("NSUserTrackingUsageDescription"));
    prompt->view->onAnswer = [](bool allowed) {
        answerShownPrompt(allowed ? Status::Authorized : Status::Denied);
    };
    prompt->window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    prompt->window->setWindowLevel(UIWindowLevelAlert);
    prompt->window->addSubview(prompt->view);
    prompt->window->setHidden(false);

    // Unless tapped first, the scenario's user answers after its delay, as someone reading the prompt
    // would.
    const auto section = Scenario::section("tracking");
    const double delay =
        section.contains("delay") && section["delay"].is_number() ? section["delay"].get<double>() : 0;
    DispatchQueue::main()->after(std::max(0.0, delay), [id = prompt->id] {
        if (shownPrompt() && shownPrompt()->id == id) answerShownPrompt(scenarioAnswer());
    });
}

}  // namespace

Status ATTrackingManager::trackingAuthorizationStatus() {
    std::lock_guard lock(gMutex);
    const Status kept = keptAnswer();
    if (kept != Status::NotDetermined) return kept;
    // A device policy holds before anyone asks.
    return scenarioAnswer() == Status::Restricted ? Status::Restricted : Status::NotDetermined;
}

void ATTrackingManager::requestTrackingAuthorizationWithCompletionHandler(
    std::function<void(Status)> completion) {
    {
        std::lock_guard lock(gMutex);
        Status kept = keptAnswer();
        // A restricted device answers without a prompt, and keeps that answer.
        if (kept == Status::NotDetermined && scenarioAnswer() == Status::Restricted) {
            kept = Status::Restricted;
            keepAnswer(kept);
        }
        if (kept != Status::NotDetermined) {
            deliver({std::move(completion)}, kept);
            return;
        }
    }
    if (RunLoop::isMainThread())
        showPrompt(std::move(completion));
    else
        DispatchQueue::main()->async(
            [completion = std::move(completion)]() mutable { showPrompt(std::move(completion)); });
}

int ATTrackingManager::promptCount() {
    return gPrompts.load();
}

std::shared_ptr<ATTrackingPromptView> ATTrackingManager::promptView() {
    return shownPrompt() ? shownPrompt()->view : nullptr;
}

void ATTrackingManager::waitUntilAnswersDelivered() {
    promptQueue()->sync([] {});
}

void ATTrackingManager::reset() {
    closePrompt();
    std::lock_guard lock(gMutex);
    gPrompts = 0;
    NSFileManager::defaultManager().removeItemAtPath(answerPath());
}
