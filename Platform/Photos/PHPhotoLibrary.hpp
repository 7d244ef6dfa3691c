#pragma once
// The photo library: authorisation (answered by the scenario's "photos" section the first time and
// remembered in the library), change blocks that add assets, and the fetches behind PHAsset and
// PHAssetCollection. The shared library lives at AppContainer::photoLibraryPath(). Authorisation
// answers and change completions come on the library's own serial queue, never on the main queue.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/DispatchQueue.hpp"
#include "Foundation/NSError.hpp"
#include "Photos/PhotoLibraryStore.hpp"
#include "Photos/PhotosTypes.hpp"

class PHPhotoLibrary;
using PHPhotoLibraryPtr = std::shared_ptr<PHPhotoLibrary>;
class PHAssetChangeRequest;

class PHPhotoLibrary : public std::enable_shared_from_this<PHPhotoLibrary> {
public:
    // The library of the installation set up now; opened again when AppContainer moves to another
    // home. Earlier references stay usable.
    static PHPhotoLibraryPtr sharedPhotoLibrary();
    // Closes the shared library, so the next sharedPhotoLibrary() opens it afresh (tests).
    static void resetSharedPhotoLibrary();

    // The shared library's status. Before the first request it is "not determined", or "restricted"
    // when the scenario restricts access, or the scenario's answer when it says {"asked": true}.
    static PHAuthorizationStatus authorizationStatus();
    // The first request takes the scenario's answer ({"access": "granted" | "denied" | "limited" |
    // "restricted"}, granted when absent) and remembers it; later ones answer the remembered status.
    // The handler runs on the library's queue.
    static void requestAuthorization(std::function<void(PHAuthorizationStatus status)> handler);

    // The same for this library object.
    PHAuthorizationStatus currentAuthorizationStatus();
    void requestLibraryAuthorization(std::function<void(PHAuthorizationStatus status)> handler);

    // Runs changeBlock on the library's queue; the creation requests made in it are committed together
    // (all or none), then completionHandler gets the outcome on the same queue. Access not determined
    // yet is asked for first; limited access may add; denied or restricted access fails (3311, 3310).
    using ChangeCompletion = std::function<void(bool success, const std::optional<NSError>& error)>;
    void performChanges(std::function<void()> changeBlock, ChangeCompletion completionHandler);

    // Assets visible to the application (none unless access is authorised or limited).
    std::vector<PhotoAssetRecord> fetchAssetRecords(const PhotoAssetQuery& query);
    bool canRead();

    const std::string& folder() const { return store_.folder(); }
    PhotoLibraryStore& store() { return store_; }
    // The serial queue of answers and changes, and its label.
    const DispatchQueuePtr& queue() const { return queue_; }
    static constexpr const char* kQueueLabel = "com.wallpaper.photos.library";

    explicit PHPhotoLibrary(std::string folder);

    // The transaction of the change block running on this thread, for the change requests.
    struct ChangeTransaction {
        std::vector<std::shared_ptr<PHAssetChangeRequest>> requests;
    };
    static ChangeTransaction* currentTransaction();

private:
    PHAuthorizationStatus answerFromScenario();
    PHAuthorizationStatus ensureAuthorization();
    bool commit(const ChangeTransaction& transaction, NSError* error);

    PhotoLibraryStore store_;
    DispatchQueuePtr queue_;
    std::mutex authorizationMutex_;
};
