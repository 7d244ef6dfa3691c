#pragma once
// The application's work folders under Documents (created on first use), small file operations, the
// listing of the user's makes, and the driver that turns still images into an H.264 movie sized for
// the screen. Class operations only; the folders and files are its state.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/CGGeometry.hpp"
#include "Foundation/NSDate.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Graphics/UIImage.hpp"

class UIView;

class FileToolMgr {
public:
    // Folders under Documents.
    static std::string getTempleDesSavePathInDocument();
    // The template composition's movie, kept in TempleDes beside the templates' folders.
    static constexpr const char* kTempleDesExportFileName = "dodoradaduExport.mp4";
    static std::string getRotateSavePathInDocument();
    static std::string getSearchWallpapersPathInDocument();
    static std::string getMyMakeSavePathInDoc();
    static std::string getVideoMakeSavePathInDocument();
    // Library/Caches, Documents and Library.
    static std::string getCacheFilePath();
    static std::string getDocumentFilePath();
    static std::string getLibraryFilPath();

    // Documents/name, created (with intermediate folders) when nothing exists there. The path is given
    // even when creating failed.
    static std::string createiOSAppSaveWorkFileWithFileName(const std::string& fileName);
    // Creates the folder when nothing exists there and returns folder/name.
    static std::string judgeParaPathNotExistCreateWithString(const std::string& name,
                                                             const std::string& pathSufix);
    static bool judgePathFile(const std::string& path);
    // Removes a file or folder; errors are ignored.
    static void removeItemWithPath(const std::string& path);
    // Removes the partial file of a failed live download: the URL's last path part inside
    // SearchWallpapersPath/PhotoDetailDownload. Only a regular file of a plain name is removed.
    static void removeLivepaperDownloadFailWithDownloadUrlStr(const std::string& downloadUrlStr);
    static void moveFilePathOrChangePathName(const std::string& fromPath, const std::string& newFilePath);
    static void copyFileOriginPath(const std::string& originPath, const std::string& newFilePath);
    // Bytes, 0 when the file does not exist.
    static std::int64_t getFileSizeAtPath(const std::string& path);
    // After the last "/" (the whole text without one); before the first "/" (likewise).
    static std::string generateSubstringToLastWithString(const std::string& text);
    static std::string generateSubstringFromBeginWithString(const std::string& text);
    // The folder's entry names: sub-folders first, then files, each group newest first by
    // modification date.
    static std::vector<std::string> getCurrentPathAllSubStringPath(const std::string& folderPath);
    // The file's creation date, or the current date when it cannot be read.
    static NSDate getQVCurrentFileOrVideoCreateTimeWithPath(const std::string& path);
    // Rounded to the nearest integer, halves away from zero.
    static long covertQVNSIntegerSecondWithFloatSeconds(float seconds);
    // Writes the image as JPEG (quality 1.0) to Caches/videoThumImg.jpg atomically; the path, or ""
    // when it could not be written.
    static std::string writeImageToApp(const UIImagePtr& image);
    // The view's layer rendered at its bounds size and the screen's scale, opaque as the view is;
    // nullptr for an empty view.
    static UIImagePtr backImgFromView(const UIView& view);

    // The movie's file path, or nullopt when no movie was written.
    using WriteFinish = std::function<void(const std::optional<std::string>& fileURL)>;
    // Redraws every image at the pixel size of videoSize on the main screen (width rounded down to a
    // multiple of 16) and writes them as a movie, one image per frame with a frame time of 1 s; the
    // completion comes on the main queue.
    static void imagesToGenerateMOVWith(const std::vector<UIImagePtr>& images, CGSize videoSize,
                                        WriteFinish writefinish);
    // The pixel size imagesToGenerateMOVWith writes for a size in points at a screen scale.
    static std::pair<int, int> moviePixelSize(CGSize videoSize, CGFloat scale);

    // Legacy imports of an asset named by an "assets-library://" URL, on a global queue; nothing happens
    // when the URL names no asset or the library may not be read. The picture import creates
    // originImgPath when missing and writes the asset's bytes to Caches/fileName (only the last
    // component of fileName is used).
    static void imageWithUrl(const std::optional<NSURL>& url, const std::string& originImgPath,
                             const std::string& fileName);
    // Appends the asset's bytes to filePath in chunks of 1 MiB until a read gives nothing, then calls
    // writeSuccess(true, file URL) on the global queue; no call when the file cannot be opened.
    using ImportFinish = std::function<void(bool success, const NSURL& fileURL)>;
    static void videoWithUrl(const std::optional<NSURL>& url, const std::string& filePath,
                             ImportFinish writeSuccess);
    static constexpr std::size_t kImportChunkBytes = 1048576;

    static constexpr const char* kLiveDownloadFolder = "PhotoDetailDownload";
};
