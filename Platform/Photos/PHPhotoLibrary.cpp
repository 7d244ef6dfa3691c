/*
 * Decides who may use the photo library and turns change blocks into stored assets. Requests for
 * access and change blocks go onto one serial queue, where ensureAuthorization settles the status
 * first and keeps it as a setting of the store. A change block then runs with a ChangeTransaction
 * published through a thread-local pointer, and the requests gathered in it are resolved and
 * handed to the store in one add. Status queries and fetches skip the queue and run on the
 * caller's thread.
 */
#include "Photos/PHPhotoLibrary.hpp"

#include "Foundation/AppContainer.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Foundation/Scenario.hpp"
#include "Photos/PHAssetChangeRequest.hpp"

namespace {

constexpr const char* kAuthorizationSetting = "authorizationStatus";

// Set just while a change block runs; it points to a local of performChanges, so it must not be
// kept past the block.
thread_local PHPhotoLibrary::ChangeTransaction* tTransaction = nullptr;

struct SharedLibrary {
    std::mutex mutex;
    PHPhotoLibraryPtr library;
};

SharedLibrary& shared() {
    static auto* holder = new SharedLibrary();  // used until exit, also from worker threads
    return *holder;
}

NSError accessError(PHAuthorizationStatus status) {
    if (status == PHAuthorizationStatusRestricted)
        return NSError(PHPhotosErrorDomain, PHPhotosErrorAccessRestricted,
                       "Access to the photo library is restricted.");
    return NSError(PHPhotosErrorDomain, PHPhotosErrorAccessUserDenied,
                   "The user denied access to the photo library.");
}

// Limited access counts like full access here, for reading through canRead as well as for adding.
bool mayAdd(PHAuthorizationStatus status) {
    return status == PHAuthorizationStatusAuthorized || status == PHAuthorizationStatusLimited;
}

}  // namespace

PHPhotoLibrary::PHPhotoLibrary(std::string folder)
    : store_(std::move(folder)), queue_(DispatchQueue::serial(kQueueLabel)) {}

PHPhotoLibraryPtr PHPhotoLibrary::sharedPhotoLibrary() {
    const std::string path = AppContainer::photoLibraryPath();
    auto& s = shared();
    std::lock_guard lock(s.mutex);
    // A moved home shows as a different folder and replaces the library; holders of the old
    // pointer keep that object alive.
    if (!s.library || s.library->folder() != path) s.library = std::make_shared<PHPhotoLibrary>(path);
    return s.library;
}

void PHPhotoLibrary::resetSharedPhotoLibrary() {
    auto& s = shared();
    std::lock_guard lock(s.mutex);
    s.library.reset();
}

PHPhotoLibrary::ChangeTransaction* PHPhotoLibrary::currentTransaction() {
    return tTransaction;
}

PHAuthorizationStatus PHPhotoLibrary::authorizationStatus() {
    return sharedPhotoLibrary()->currentAuthorizationStatus();
}

void PHPhotoLibrary::requestAuthorization(std::function<void(PHAuthorizationStatus)> handler) {
    sharedPhotoLibrary()->requestLibraryAuthorization(std::move(handler));
}

PHAuthorizationStatus PHPhotoLibrary::answerFromScenario() {
    const auto section = Scenario::section("photos");
    const auto access = section.find("access");
    if (access == section.end()) return PHAuthorizationStatusAuthorized;
    // A value that is no string becomes "" and falls through to denied: {"access": true} denies,
    // while a missing key authorises.
    const std::string text = access->is_string() ? lowercaseString(access->get<std::string>()) : "";
    if (text == "granted" || text == "authorized" || text == "authorised")
        return PHAuthorizationStatusAuthorized;
    if (text == "limited") return PHAuthorizationStatusLimited;
    if (text == "restricted") return PHAuthorizationStatusRestricted;
    // "denied" and anything the scenario misspells: the safe answer.
    return PHAuthorizationStatusDenied;
}

PHAuthorizationStatus PHPhotoLibrary::currentAuthorizationStatus() {
    if (const auto stored = store_.setting(kAuthorizationSetting)) {
        const long value = integerValue(*stored);
        // A stored number outside the enum's range is ignored, and the scenario decides instead.
        if (value >= PHAuthorizationStatusNotDetermined && value <= PHAuthorizationStatusLimited)
            return PHAuthorizationStatus(value);
    }
    // A device policy holds before anyone asks; a scenario may also say the prompt was answered in an
    // earlier run.
    const auto answer = answerFromScenario();
    if (answer == PHAuthorizationStatusRestricted) return answer;
    if (Scenario::section("photos").value("asked", false)) return answer;
    return PHAuthorizationStatusNotDetermined;
}

PHAuthorizationStatus PHPhotoLibrary::ensureAuthorization() {
    // The lock spans the look-up and the write, so two callers cannot both take a first answer.
    std::lock_guard lock(authorizationMutex_);
    if (store_.setting(kAuthorizationSetting)) return currentAuthorizationStatus();
    // The first request's answer is kept, a restriction included, whatever later scenarios say.
    const auto status = answerFromScenario();
    store_.setSetting(kAuthorizationSetting, std::to_string(long(status)));
    return status;
}

void PHPhotoLibrary::requestLibraryAuthorization(std::function<void(PHAuthorizationStatus)> handler) {
    // The captured self keeps the library alive until the handler has run, even if the shared one
    // is reset meanwhile.
    queue_->async([self = shared_from_this(), handler = std::move(handler)] {
        const auto status = self->ensureAuthorization();
        if (handler) handler(status);
    });
}

bool PHPhotoLibrary::canRead() {
    return mayAdd(currentAuthorizationStatus());
}

std::vector<PhotoAssetRecord> PHPhotoLibrary::fetchAssetRecords(const PhotoAssetQuery& query) {
    // Access not yet determined gives an empty result too; a fetch does not ask for it.
    if (!canRead()) return {};
    return store_.fetch(query);
}

void PHPhotoLibrary::performChanges(std::function<void()> changeBlock, ChangeCompletion completionHandler) {
    queue_->async([self = shared_from_this(), changeBlock = std::move(changeBlock),
                   completionHandler = std::move(completionHandler)] {
        const auto status = self->ensureAuthorization();
        if (!mayAdd(status)) {
            if (completionHandler) completionHandler(false, accessError(status));
            return;
        }
        ChangeTransaction transaction;
        tTransaction = &transaction;
        if (changeBlock) changeBlock();
        // Cleared before the commit, so nothing that runs from here on finds the finished
        // transaction through currentTransaction.
        tTransaction = nullptr;
        NSError error;
        const bool ok = self->commit(transaction, &error);
        if (completionHandler) completionHandler(ok, ok ? std::nullopt : std::optional<NSError>(error));
    });
}

bool PHPhotoLibrary::commit(const ChangeTransaction& transaction, NSError* error) {
    // All requests are resolved before the store is touched, so a failing third request leaves the
    // first two unstored as well.
    std::vector<NewPhotoAsset> assets;
    for (const auto& request : transaction.requests) {
        auto asset = request->resolve(error);
        if (!asset) return false;
        assets.push_back(std::move(*asset));
    }
    // A block that made no requests succeeds without a store transaction.
    if (assets.empty()) return true;
    return store_.add(assets, nullptr, error);
}
