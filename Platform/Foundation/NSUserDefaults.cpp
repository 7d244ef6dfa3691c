/*
 * Keeps preferences in memory as two JSON objects, stored values over registered fallbacks, and
 * writes the stored ones to a binary property list. Typed reads go through find() and convert the
 * result; stored values change through setObject() or removeObjectForKey(), which call changed()
 * to mark the object dirty and queue a background save(). save() copies the values under mutex_
 * and writes the copy outside it, so readers don't wait for the disk. It takes saveMutex_ before
 * mutex_. A separate registry mutex guards the shared standard object and the table of suites.
 */
#include "Foundation/NSUserDefaults.hpp"

#include <atomic>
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
#include "Foundation/PropertyListCodec.hpp"

using nlohmann::json;

namespace {

std::atomic<bool> gSavesHeld{false};

DispatchQueuePtr saveQueue() {
    // Never destroyed: worker threads may still use it while the process exits.
    static auto* queue = new DispatchQueuePtr(DispatchQueue::serial("NSUserDefaults"));
    return *queue;
}

std::mutex gRegistryMutex;
std::shared_ptr<NSUserDefaults> gStandard;
// Replaced standard defaults stay alive so that references handed out earlier never dangle.
std::vector<std::shared_ptr<NSUserDefaults>> gRetired;
// Weak entries let a suite be destroyed, and so saved, once its last user lets go;
// initWithSuiteName() then makes a new object for the path.
std::map<std::string, std::weak_ptr<NSUserDefaults>> gSuites;

// Accepts a name only if it stays one path component, since callers build file paths from it:
// "a/b", ".." and a name with an embedded NUL are refused.
bool isPlainComponent(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string executableName() {
    std::error_code ec;
    // Linux exposes the running program as this link. The error_code overload reports failure
    // without throwing, and the empty name returned then makes the caller fall back to "defaults".
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.filename().string();
}

// ---- the platform's conversions ----

std::size_t skipSpace(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    return i;
}

// Like NSString's integerValue: optional sign and the leading digits; saturates on overflow.
long leadingInteger(std::string_view text) {
    // For "  -42abc" this skips two spaces, notes the sign, reads 42 and stops at the letter,
    // giving -42; text with no leading digits gives 0.
    std::size_t i = skipSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    unsigned long long magnitude = 0;
    bool overflow = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        unsigned digit = unsigned(text[i] - '0');
        // Tests before multiplying, so the accumulator can't wrap: at 1844674407370955161 a
        // further digit 5 just reaches ULLONG_MAX, while 6 stops the loop as overflow.
        if (magnitude > (ULLONG_MAX - digit) / 10) {
            overflow = true;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (negative) {
        if (overflow || magnitude > static_cast<unsigned long long>(LONG_MAX) + 1) return LONG_MIN;
        // The magnitude of LONG_MIN is one more than LONG_MAX and doesn't fit a long, so that
        // value is returned directly instead of being negated.
        return magnitude == static_cast<unsigned long long>(LONG_MAX) + 1 ? LONG_MIN
                                                                          : -static_cast<long>(magnitude);
    }
    if (overflow || magnitude > static_cast<unsigned long long>(LONG_MAX)) return LONG_MAX;
    return static_cast<long>(magnitude);
}

// Like NSString's doubleValue: the leading decimal number, 0 when there is none. Not locale-dependent.
double leadingDouble(std::string_view text) {
    std::size_t i = skipSpace(text);
    // from_chars accepts a leading minus but not a plus, so the plus is stepped over here.
    if (i < text.size() && text[i] == '+') ++i;
    double value = 0;
    auto result = std::from_chars(text.data() + i, text.data() + text.size(), value);
    return result.ec == std::errc() ? value : 0.0;
}

long doubleToLong(double value) {
    if (std::isnan(value)) return 0;
    // LONG_MAX has no exact double; this bound is 2^63, the first value above the range, and
    // casting from there on would be undefined.
    if (value >= 9.2233720368547758e18) return LONG_MAX;
    if (value <= -9.2233720368547758e18) return LONG_MIN;
    return static_cast<long>(value);
}

// Only text is folded, and only its ASCII letters, so word must be passed in lower case.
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
    // Written now, because the retired object lives on in gRetired and its destructor won't save
    // it before a new standard object loads.
    gStandard->synchronize();
    gRetired.push_back(std::move(gStandard));
    gStandard.reset();
}

std::shared_ptr<NSUserDefaults> NSUserDefaults::initWithSuiteName(const std::string& suiteName) {
    if (!isPlainComponent(suiteName)) return nullptr;
    const std::string folder = AppContainer::appGroupPreferencesPath(suiteName);
    if (folder.empty()) return nullptr;
    NSFileManager::defaultManager().createDirectoryAtPath(folder, true);
    const std::string path = folder + "/" + suiteName + ".plist";

    std::lock_guard lock(gRegistryMutex);
    // An expired entry locks to null and is replaced below; a live one is shared, so the suite's
    // users see one set of values.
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
        if (isNotRegularFileError(error)) {
            // A FIFO, a device or a folder will never hold preferences: out of the way like a damaged
            // file, so that this and every later launch start and can save again.
            auto aside = setAsideDamagedFile(path_);
            std::fprintf(stderr, "NSUserDefaults: %s is not a regular file; %s\n", path_.c_str(),
                         aside ? ("moved to " + *aside).c_str() : "it could not be moved aside");
            // Whatever occupies the path is still there, so save() must refuse to write to it.
            if (!aside) unreadable_ = true;
            return;
        }
        // Not damage: the file may be fine and readable again later, so it is neither moved nor
        // written over. Changes of this run stay in memory.
        unreadable_ = true;
        std::fprintf(stderr,
                     "NSUserDefaults: cannot read %s (%s); it is kept as it is and changes are not saved\n",
                     path_.c_str(), error.localizedDescription.c_str());
        return;
    }
    const char* problem = nullptr;
    std::optional<json> loaded = PropertyListCodec::decodeDictionary(*bytes, &problem);
    if (loaded) {
        values_ = std::move(*loaded);
        return;
    }
    auto aside = setAsideDamagedFile(path_);
    std::fprintf(stderr, "NSUserDefaults: %s cannot be used: %s; %s\n", path_.c_str(), problem,
                 aside ? ("moved to " + *aside).c_str() : "it could not be moved aside");
}

NSUserDefaults::~NSUserDefaults() {
    // A queued background save holds only a weak reference and may find the object gone, so
    // pending changes are written here.
    save();
}

// ---- values ----

const json* NSUserDefaults::find(const std::string& key) const {
    // Stored values win over registered ones. The pointer leads into values_ or registered_, so
    // callers hold mutex_ until they have finished with it.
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
        // Called before mutex_ is taken, because removeObjectForKey() locks it itself and a
        // std::mutex can't be locked twice by one thread.
        removeObjectForKey(key);
        return;
    }
    // The key is checked as a text too, since it ends up in the file under the same UTF-8 and NUL
    // limits.
    if (!PropertyListCodec::isPropertyList(json(key)) || !PropertyListCodec::isPropertyList(value)) {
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
        // A text such as "12abc" counts as true through its leading 12, while "no" and "0" give 0
        // and so false.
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
    // Truncates toward zero and clamps to the range of long: 2.9 gives 2, -2.9 gives -2 and 1e300
    // gives LONG_MAX.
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
    // Unsigned is tested first because is_number_integer() is also true for it; a value above
    // INT64_MAX would otherwise print as negative.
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
        // Later calls overwrite single keys and leave the rest. dirty_ isn't touched, so
        // registering fallbacks causes no write.
        if (PropertyListCodec::isPropertyList(value)) registered_[key] = value;
    }
}

nlohmann::json NSUserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(mutex_);
    json all = registered_;
    // The merge is by top-level key: a stored dictionary replaces a registered one whole instead
    // of being blended with it.
    for (const auto& [key, value] : values_.items()) all[key] = value;
    return all;
}

// ---- saving ----

void NSUserDefaults::holdBackgroundSaves(bool held) {
    // Releasing the hold schedules nothing by itself; changes made meanwhile stay dirty until the
    // next change, synchronize() or the destructor.
    gSavesHeld = held;
}

void NSUserDefaults::changed() {
    // Runs with mutex_ held by the caller, which protects dirty_ and saveScheduled_. While a save
    // is queued, further changes only set dirty_, so a burst of setters can share one write.
    dirty_ = true;
    if (saveScheduled_ || gSavesHeld) return;
    std::weak_ptr<NSUserDefaults> weak = weak_from_this();
    // An object not owned by a shared_ptr is saved by synchronize() and its destructor only.
    if (weak.expired()) return;
    saveScheduled_ = true;
    saveQueue()->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        {
            std::lock_guard lock(self->mutex_);
            // Cleared before save() takes its snapshot, so a change arriving during the write
            // queues another save instead of being left waiting.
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
        // With nothing unsaved, even an object whose file was unreadable reports success.
        if (!dirty_) return true;
        if (unreadable_) return false;
        snapshot = values_;
        // Cleared under the same lock as the snapshot is taken; a change made during the write
        // sets it again and so isn't lost.
        dirty_ = false;
    }
    NSError error;
    auto bytes = PropertyListCodec::encodeBinary(snapshot);
    bool ok = bytes && writeFileAtomically(path_, *bytes, &error, 0600);
    if (!ok) {
        std::lock_guard lock(mutex_);
        dirty_ = true;  // try again with the next change or synchronize()
        std::fprintf(stderr, "NSUserDefaults: cannot save %s: %s\n", path_.c_str(),
                     bytes ? error.localizedDescription.c_str() : "cannot encode the values");
    }
    return ok;
}
