/*
 * Builds the app's working paths inside its container, wraps the file manager's delete, move,
 * copy, size and listing calls with checks for empty or missing paths, and turns images and
 * photo-library assets into files. The folder getters go through one helper that creates the
 * folder on demand, so asking for a path can change the disk. Asset imports share withAsset, which
 * looks the asset up and runs the writing step on a global queue; both import methods return
 * before their file is written.
 */
#include "Common/FileToolMgr.hpp"

#include "Common/UIImageWaterImg.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "Common/ToolMgr.hpp"
#include "Foundation/AppContainer.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/NSFileManager.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Media/ImageMakeToMovie.hpp"
#include "Photos/ALAssetsLibrary.hpp"
#include "UIKit/UIScreen.hpp"

namespace {

NSFileManager& files() {
    return NSFileManager::defaultManager();
}

}  // namespace

std::string FileToolMgr::getTempleDesSavePathInDocument() {
    return createiOSAppSaveWorkFileWithFileName("TempleDes");
}
std::string FileToolMgr::getRotateSavePathInDocument() {
    return createiOSAppSaveWorkFileWithFileName("RotatePhoto");
}
std::string FileToolMgr::getSearchWallpapersPathInDocument() {
    return createiOSAppSaveWorkFileWithFileName("SearchWallpapersPath");
}
std::string FileToolMgr::getMyMakeSavePathInDoc() {
    return createiOSAppSaveWorkFileWithFileName("MyMake");
}
std::string FileToolMgr::getVideoMakeSavePathInDocument() {
    return createiOSAppSaveWorkFileWithFileName("VideoMake");
}

std::string FileToolMgr::getCacheFilePath() {
    return AppContainer::cachesPath();
}
std::string FileToolMgr::getDocumentFilePath() {
    return AppContainer::documentsPath();
}
std::string FileToolMgr::getLibraryFilPath() {
    return AppContainer::libraryPath();
}

// Creates the Documents subfolder if it is absent and returns its path without a trailing slash,
// so callers add "/" before a file name.
std::string FileToolMgr::createiOSAppSaveWorkFileWithFileName(const std::string& fileName) {
    const std::string path = AppContainer::documentsPath() + "/" + fileName;
    if (!files().fileExistsAtPath(path)) files().createDirectoryAtPath(path, true);
    return path;
}

// The second argument is the whole folder path, despite its name. That folder is created when
// missing, but the file itself is not: "a.jpg" with "/x/y" gives "/x/y/a.jpg".
std::string FileToolMgr::judgeParaPathNotExistCreateWithString(const std::string& name,
                                                               const std::string& pathSufix) {
    if (!files().fileExistsAtPath(pathSufix)) files().createDirectoryAtPath(pathSufix, true);
    return pathSufix + "/" + name;
}

bool FileToolMgr::judgePathFile(const std::string& path) {
    return !path.empty() && files().fileExistsAtPath(path);
}

void FileToolMgr::removeItemWithPath(const std::string& path) {
    if (path.empty() || !files().fileExistsAtPath(path)) return;
    files().removeItemAtPath(path);
}

void FileToolMgr::removeLivepaperDownloadFailWithDownloadUrlStr(const std::string& downloadUrlStr) {
    const std::string name = generateSubstringToLastWithString(downloadUrlStr);
    // The name comes from a server's URL: it must stay a plain name inside the download folder.
    if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos) return;
    const std::string path = getSearchWallpapersPathInDocument() + "/" + kLiveDownloadFolder + "/" + name;
    struct stat st {};
    // lstat does not follow links, so a symbolic link or a folder with this name is left alone and
    // just a regular file is removed. The null-character test above matters here too: c_str()
    // would end at that character and check a different path from the one removed.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    files().removeItemAtPath(path);
}

void FileToolMgr::moveFilePathOrChangePathName(const std::string& fromPath, const std::string& newFilePath) {
    if (fromPath.empty() || !files().fileExistsAtPath(fromPath)) return;
    files().moveItemAtPath(fromPath, newFilePath);
}

void FileToolMgr::copyFileOriginPath(const std::string& originPath, const std::string& newFilePath) {
    if (originPath.empty() || !files().fileExistsAtPath(originPath)) return;
    files().copyItemAtPath(originPath, newFilePath);
}

// A result of 0 can mean an empty path, a missing file, unreadable attributes or a file that
// really is empty.
std::int64_t FileToolMgr::getFileSizeAtPath(const std::string& path) {
    if (path.empty() || !files().fileExistsAtPath(path)) return 0;
    auto attributes = files().attributesOfItemAtPath(path);
    return attributes ? static_cast<std::int64_t>(attributes->fileSize) : 0;
}

// Without a slash the whole text comes back. "a/b/c.mp4" gives "c.mp4" and "a/b/" gives an empty
// string.
std::string FileToolMgr::generateSubstringToLastWithString(const std::string& text) {
    const auto slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

// Cuts at the first slash: "a/b/c" gives "a", "/a" gives an empty string, and text without a slash
// is returned whole.
std::string FileToolMgr::generateSubstringFromBeginWithString(const std::string& text) {
    const auto slash = text.find('/');
    return slash == std::string::npos ? text : text.substr(0, slash);
}

std::vector<std::string> FileToolMgr::getCurrentPathAllSubStringPath(const std::string& folderPath) {
    auto entries = files().contentsOfDirectoryWithAttributesAtPath(folderPath);
    // Newest first; the stable sort keeps entries with equal dates in the order the listing gave
    // them.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const NSDirectoryEntry& a, const NSDirectoryEntry& b) {
                         return a.attributes.modificationDate > b.attributes.modificationDate;
                     });
    std::vector<std::string> folders, plain;
    // Splitting after the sort keeps each group newest first. With file A modified at 30, folder B
    // at 20 and file C at 10, the result is B, A, C.
    for (const auto& e : entries) (e.isDirectory ? folders : plain).push_back(e.name);
    folders.insert(folders.end(), plain.begin(), plain.end());
    return folders;
}

NSDate FileToolMgr::getQVCurrentFileOrVideoCreateTimeWithPath(const std::string& path) {
    auto attributes = path.empty() ? std::nullopt : files().attributesOfItemAtPath(path);
    // A missing file or an unset creation date yields the current time, so callers get a usable
    // date but cannot tell that it was a fallback.
    if (!attributes || attributes->creationDate <= 0) return NSDate::date();
    return NSDate::dateWithTimeIntervalSince1970(attributes->creationDate);
}

// Rounds to the nearest second with halves away from zero: 2.4 gives 2 and 2.5 gives 3.
long FileToolMgr::covertQVNSIntegerSecondWithFloatSeconds(float seconds) {
    return std::lround(seconds);
}

std::string FileToolMgr::writeImageToApp(const UIImagePtr& image) {
    // The name is fixed, so each successful call replaces the previous image; a caller that needs
    // to keep one must copy it first.
    const std::string path = AppContainer::cachesPath() + "/videoThumImg.jpg";
    auto bytes = UIImageJPEGRepresentation(image, 1.0);
    if (!bytes || !writeFileAtomically(path, *bytes)) return "";
    return path;
}

std::pair<int, int> FileToolMgr::moviePixelSize(CGSize videoSize, CGFloat scale) {
    const auto width = static_cast<std::int32_t>(videoSize.width * scale);
    const auto height = static_cast<std::int32_t>(videoSize.height * scale);
    // Integer division drops the width to a multiple of 16, while the height is only truncated to
    // whole pixels. A 375 by 667 size at scale 2 is 750 by 1334 and becomes 736 by 1334.
    return {width / 16 * 16, height};
}

void FileToolMgr::imagesToGenerateMOVWith(const std::vector<UIImagePtr>& images, CGSize videoSize,
                                          WriteFinish writefinish) {
    const auto [width, height] = moviePixelSize(videoSize, UIScreen::mainScreen().scale());
    std::vector<UIImagePtr> redrawn;
    // Images that cannot be redrawn are left out, so the movie may hold fewer frames than the
    // input. The redraw size must match the width and height given to the writer's settings below.
    for (const auto& image : images)
        if (auto r = ToolMgr::changeImgSize(image, CGSizeMake(width, height))) redrawn.push_back(r);
    auto writer = ImageMakeToMovie::initWithSettings(
        ImageMakeToMovie::videoSettingsWithCodec(AVVideoCodecTypeH264, width, height));
    // One second per frame, expressed as 2 units of a timescale of 2.
    writer->setFrameTime(CMTimeMakeWithSeconds(1.0, 2));
    writer->createMovieFromImages(std::move(redrawn), std::move(writefinish));
}

UIImagePtr FileToolMgr::backImgFromView(const UIView& view) {
    return UIImageWaterImg::backImgFromView(view);
}

namespace {

// Looks the asset up, then hands it to `work` on a global queue (the library answers on the main queue).
void withAsset(const std::optional<NSURL>& url, std::function<void(const ALAssetPtr&)> work) {
    // Without a URL, or when the lookup fails or finds no asset, work is not run and the caller
    // gets no signal.
    if (!url) return;
    DispatchQueue::global()->async([url = *url, work = std::move(work)] {
        ALAssetsLibrary().assetForURL(
            url,
            [work](const ALAssetPtr& asset) {
                if (!asset) return;
                // Moves the reading and writing off the main queue, where the lookup answers.
                DispatchQueue::global()->async([work, asset] { work(asset); });
            },
            [](const NSError&) {});
    });
}

}  // namespace

void FileToolMgr::imageWithUrl(const std::optional<NSURL>& url, const std::string& originImgPath,
                               const std::string& fileName) {
    if (!originImgPath.empty() && !files().fileExistsAtPath(originImgPath))
        files().createDirectoryAtPath(originImgPath, true);
    // Keeping only the last component, and refusing the special names, makes the target a direct
    // child of the caches folder.
    const std::string name = lastPathComponent(fileName);
    if (name.empty() || name == "." || name == ".." || name == "/") return;
    const std::string target = stringByAppendingPathComponent(getCacheFilePath(), name);
    withAsset(url, [target](const ALAssetPtr& asset) {
        const auto representation = asset->defaultRepresentation();
        const long long size = representation->size();
        if (size <= 0) return;
        std::string bytes(static_cast<size_t>(size), '\0');
        const NSUInteger read =
            representation->getBytes(reinterpret_cast<std::uint8_t*>(bytes.data()), 0, bytes.size(), nullptr);
        // Cuts the buffer to the bytes actually delivered, so a short read does not leave zero
        // padding at the end of the file.
        bytes.resize(read);
        writeFileAtomically(target, bytes);
    });
}

void FileToolMgr::videoWithUrl(const std::optional<NSURL>& url, const std::string& filePath,
                               ImportFinish writeSuccess) {
    // The completion is called on a global queue, so interface work in it must be sent to the main
    // queue. It is not called when the file cannot be opened.
    withAsset(url, [filePath, writeSuccess = std::move(writeSuccess)](const ALAssetPtr& asset) {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(filePath.c_str(), "ab"),
                                                             &std::fclose);
        if (!file) return;
        const auto representation = asset->defaultRepresentation();
        // One buffer is reused for the whole copy, so memory use does not grow with the video's
        // length.
        std::vector<std::uint8_t> chunk(kImportChunkBytes);
        long long offset = 0;
        for (;;) {
            std::optional<NSError> error;
            const NSUInteger read = representation->getBytes(chunk.data(), offset, chunk.size(), &error);
            if (read == 0 || error) break;
            std::fwrite(chunk.data(), 1, read, file.get());
            // Advances by the bytes read, not by the buffer size. An asset of two and a half
            // buffers takes three reads with data, and a fourth returning 0 ends the loop.
            offset += static_cast<long long>(read);
        }
        // Closing here flushes the buffered bytes to disk before the completion can open the file.
        file.reset();
        if (writeSuccess) writeSuccess(true, NSURL::fileURLWithPath(filePath));
    });
}
