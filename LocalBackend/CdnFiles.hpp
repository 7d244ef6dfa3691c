#pragma once
// The files the server hands out as its CDN: looked up strictly inside one folder and answered whole or
// as one byte range.

#include <optional>
#include <string>

namespace httplib {
struct Response;
}

class CdnFiles {
public:
    explicit CdnFiles(std::string root) : root_(std::move(root)) {}

    // The bytes of a file given by its path under the folder ("live/live-100001.mp4"). Nullopt for an
    // empty segment, ".", "..", a path that leaves the folder through a link, or anything but a file.
    std::optional<std::string> read(const std::string& relative) const;

    // 200 with the bytes, or 206 with one "bytes=" range of them, or 416 for a range past the end. Other
    // range forms are answered with the whole file, as a server may.
    static void answer(const std::string& bytes, const std::string& mimeType, const std::string& rangeHeader,
                       httplib::Response& response);

private:
    std::string root_;
};
