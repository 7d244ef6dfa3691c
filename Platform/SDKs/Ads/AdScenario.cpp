/*
 * Turns the scenario's ad settings into an outcome for one request and keeps a log of SDK calls.
 * An outcome starts from the struct's defaults and is passed through up to three entries, each
 * overwriting only the fields it gives. The log is a process-wide list guarded by a mutex, apart
 * from the outcome code.
 */
#include "SDKs/Ads/AdScenario.hpp"

#include <mutex>

#include "Foundation/Scenario.hpp"

namespace {

std::mutex gLogMutex;
std::vector<std::string> gCalls;

AdOutcomeKind kindNamed(const std::string& name, AdOutcomeKind fallback) {
    if (name == "fill") return AdOutcomeKind::Fill;
    if (name == "noFill") return AdOutcomeKind::NoFill;
    if (name == "loadError") return AdOutcomeKind::LoadError;
    if (name == "renderError") return AdOutcomeKind::RenderError;
    if (name == "invalid") return AdOutcomeKind::Invalid;
    if (name == "showRefused") return AdOutcomeKind::ShowRefused;
    if (name == "none") return AdOutcomeKind::Silent;
    // An unknown name keeps the kind chosen so far.
    return fallback;
}

// A missing key or a value of another type gives the fallback, so a delay written as a string is
// ignored.
double number(const nlohmann::json& entry, const char* key, double fallback) {
    auto it = entry.find(key);
    return it != entry.end() && it->is_number() ? it->get<double>() : fallback;
}

bool flag(const nlohmann::json& entry, const char* key, bool fallback) {
    auto it = entry.find(key);
    return it != entry.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// Every fallback is the field's current value, which is what makes entries layer. If the default
// entry gives delay 2 and the slot gives only closeAfter -1, the result has both.
void apply(const nlohmann::json& entry, AdOutcome& outcome) {
    if (!entry.is_object()) return;
    if (auto it = entry.find("outcome"); it != entry.end() && it->is_string())
        outcome.kind = kindNamed(it->get<std::string>(), outcome.kind);
    outcome.delay = std::max(0.0, number(entry, "delay", outcome.delay));
    // Not clamped like the other times, because a negative value means the ad does not close by
    // itself.
    outcome.closeAfter = number(entry, "closeAfter", outcome.closeAfter);
    outcome.skip = flag(entry, "skip", outcome.skip);
    outcome.skipAfter = std::max(0.0, number(entry, "skipAfter", outcome.skipAfter));
    outcome.reward = flag(entry, "reward", outcome.reward);
    outcome.click = flag(entry, "click", outcome.click);
    outcome.clickAfter = std::max(0.0, number(entry, "clickAfter", outcome.clickAfter));
    outcome.height = std::max(0.0, number(entry, "height", outcome.height));
}

}  // namespace

AdOutcome AdScenario::outcomeFor(const std::string& network, const std::string& slot) {
    const auto ads = Scenario::section("ads");
    AdOutcome outcome;
    if (auto it = ads.find("default"); it != ads.end()) apply(*it, outcome);
    if (auto it = ads.find(network); it != ads.end()) apply(*it, outcome);
    if (auto slots = ads.find("slots"); slots != ads.end() && slots->is_object())
        if (auto it = slots->find(slot); it != slots->end()) apply(*it, outcome);
    return outcome;
}

double AdScenario::gromoreConfigDelay() {
    return std::max(0.0, number(Scenario::section("ads"), "gromoreConfigDelay", 0.2));
}

void AdSDKLog::record(const std::string& call) {
    std::lock_guard lock(gLogMutex);
    gCalls.push_back(call);
}

// Returns a copy made under the lock, so the caller can read it while other threads go on
// recording.
std::vector<std::string> AdSDKLog::calls() {
    std::lock_guard lock(gLogMutex);
    return gCalls;
}

void AdSDKLog::clear() {
    std::lock_guard lock(gLogMutex);
    gCalls.clear();
}
