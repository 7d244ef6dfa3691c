/*
 * Loads a JSON scenario from disk, checks the types of the keys it knows and publishes the result
 * as one process-wide object that readers copy from. load reads the bytes, parses them, runs
 * validate and only then calls set, so a failure at any step returns before the shared object is
 * touched. validate works on its argument alone and takes no lock; the field tables say what it
 * accepts, and Checker keeps the text of the first mismatch. The mutex guards the shared object in
 * set, section and current.
 */
#include "Foundation/Scenario.hpp"

#include <initializer_list>
#include <mutex>
#include <utility>

#include "Foundation/JSONParse.hpp"
#include "Foundation/NSFileManager.hpp"

namespace {

using nlohmann::json;

// Not recursive: a function that holds it must not call set, section or current.
std::mutex gMutex;
// Always a JSON object, since set swaps anything else for an empty one; section relies on that
// when it searches by key.
json gScenario = json::object();

enum class Type { Boolean, Number, String, Object, Array };

// A JSON null matches none of the types, so a key that is present but null is refused, while a
// missing key is accepted by Checker::field.
bool isA(const json& value, Type type) {
    switch (type) {
        case Type::Boolean:
            return value.is_boolean();
        case Type::Number:
            return value.is_number();
        case Type::String:
            return value.is_string();
        case Type::Object:
            return value.is_object();
        case Type::Array:
            return value.is_array();
    }
    return false;
}

// The article is part of the text because refuse puts it straight after "must be".
const char* nameOf(Type type) {
    switch (type) {
        case Type::Boolean:
            return "a boolean";
        case Type::Number:
            return "a number";
        case Type::String:
            return "a string";
        case Type::Object:
            return "an object";
        case Type::Array:
            return "an array";
    }
    return "";
}

using Fields = std::initializer_list<std::pair<const char*, Type>>;

// The readers of each section and the types they take.
const Fields kPhotos = {{"access", Type::String}, {"asked", Type::Boolean}, {"seed", Type::Array}};
const Fields kNetwork = {{"status", Type::String},
                         {"reachable", Type::Boolean},
                         {"wifiAddress", Type::String},
                         {"cellularData", Type::String},
                         {"statusBar", Type::String}};
const Fields kTracking = {{"answer", Type::String}, {"delay", Type::Number}};
const Fields kPush = {{"allowed", Type::Boolean}};
const Fields kDevice = {{"name", Type::String},
                        {"systemVersion", Type::String},
                        {"hardwareModel", Type::String},
                        {"identifierForVendor", Type::String},
                        {"advertisingIdentifier", Type::String}};
// One table serves both the network-wide entries and the single slots. Each key may be left out.
const Fields kAdOutcome = {
    {"outcome", Type::String}, {"delay", Type::Number},      {"closeAfter", Type::Number},
    {"skip", Type::Boolean},   {"skipAfter", Type::Number},  {"reward", Type::Boolean},
    {"click", Type::Boolean},  {"clickAfter", Type::Number}, {"height", Type::Number}};
// The ad networks whose entries apply to every slot of theirs, after "default".
const char* const kAdNetworks[] = {"default", "pangle", "gromore", "admob", "gdt"};

// Runs the checks for one validation. A check that fails stores its message and returns false, and
// callers return at once, so the message is that of the first mismatch.
class Checker {
public:
    // Nothing when value is absent; otherwise it must have the type.
    bool field(const json& object, const std::string& where, const char* key, Type type) {
        const auto it = object.find(key);
        if (it == object.end() || isA(*it, type)) return true;
        return refuse(join(where, key), type);
    }
    // Goes in the order of the table, not of the file, so with two bad keys the one listed first
    // in the table is reported.
    bool fields(const json& object, const std::string& where, Fields rules) {
        for (const auto& [key, type] : rules)
            if (!field(object, where, key, type)) return false;
        return true;
    }
    // Keys that are not in rules are not looked at, so unknown ones pass.
    bool object(const json& value, const std::string& where, Fields rules) {
        if (!value.is_object()) return refuse(where, Type::Object);
        return fields(value, where, rules);
    }
    // Every member of value (an object) of one type, but for the listed exceptions.
    bool members(const json& value, const std::string& where, Type type, Fields exceptions = {}) {
        if (!value.is_object()) return refuse(where, Type::Object);
        for (const auto& [key, member] : value.items()) {
            // Starts from the common type and lets an exception replace it: for "apps", the key
            // "schemes" wants an array and any other key a boolean.
            Type wanted = type;
            for (const auto& [name, other] : exceptions)
                if (key == name) wanted = other;
            if (!isA(member, wanted)) return refuse(join(where, key), wanted);
        }
        return true;
    }

    bool apps(const json& value) {
        if (!members(value, "apps", Type::Boolean, {{"schemes", Type::Array}})) return false;
        // members has already made sure that schemes, when present, is an array, so just its
        // elements are left to check.
        if (const auto schemes = value.find("schemes"); schemes != value.end()) {
            for (const auto& scheme : *schemes)
                if (!scheme.is_string()) return refuse("apps.schemes[]", Type::String);
        }
        return true;
    }

    bool ads(const json& value) {
        if (!object(value, "ads", {{"gromoreConfigDelay", Type::Number}})) return false;
        for (const char* network : kAdNetworks) {
            if (const auto it = value.find(network);
                it != value.end() && !object(*it, join("ads", network), kAdOutcome))
                return false;
        }
        // Slot names are free, so the entries are walked instead of looked up. A bad value in a
        // slot "home" is reported as "ads.slots.home.delay must be a number".
        if (const auto slots = value.find("slots"); slots != value.end()) {
            if (!slots->is_object()) return refuse("ads.slots", Type::Object);
            for (const auto& [slot, entry] : slots->items())
                if (!object(entry, "ads.slots." + slot, kAdOutcome)) return false;
        }
        return true;
    }

    const std::string& problem() const { return problem_; }

private:
    // Applied level by level, it builds the dotted path: "ads" and "admob" give "ads.admob", and
    // adding "delay" gives "ads.admob.delay".
    static std::string join(const std::string& where, const std::string& key) { return where + "." + key; }
    // Returns false so that a check can store the message and fail in one return statement.
    bool refuse(const std::string& key, Type type) {
        problem_ = key + " must be " + nameOf(type);
        return false;
    }
    std::string problem_;
};

}  // namespace

std::string Scenario::validate(const json& scenario) {
    if (!scenario.is_object()) return "the scenario must be a JSON object";
    Checker check;
    // Points into the caller's scenario without copying, or is null when the section is missing,
    // which the checks below treat as valid.
    const auto section = [&](const char* name) -> const json* {
        const auto it = scenario.find(name);
        return it == scenario.end() ? nullptr : &*it;
    };
    // Copying a Fields copies a view, not the pairs; these views stay good because the tables live
    // at namespace scope.
    const std::pair<const char*, Fields> plain[] = {{"photos", kPhotos},
                                                    {"network", kNetwork},
                                                    {"tracking", kTracking},
                                                    {"push", kPush},
                                                    {"device", kDevice}};
    for (const auto& [name, rules] : plain) {
        if (const json* value = section(name); value && !check.object(*value, name, rules))
            return check.problem();
    }
    // Has to come after the loop above, which has shown that photos is an object and seed an
    // array.
    if (const json* photos = section("photos")) {
        if (const auto seed = photos->find("seed"); seed != photos->end())
            for (const auto& name : *seed)
                if (!name.is_string()) return "photos.seed[] must be a string";
    }
    if (const json* value = section("apps"); value && !check.apps(*value)) return check.problem();
    if (const json* value = section("share"); value && !check.members(*value, "share", Type::String))
        return check.problem();
    if (const json* value = section("ads"); value && !check.ads(*value)) return check.problem();
    return {};
}

bool Scenario::load(const std::string& path, std::string* error) {
    NSError readError;
    const auto bytes = NSFileManager::defaultManager().contentsAtPath(path, &readError);
    if (!bytes) {
        // Points into readError or the error it holds, so it is used before readError goes out of
        // scope.
        const NSError* reason = readError.underlyingError ? readError.underlyingError.get() : &readError;
        if (error) *error = "scenario: cannot read " + path + " (" + reason->localizedDescription + ")";
        return false;
    }
    JSONParseError parseError = JSONParseError::None;
    json parsed = parseJSON(*bytes, &parseError);
    // A discarded value marks a failed parse; parseError then just picks the wording.
    if (parsed.is_discarded()) {
        if (error)
            *error = "scenario: " + path +
                     (parseError == JSONParseError::TooDeep ? " is nested too deeply" : " is not valid JSON");
        return false;
    }
    // validate refuses this too, but the message here names the file.
    if (!parsed.is_object()) {
        if (error) *error = "scenario: " + path + " is not a JSON object";
        return false;
    }
    if (const std::string problem = validate(parsed); !problem.empty()) {
        if (error) *error = "scenario: " + problem;
        return false;
    }
    set(std::move(parsed));
    return true;
}

// Takes the scenario by value so that load can move its parsed tree in instead of copying it.
void Scenario::set(json scenario) {
    std::lock_guard lock(gMutex);
    gScenario = scenario.is_object() ? std::move(scenario) : json::object();
}

void Scenario::clear() {
    set(json::object());
}

// The copy is made before the lock is released, so the caller can keep it while another thread
// replaces the scenario.
json Scenario::section(const std::string& name) {
    std::lock_guard lock(gMutex);
    auto it = gScenario.find(name);
    if (it == gScenario.end() || !it->is_object()) return json::object();
    return *it;
}

json Scenario::current() {
    std::lock_guard lock(gMutex);
    return gScenario;
}
