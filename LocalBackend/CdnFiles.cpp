/*
 * Reads files from below one folder and puts bytes into a response, whole or as a single range.
 * read() checks the requested path twice, first as text and then as resolved on disk, and returns
 * the whole content in memory. answer() touches no files: it works on the bytes, MIME type and
 * Range header it is given.
 */
#include "LocalBackend/CdnFiles.hpp"

#include <httplib.h>

#include <algorithm>
#include <filesystem>

#include "Foundation/NSFileManager.hpp"
#include "Foundation/NSStringUtils.hpp"

namespace fs = std::filesystem;

namespace {

// Fifteen digits fit a 64-bit number, so std::stoull cannot throw on text accepted here. Signs and
// spaces, which stoull would take, are refused.
bool isDigits(const std::string& text) {
    return !text.empty() && text.size() <= 15 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<std::string> CdnFiles::read(const std::string& relative) const {
    if (relative.empty() || relative.find('\0') != std::string::npos) return std::nullopt;
    for (const auto& segment : componentsSeparatedByString(relative, "/")) {
        if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
    }
    std::error_code error;
    const fs::path root = fs::canonical(root_, error);
    if (error) return std::nullopt;
    // Links are resolved in both paths before they are compared, so a link inside the folder
    // counts as the place it points to.
    const fs::path file = fs::weakly_canonical(root / relative, error);
    if (error || !fs::is_regular_file(file, error)) return std::nullopt;
    // The comparison goes by path component. With root /data/cdn, the file /data/cdn-old/x differs
    // at the component "cdn", whereas a plain text prefix test would accept it.
    auto [rootEnd, unused] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    if (rootEnd != root.end()) return std::nullopt;
    return NSFileManager::defaultManager().contentsAtPath(file.string());
}

void CdnFiles::answer(const std::string& bytes, const std::string& mimeType, const std::string& rangeHeader,
                      httplib::Response& response) {
    response.set_header("Accept-Ranges", "bytes");
    const std::size_t size = bytes.size();
    std::string range = stringByTrimmingWhitespaceAndNewlines(rangeHeader);
    // Several ranges or another unit skip this block and get the whole file with status 200.
    if (range.rfind("bytes=", 0) == 0 && range.find(',') == std::string::npos) {
        range = range.substr(6);
        const auto dash = range.find('-');
        const std::string from = dash == std::string::npos ? "" : range.substr(0, dash);
        const std::string to = dash == std::string::npos ? "" : range.substr(dash + 1);
        std::size_t first = 0, last = 0;
        bool valid = false;
        // "bytes=-500" asks for the last 500 bytes: a file of 2000 gives 1500-1999. A suffix
        // longer than the file starts at 0.
        if (dash != std::string::npos && from.empty() && isDigits(to)) {
            const std::size_t suffix = std::stoull(to);
            if (suffix == 0 || size == 0) {
                response.status = 416;
                response.set_header("Content-Range", "bytes */" + std::to_string(size));
                return;
            }
            first = size > suffix ? size - suffix : 0;
            last = size - 1;
            valid = true;
        } else if (dash != std::string::npos && isDigits(from) && (to.empty() || isDigits(to))) {
            first = std::stoull(from);
            last = to.empty() ? SIZE_MAX : std::stoull(to);
            // This also catches an empty file, so size - 1 below cannot wrap around.
            if (first >= size) {
                response.status = 416;
                response.set_header("Content-Range", "bytes */" + std::to_string(size));
                return;
            }
            // A reversed range such as "5-2" is not valid and falls through to the whole file.
            valid = last >= first;
            last = std::min(last, size - 1);
        }
        if (valid) {
            response.status = 206;
            response.set_header("Content-Range", "bytes " + std::to_string(first) + "-" +
                                                     std::to_string(last) + "/" + std::to_string(size));
            response.set_content(bytes.substr(first, last - first + 1), mimeType);
            return;
        }
    }
    response.status = 200;
    response.set_content(bytes, mimeType);
}
