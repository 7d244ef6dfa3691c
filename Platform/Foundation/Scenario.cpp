#include "Foundation/Scenario.hpp"

#include <fstream>
#include <mutex>

namespace {
std::mutex gMutex;
nlohmann::json gScenario = nlohmann::json::object();
}  // namespace

bool Scenario::load(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read scenario " + path;
        return false;
    }
    auto parsed = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_object()) {
        if (error) *error = "scenario " + path + " is not a JSON object";
        return false;
    }
    set(std::move(parsed));
    return true;
}

void Scenario::set(nlohmann::json scenario) {
    std::lock_guard lock(gMutex);
    gScenario = scenario.is_object() ? std::move(scenario) : nlohmann::json::object();
}

void Scenario::clear() { set(nlohmann::json::object()); }

nlohmann::json Scenario::section(const std::string& name) {
    std::lock_guard lock(gMutex);
    auto it = gScenario.find(name);
    if (it == gScenario.end() || !it->is_object()) return nlohmann::json::object();
    return *it;
}

nlohmann::json Scenario::current() {
    std::lock_guard lock(gMutex);
    return gScenario;
}
