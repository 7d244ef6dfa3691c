#include "Foundation/NSUserDefaults.hpp"

#include <plist/plist.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <vector>

#include "Foundation/AppContainer.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/NSBundle.hpp"
#include "Foundation/NSFileManager.hpp"
#include "Foundation/PropertyListShape.hpp"

using nlohmann::json;

namespace {

// Seconds between 1970 and 2001, the epoch of property-list dates.
constexpr double kPlistEpochOffset = 978307200.0;
// Deeper nesting than this in a file is treated as damage rather than risking the stack.
constexpr int kMaxDepth = 256;
// More values than this (shared references counted each time) is damage rather than memory spent.
constexpr std::size_t kMaxValues = std::size_t(1) << 20;

DispatchQueuePtr saveQueue() {
    // Never destroyed: worker threads may still use it while the process exits.
    static auto* queue = new DispatchQueuePtr(DispatchQueue::serial("NSUserDefaults"));
    return *queue;
}

std::mutex gRegistryMutex;
std::shared_ptr<NSUserDefaults> gStandard;
// Replaced standard defaults stay alive so that references handed out earlier never dangle.
std::vector<std::shared_ptr<NSUserDefaults>> gRetired;
std::map<std::string, std::weak_ptr<NSUserDefaults>> gSuites;

bool isPlainComponent(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string executableName() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.filename().string();
}

// ---- property list <-> JSON ----

struct PlistHolder {
    plist_t node = nullptr;
    ~PlistHolder() {
        if (node) plist_free(node);
    }
};

plist_t toPlist(const json& value) {
    switch (value.type()) {
        case json::value_t::boolean:
            return plist_new_bool(value.get<bool>() ? 1 : 0);
        case json::value_t::number_integer:
            // libplist keeps integers as 64-bit patterns; a negative value round-trips through the cast.
            return plist_new_uint(static_cast<uint64_t>(value.get<std::int64_t>()));
        case json::value_t::number_unsigned: {
            auto number = value.get<std::uint64_t>();
            if (number > static_cast<std::uint64_t>(INT64_MAX)) return plist_new_real(double(number));
            return plist_new_uint(number);
        }
        case json::value_t::number_float:
            return plist_new_real(value.get<double>());
        case json::value_t::string:
            return plist_new_string(value.get_ref<const std::string&>().c_str());
        case json::value_t::binary: {
            const auto& bytes = value.get_binary();
            return plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        }
        case json::value_t::array: {
            plist_t array = plist_new_array();
            for (const auto& item : value) {
                if (plist_t child = toPlist(item)) plist_array_append_item(array, child);
            }
            return array;
        }
        case json::value_t::object: {
            plist_t dict = plist_new_dict();
            for (const auto& [key, item] : value.items()) {
                if (plist_t child = toPlist(item)) plist_dict_set_item(dict, key.c_str(), child);
            }
            return dict;
        }
        default:
            return nullptr;
    }
}

// False when the node cannot be represented (too deep); unknown scalar types are dropped.
bool fromPlist(plist_t node, json& out, int depth) {
    if (depth > kMaxDepth) return false;
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t flag = 0;
            plist_get_bool_val(node, &flag);
            out = flag != 0;
            return true;
        }
        case PLIST_UINT: {
            uint64_t number = 0;
            plist_get_uint_val(node, &number);
            out = static_cast<std::int64_t>(number);
            return true;
        }
        case PLIST_REAL: {
            double number = 0;
            plist_get_real_val(node, &number);
            out = number;
            return true;
        }
        case PLIST_STRING: {
            uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            out = std::string(text ? text : "", text ? length : 0);
            return true;
        }
        case PLIST_DATA: {
            uint64_t length = 0;
            const char* bytes = plist_get_data_ptr(node, &length);
            out = json::binary(std::vector<std::uint8_t>(bytes, bytes + (bytes ? length : 0)));
            return true;
        }
        case PLIST_DATE: {
            int32_t sec = 0, usec = 0;
            plist_get_date_val(node, &sec, &usec);
            out = double(sec) + double(usec) / 1e6 + kPlistEpochOffset;
            return true;
        }
        case PLIST_ARRAY: {
            out = json::array();
            const uint32_t count = plist_array_get_size(node);
            for (uint32_t i = 0; i < count; ++i) {
                json item;
                if (!fromPlist(plist_array_get_item(node, i), item, depth + 1)) return false;
                if (!item.is_null()) out.push_back(std::move(item));
            }
            return true;
        }
        case PLIST_DICT: {
            out = json::object();
            plist_dict_iter iter = nullptr;
            plist_dict_new_iter(node, &iter);
            bool ok = true;
            for (;;) {
                char* key = nullptr;
                plist_t child = nullptr;
                plist_dict_next_item(node, iter, &key, &child);
                if (!child) {
                    free(key);
                    break;
                }
                json item;
                ok = fromPlist(child, item, depth + 1);
                if (ok && key && !item.is_null()) out[key] = std::move(item);
                free(key);
                if (!ok) break;
            }
            free(iter);
            return ok;
        }
        default:
            out = nullptr;
            return true;
    }
}

const char* shapeProblem(PropertyListShape shape) {
    switch (shape) {
        case PropertyListShape::TooDeep:
            return "it is nested too deeply";
        case PropertyListShape::TooLarge:
            return "it holds too many values";
        case PropertyListShape::Malformed:
            return "its object table is broken";
        default:
            return "it is not a property-list dictionary";
    }
}

// The dictionary in bytes; nullopt (with the reason in problem) when they hold none. The shape is
// checked before libplist sees the bytes.
std::optional<json> decodePlist(const std::string& bytes, const char** problem) {
    *problem = shapeProblem(PropertyListShape::Acceptable);
    if (bytes.empty() || bytes.size() > UINT32_MAX) return std::nullopt;
    if (const auto shape = propertyListShape(bytes, kMaxDepth, kMaxValues);
        shape != PropertyListShape::Acceptable) {
        *problem = shapeProblem(shape);
        return std::nullopt;
    }
    PlistHolder root;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root.node);
    if (!root.node || plist_get_node_type(root.node) != PLIST_DICT) return std::nullopt;
    json out;
    if (!fromPlist(root.node, out, 0)) return std::nullopt;
    return out;
}

std::optional<std::string> encodePlist(const json& values) {
    PlistHolder root;
    root.node = toPlist(values);
    if (!root.node) return std::nullopt;
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root.node, &bytes, &length);
    if (!bytes) return std::nullopt;
    std::string out(bytes, length);
    plist_to_bin_free(bytes);
    return out;
}

// A property list holds no null, and its texts are UTF-8 without NUL (libplist takes C strings).
bool isPropertyList(const json& value) {
    switch (value.type()) {
        case json::value_t::null:
        case json::value_t::discarded:
            return false;
        case json::value_t::string: {
            const auto& text = value.get_ref<const std::string&>();
            if (text.find('\0') != std::string::npos) return false;
            try {
                (void)value.dump();
            } catch (const json::exception&) {
                return false;
            }
            return true;
        }
        case json::value_t::array:
            for (const auto& item : value) {
                if (!isPropertyList(item)) return false;
            }
            return true;
        case json::value_t::object:
            for (const auto& [key, item] : value.items()) {
                if (!isPropertyList(json(key)) || !isPropertyList(item)) return false;
            }
            return true;
        default:
            return true;
    }
}

// ---- the platform's conversions ----

std::size_t skipSpace(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    return i;
}

// Like NSString's integerValue: optional sign and the leading digits; saturates on overflow.
long leadingInteger(std::string_view text) {
    std::size_t i = skipSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    unsigned long long magnitude = 0;
    bool overflow = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        unsigned digit = unsigned(text[i] - '0');
        if (magnitude > (ULLONG_MAX - digit) / 10) {
            overflow = true;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (negative) {
        if (overflow || magnitude > static_cast<unsigned long long>(LONG_MAX) + 1) return LONG_MIN;
        return magnitude == static_cast<unsigned long long>(LONG_MAX) + 1 ? LONG_MIN
                                                                          : -static_cast<long>(magnitude);
    }
    if (overflow || magnitude > static_cast<unsigned long long>(LONG_MAX)) return LONG_MAX;
    return static_cast<long>(magnitude);
}

// Like NSString's doubleValue: the leading decimal number, 0 when there is none. Not locale-dependent.
double leadingDouble(std::string_view text) {
    std::size_t i = skipSpace(text);
    if (i < text.size() && text[i] == '+') ++i;
    double value = 0;
    auto result = std::from_chars(text.data() + i, text.data() + text.size(), value);
    return result.ec == std::errc() ? value : 0.0;
}

long doubleToLong(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 9.2233720368547758e18) return LONG_MAX;
    if (value <= -9.2233720368547758e18) return LONG_MIN;
    return static_cast<long>(value);
}

bool equalsIgnoringCase(std::string_view text, std::string_view word) {
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

std::string doubleText(double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

// ---- lifetime ----

NSUserDefaults& NSUserDefaults::standardUserDefaults() {
    std::lock_guard lock(gRegistryMutex);
    if (!gStandard) {
        std::string name = NSBundle::mainBundle().bundleIdentifier();
        // The platform falls back to the process's name for a program without a bundle identifier.
        if (!isPlainComponent(name)) name = executableName();
        if (!isPlainComponent(name)) name = "defaults";
        gStandard = std::make_shared<NSUserDefaults>(AppContainer::preferencesPath() + "/" + name + ".plist");
    }
    return *gStandard;
}

void NSUserDefaults::resetStandardUserDefaults() {
    std::lock_guard lock(gRegistryMutex);
    if (!gStandard) return;
    gStandard->synchronize();
    gRetired.push_back(std::move(gStandard));
    gStandard.reset();
}

std::shared_ptr<NSUserDefaults> NSUserDefaults::initWithSuiteName(const std::string& suiteName) {
    if (!isPlainComponent(suiteName)) return nullptr;
    const std::string group = AppContainer::appGroupPath(suiteName);
    if (group.empty()) return nullptr;
    const std::string folder = group + "/Library/Preferences";
    NSFileManager::defaultManager().createDirectoryAtPath(folder, true);
    const std::string path = folder + "/" + suiteName + ".plist";

    std::lock_guard lock(gRegistryMutex);
    if (auto existing = gSuites[path].lock()) return existing;
    auto suite = std::make_shared<NSUserDefaults>(path);
    gSuites[path] = suite;
    return suite;
}

NSUserDefaults::NSUserDefaults(std::string plistPath) : path_(std::move(plistPath)) {
    NSError error;
    auto bytes = NSFileManager::defaultManager().contentsAtPath(path_, &error);
    if (!bytes) {
        if (error.code == NSFileReadNoSuchFileError) return;  // nothing stored yet
        // Not damage: the file may be fine and readable again later, so it is neither moved nor
        // written over. Changes of this run stay in memory.
        unreadable_ = true;
        std::fprintf(stderr,
                     "NSUserDefaults: cannot read %s (%s); it is kept as it is and changes are not saved\n",
                     path_.c_str(), error.localizedDescription.c_str());
        return;
    }
    const char* problem = nullptr;
    std::optional<json> loaded = decodePlist(*bytes, &problem);
    if (loaded) {
        values_ = std::move(*loaded);
        return;
    }
    auto aside = setAsideDamagedFile(path_);
    std::fprintf(stderr, "NSUserDefaults: %s cannot be used: %s; %s\n", path_.c_str(), problem,
                 aside ? ("moved to " + *aside).c_str() : "it could not be moved aside");
}

NSUserDefaults::~NSUserDefaults() {
    save();
}

// ---- values ----

const json* NSUserDefaults::find(const std::string& key) const {
    if (auto it = values_.find(key); it != values_.end()) return &*it;
    if (auto it = registered_.find(key); it != registered_.end()) return &*it;
    return nullptr;
}

std::optional<json> NSUserDefaults::objectForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    if (const json* value = find(key)) return *value;
    return std::nullopt;
}

void NSUserDefaults::setObject(const json& value, const std::string& key) {
    if (value.is_null()) {
        removeObjectForKey(key);
        return;
    }
    if (!isPropertyList(json(key)) || !isPropertyList(value)) {
        std::fprintf(stderr, "NSUserDefaults: refused a value that is not a property list\n");
        return;
    }
    std::lock_guard lock(mutex_);
    if (auto it = values_.find(key); it != values_.end() && *it == value) return;
    values_[key] = value;
    changed();
}

void NSUserDefaults::removeObjectForKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (values_.erase(key) > 0) changed();
}

bool NSUserDefaults::boolForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const json* value = find(key);
    if (!value) return false;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number()) return value->get<double>() != 0;
    if (value->is_string()) {
        const auto& text = value->get_ref<const std::string&>();
        return equalsIgnoringCase(text, "yes") || equalsIgnoringCase(text, "true") ||
               leadingInteger(text) != 0;
    }
    return false;
}

long NSUserDefaults::integerForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const json* value = find(key);
    if (!value) return 0;
    if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
    if (value->is_number_integer()) return value->get<long>();
    if (value->is_number()) return doubleToLong(value->get<double>());
    if (value->is_string()) return leadingInteger(value->get_ref<const std::string&>());
    return 0;
}

double NSUserDefaults::doubleForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const json* value = find(key);
    if (!value) return 0;
    if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
    if (value->is_number()) return value->get<double>();
    if (value->is_string()) return leadingDouble(value->get_ref<const std::string&>());
    return 0;
}

float NSUserDefaults::floatForKey(const std::string& key) const {
    return static_cast<float>(doubleForKey(key));
}

std::optional<std::string> NSUserDefaults::stringForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const json* value = find(key);
    if (!value) return std::nullopt;
    if (value->is_string()) return value->get<std::string>();
    if (value->is_boolean()) return std::string(value->get<bool>() ? "1" : "0");
    if (value->is_number_unsigned()) return std::to_string(value->get<std::uint64_t>());
    if (value->is_number_integer()) return std::to_string(value->get<std::int64_t>());
    if (value->is_number_float()) return doubleText(value->get<double>());
    return std::nullopt;
}

std::optional<json> NSUserDefaults::arrayForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const json* value = find(key);
    if (value && value->is_array()) return *value;
    return std::nullopt;
}

std::optional<json> NSUserDefaults::dictionaryForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const json* value = find(key);
    if (value && value->is_object()) return *value;
    return std::nullopt;
}

std::optional<std::string> NSUserDefaults::dataForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const json* value = find(key);
    if (!value || !value->is_binary()) return std::nullopt;
    const auto& bytes = value->get_binary();
    return std::string(bytes.begin(), bytes.end());
}

void NSUserDefaults::setBool(bool value, const std::string& key) {
    setObject(json(value), key);
}

void NSUserDefaults::setInteger(long value, const std::string& key) {
    setObject(json(value), key);
}

void NSUserDefaults::setFloat(float value, const std::string& key) {
    // Keep the float's shortest decimal form, so that 0.1f reads back as 0.1 and not 0.100000001490116.
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    double widened = value;
    std::from_chars(buffer, result.ptr, widened);
    setObject(json(widened), key);
}

void NSUserDefaults::setDouble(double value, const std::string& key) {
    setObject(json(value), key);
}

void NSUserDefaults::setString(const std::string& value, const std::string& key) {
    setObject(json(value), key);
}

void NSUserDefaults::registerDefaults(const json& defaults) {
    if (!defaults.is_object()) return;
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : defaults.items()) {
        if (isPropertyList(value)) registered_[key] = value;
    }
}

nlohmann::json NSUserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(mutex_);
    json all = registered_;
    for (const auto& [key, value] : values_.items()) all[key] = value;
    return all;
}

// ---- saving ----

void NSUserDefaults::changed() {
    dirty_ = true;
    if (saveScheduled_) return;
    std::weak_ptr<NSUserDefaults> weak = weak_from_this();
    // An object not owned by a shared_ptr is saved by synchronize() and its destructor only.
    if (weak.expired()) return;
    saveScheduled_ = true;
    saveQueue()->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        {
            std::lock_guard lock(self->mutex_);
            self->saveScheduled_ = false;
        }
        self->save();
    });
}

bool NSUserDefaults::synchronize() {
    return save();
}

bool NSUserDefaults::save() {
    std::lock_guard saveLock(saveMutex_);
    json snapshot;
    {
        std::lock_guard lock(mutex_);
        if (!dirty_) return true;
        if (unreadable_) return false;
        snapshot = values_;
        dirty_ = false;
    }
    NSError error;
    auto bytes = encodePlist(snapshot);
    bool ok = bytes && writeFileAtomically(path_, *bytes, &error, 0600);
    if (!ok) {
        std::lock_guard lock(mutex_);
        dirty_ = true;  // try again with the next change or synchronize()
        std::fprintf(stderr, "NSUserDefaults: cannot save %s: %s\n", path_.c_str(),
                     bytes ? error.localizedDescription.c_str() : "cannot encode the values");
    }
    return ok;
}
