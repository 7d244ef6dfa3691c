/*
 * Sends form and query requests whose answers are JSON, downloads files, and derives file names
 * that stay inside their folder. JSON requests share one set of limits and end in deliverJSON,
 * which picks the success or the failure block. Downloads go through startDownload, which keeps a
 * hold on the destination until the completion has run. A folder download lands under a private
 * name and is renamed once the answer's headers are known, while downloadToPath writes to the path
 * its caller chose. Names from headers and URLs pass through safeFileName before they become part
 * of a path.
 */
#include "Backend/NetDataMgr.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

#include "Foundation/AppContainer.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/JSONParse.hpp"
#include "Foundation/JSONText.hpp"
#include "Foundation/NSFileManager.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Foundation/WorkFiles.hpp"
#include "Foundation/NSUUID.hpp"
#include "Network/HTTPClient.hpp"

namespace {

// Limit of safeFileName's result in bytes, not characters. localFileNameForURL adds 13 more in
// front, 213 at most, which still fits the 255 bytes common file systems allow.
constexpr std::size_t kMaxNameBytes = 200;
// The leading dot keeps landing files apart from finished ones: cleanName strips leading dots, so
// safeFileName cannot return a name with this prefix.
constexpr std::string_view kLandingPrefix = ".landing-";

// Starts the client's download to destination, noted as under way until its completion has run.
HTTPTaskPtr startDownload(HTTPRequest request, const std::string& destination, HTTPClient::Progress progress,
                          HTTPClient::Completion completion) {
    // The destination's temporaries are running work until the completion has run.
    WorkFiles::Hold hold = WorkFiles::hold(destination);
    // The hold moves into the completion's closure and so lives as long as the transfer needs it.
    // The closure is mutable because it resets the hold itself.
    return HTTPClient::shared().downloadTask(
        std::move(request), destination, std::move(progress),
        [hold = std::move(hold), completion = std::move(completion)](const HTTPResponse* response,
                                                                     const NSError* error) mutable {
            // The completion runs before the hold is released, because it may still rename or
            // remove the file at the destination.
            if (completion) completion(response, error);
            hold.reset();
        });
}

// deliverJSON looks the answer's MIME type up here by exact text, so an entry added must be
// spelled just as MIMEType() returns it.
const std::set<std::string>& acceptableContentTypes() {
    static const std::set<std::string> types = {
        "application/json", "application/xhtml+xml", "application/xml", "text/html", "text/json",
        "text/plain",       "text/javascript",       "text/xml",        "image/*",   "video/mp4",
        "charset=utf-8"};
    return types;
}

// Shared by POST bodies and GET queries. Parameters that are not an object give no fields, and a
// null value is sent as a field with empty text rather than left out.
HTTPFields formFields(const nlohmann::json& parameters) {
    HTTPFields fields;
    if (!parameters.is_object()) return fields;
    for (const auto& [key, value] : parameters.items())
        fields.emplace_back(key, value.is_null() ? std::string() : jsonTextForm(value));
    return fields;
}

// True for an empty body as well, since the search then finds nothing either.
bool isBlank(const std::string& body) {
    return body.find_first_not_of(" \t\r\n") == std::string::npos;
}

// The answer of a data task turned into exactly one of the two blocks.
void deliverJSON(const HTTPResponse* response, const NSError* error, const NetDataMgr::Success& success,
                 const NetDataMgr::Failure& failure) {
    // The checks run from the outside in, and the first that fails decides the error. An empty
    // answer with status 500 is therefore reported as a bad status, and an empty one with status
    // 200 as a null response, whatever its content type.
    if (error) {
        if (failure) failure(*error);
        return;
    }
    if (!response) {
        if (failure) failure(NSError(NSURLErrorDomain, NSURLErrorUnknown, "No answer."));
        return;
    }
    if (!response->isSuccess()) {
        NSError status(NSURLErrorDomain, NSURLErrorBadServerResponse,
                       "Request failed with HTTP status " + std::to_string(response->statusCode) + ".");
        // The status code and URL travel in userInfo, so a caller can tell a 404 from a 500
        // although both have the same error code.
        status.userInfo[HTTPStatusCodeErrorKey] = response->statusCode;
        status.userInfo[NSURLErrorFailingURLStringErrorKey] = response->url;
        if (failure) failure(status);
        return;
    }
    if (isBlank(response->body)) {
        if (failure) failure(NSError(NetDataMgr::kNullResponseDomain, 0, "response object null"));
        return;
    }
    if (!acceptableContentTypes().count(response->MIMEType())) {
        NSError type(NSURLErrorDomain, NSURLErrorCannotDecodeContentData,
                     "Request failed: unacceptable content-type: " + response->MIMEType());
        type.userInfo[NSURLErrorFailingURLStringErrorKey] = response->url;
        if (failure) failure(type);
        return;
    }
    JSONParseError parseError = JSONParseError::None;
    nlohmann::json answer = parseJSON(response->body, &parseError);
    // A bare value such as 42 or "ok" is valid JSON but is refused here, so the success block can
    // count on an object or an array at the top level.
    if (answer.is_discarded() || !(answer.is_object() || answer.is_array())) {
        if (failure)
            failure(NSError(NSCocoaErrorDomain, 3840,
                            parseError == JSONParseError::TooDeep
                                ? "The data couldn't be read because it is nested too deeply."
                                : "The data couldn't be read because it isn't valid JSON."));
        return;
    }
    if (success) success(answer);
}

// Both blocks move into the closure, so they stay alive until the answer arrives, after the caller
// has returned.
HTTPTaskPtr sendJSONRequest(HTTPRequest request, NetDataMgr::Success success, NetDataMgr::Failure failure) {
    return HTTPClient::shared().dataTask(std::move(request),
                                         [success = std::move(success), failure = std::move(failure)](
                                             const HTTPResponse* response, const NSError* error) {
                                             deliverJSON(response, error, success, failure);
                                         });
}

// An empty block gives an empty handler, not a wrapper around it: calling an empty std::function
// throws.
HTTPClient::Progress progressForwarder(NetDataMgr::ProgressBlock progress) {
    if (!progress) return nullptr;
    return [progress = std::move(progress)](long long received, long long expected) {
        progress(NSProgress{received, expected});
    };
}

// Drops what makes a name leave its folder or misbehave in one: path separators, control characters,
// leading dots and bytes that are not UTF-8.
std::string cleanName(const std::string& name) {
    std::string base = name;
    // Only the text after the last slash or backslash stays, so "../a\b.mp4" becomes "b.mp4" and
    // "dir/" becomes empty.
    const auto separator = base.find_last_of("/\\");
    if (separator != std::string::npos) base = base.substr(separator + 1);
    std::string out;
    for (unsigned char c : base) {
        if (c < 0x20 || c == 0x7F) continue;
        out += char(c);
    }
    // Tested after the control characters are gone, on the bytes that will be used. If the text is
    // not valid UTF-8, each byte from 0x80 up becomes an underscore, including those of
    // well-formed characters; the length stays the same.
    if (!isValidUTF8(out)) {
        for (auto& c : out) {
            if (static_cast<unsigned char>(c) >= 0x80) c = '_';
        }
    }
    // Removing spaces and dots together leaves nothing of ".." or ". .", and turns " .a.mp4" into
    // "a.mp4". The result may be empty, which suggestedFileName takes as no usable name.
    const auto first = out.find_first_not_of(" .");
    out = first == std::string::npos ? std::string() : out.substr(first);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The longest prefix of text of at most limit bytes that does not split a UTF-8 character.
std::string utf8Prefix(const std::string& text, std::size_t limit) {
    if (text.size() <= limit) return text;
    // The text is longer than limit here, so text[end] exists. Bytes of the form 10xxxxxx continue
    // a character, so the cut moves back to its first byte: with limit 200 and a two-byte
    // character at 199 and 200, end becomes 199 and the whole character is dropped.
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// The first 6 bytes of the SHA-256 digest as 12 lower-case hexadecimal digits. The same text gives
// the same digits on every run, so they can serve in lasting file names.
std::string shortHash(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < 6 && i < length; ++i) hex += formatString("%02x", digest[i]);
    return hex;
}

// The last path component of a URL text: without query and fragment, percent-decoded when possible.
std::string lastComponentOfURL(const std::string& url) {
    // Query and fragment go first, so a slash inside them is not taken for a path separator.
    std::string path = url.substr(0, url.find_first_of("?#"));
    const auto scheme = path.find("://");
    if (scheme != std::string::npos) {
        const auto pathStart = path.find('/', scheme + 3);
        path = pathStart == std::string::npos ? std::string() : path.substr(pathStart);
    }
    const auto slash = path.rfind('/');
    const std::string component = slash == std::string::npos ? path : path.substr(slash + 1);
    // Decoding follows the split, so an encoded slash does not move the split but can appear in
    // the result. Callers must pass it through safeFileName. A component that cannot be decoded is
    // returned as it stands.
    return stringByRemovingPercentEncoding(component).value_or(component);
}

// The time limits and size limit of every request answered with JSON.
void limitJSONRequest(HTTPRequest& request) {
    request.timeoutInterval = NetDataMgr::kTimeoutInterval;
    request.deadline = NetDataMgr::requestDeadline();
    request.maxBodyBytes = NetDataMgr::maxBytesForDownloadKind(NetDataMgr::DownloadKind::JSON);
}

}  // namespace

// Each kind has its own build setting; Unspecified leaves key null and takes the client's default.
long long NetDataMgr::maxBytesForDownloadKind(DownloadKind kind) {
    const char* key = nullptr;
    switch (kind) {
        case DownloadKind::Video:
            key = "maxVideoDownloadBytes";
            break;
        case DownloadKind::Picture:
            key = "maxPictureDownloadBytes";
            break;
        case DownloadKind::JSON:
            key = "maxJSONAnswerBytes";
            break;
        case DownloadKind::Unspecified:
            break;
    }
    const double fallback = double(HTTPRequest::kDefaultMaxBodyBytes);
    const double bytes = key ? BuildSettings::number(key, fallback) : fallback;
    // The bounds are tested before the cast because converting a double outside long long's range
    // is undefined; 9e18 lies just below the maximum of about 9.22e18. Zero, negative values and
    // NaN fail the test and give the default.
    return bytes >= 1 && bytes < 9e18 ? static_cast<long long>(bytes) : HTTPRequest::kDefaultMaxBodyBytes;
}

double NetDataMgr::requestDeadline() {
    const double seconds = BuildSettings::number("requestDeadline", 4 * kTimeoutInterval);
    // A setting of zero or less falls back to four times the timeout interval.
    return seconds > 0 ? seconds : 4 * kTimeoutInterval;
}

HTTPRequest NetDataMgr::postRequest(const std::string& url, const nlohmann::json& parameters) {
    HTTPRequest request = HTTPRequest::POSTForm(url, formFields(parameters));
    limitJSONRequest(request);
    return request;
}

HTTPTaskPtr NetDataMgr::AFHttpDataTaskPostMethodWithURLString(const std::string& url,
                                                              const nlohmann::json& parameters,
                                                              Success success, Failure failure) {
    return sendJSONRequest(postRequest(url, parameters), std::move(success), std::move(failure));
}

HTTPTaskPtr NetDataMgr::AFHttpDataTaskGETMethodWithURLString(const std::string& url,
                                                             const nlohmann::json& parameters,
                                                             Success success, Failure failure) {
    // The parameters become the URL's query here, where postRequest puts the same fields into the
    // body.
    HTTPRequest request = HTTPRequest::GET(HTTPRequest::urlWithQuery(url, formFields(parameters)));
    limitJSONRequest(request);
    return sendJSONRequest(std::move(request), std::move(success), std::move(failure));
}

HTTPTaskPtr NetDataMgr::createDownloadTaskWithDownloadStr(const std::string& url,
                                                          const std::string& parameters,
                                                          const std::string& folder,
                                                          const std::string& ticket, ProgressBlock progress,
                                                          DownloadCompletion completion, DownloadKind kind) {
    // An empty folder means the caches folder.
    const std::string target = folder.empty() ? AppContainer::cachesPath() : folder;
    NSFileManager::defaultManager().createDirectoryAtPath(target, true);
    // The two texts are joined with nothing between them, so parameters must bring its own
    // question mark or separator. Unlike JSON requests, downloads get only a size limit here,
    // without requestDeadline.
    HTTPRequest request = HTTPRequest::GET(url + parameters);
    request.maxBodyBytes = maxBytesForDownloadKind(kind);
    if (!ticket.empty()) request.setValue(ticket, "ticket");
    // The suggested name is known only from the answer: the body goes to a private name first and is
    // renamed once complete.
    const std::string landing =
        stringByAppendingPathComponent(target, std::string(kLandingPrefix) + NSUUID::UUIDString());
    return startDownload(
        std::move(request), landing, progressForwarder(std::move(progress)),
        [landing, target, completion = std::move(completion)](const HTTPResponse* response,
                                                              const NSError* error) {
            // The landing name is known to this closure alone, so any partial file must be removed
            // here. The error passed on is a local object, valid only while the completion runs.
            if (error || !response) {
                std::remove(landing.c_str());
                NSError failed = error ? *error : NSError(NSURLErrorDomain, NSURLErrorUnknown, "No answer.");
                if (completion) completion({}, &failed);
                return;
            }
            const std::string name =
                suggestedFileName(response->valueForHTTPHeaderField("Content-Disposition"), response->url);
            const std::string path = stringByAppendingPathComponent(target, name);
            // Both names lie in the same folder, so the file is renamed in place rather than
            // copied. POSIX rename replaces an existing file of that name, so of two downloads
            // with the same suggested name the later one remains.
            if (std::rename(landing.c_str(), path.c_str()) != 0) {
                std::remove(landing.c_str());
                NSError failed(NSCocoaErrorDomain, NSFileWriteUnknownError,
                               "The downloaded file could not be kept.");
                failed.userInfo[NSFilePathErrorKey] = path;
                if (completion) completion({}, &failed);
                return;
            }
            if (completion) completion(path, nullptr);
        });
}

// For callers that already know the file's name: there is no landing file and no rename, and the
// folder is not created here. On success the completion gets the very path passed in.
HTTPTaskPtr NetDataMgr::downloadToPath(const std::string& url, const std::string& path,
                                       ProgressBlock progress, DownloadCompletion completion,
                                       DownloadKind kind) {
    HTTPRequest request = HTTPRequest::GET(url);
    request.maxBodyBytes = maxBytesForDownloadKind(kind);
    return startDownload(
        std::move(request), path, progressForwarder(std::move(progress)),
        [path, completion = std::move(completion)](const HTTPResponse* response, const NSError* error) {
            if (!completion) return;
            if (error || !response) {
                NSError failed = error ? *error : NSError(NSURLErrorDomain, NSURLErrorUnknown, "No answer.");
                completion({}, &failed);
                return;
            }
            completion(path, nullptr);
        });
}

std::string NetDataMgr::safeFileName(const std::string& name) {
    std::string clean = cleanName(name);
    // The check looks at the shortened form, so that length alone does not turn a usable name into
    // "download".
    if (!isPlainFileName(utf8Prefix(clean, kMaxNameBytes))) return "download";
    if (clean.size() <= kMaxNameBytes) return clean;
    const std::string extension = pathExtension(clean);
    // A short extension survives the cut, since it tells the file's type. A 300-byte name ending
    // in ".mp4" keeps 196 bytes of its stem, 200 - 3 - 1, and ends up with 200 in all. An
    // extension above 16 bytes is cut like any other text.
    if (!extension.empty() && extension.size() <= 16) {
        const std::string stem = utf8Prefix(clean.substr(0, clean.size() - extension.size() - 1),
                                            kMaxNameBytes - extension.size() - 1);
        return stem + "." + extension;
    }
    return utf8Prefix(clean, kMaxNameBytes);
}

// The hash covers the whole URL, query included, so two URLs that both end in "1.mp4" get
// different names, while the same URL gets the same name each time and its file can be found
// again.
std::string NetDataMgr::localFileNameForURL(const std::string& url) {
    return shortHash(url) + "-" + safeFileName(lastComponentOfURL(url));
}

std::string NetDataMgr::suggestedFileName(const std::string& contentDisposition, const std::string& url) {
    // filename*=UTF-8''name (percent-encoded) wins over filename="name".
    const auto extended = contentDisposition.find("filename*=");
    // 10 is the length of "filename*=". From "UTF-8''a%20b.mp4" the charset part up to the two
    // quotes is dropped and the rest decoded to "a b.mp4". A value that cannot be decoded or
    // cleans to nothing falls through to the plain form.
    if (extended != std::string::npos) {
        std::string value = contentDisposition.substr(extended + 10);
        value = value.substr(0, value.find(';'));
        const auto quote = value.find("''");
        if (quote != std::string::npos) value = value.substr(quote + 2);
        if (auto decoded = stringByRemovingPercentEncoding(value); decoded && !cleanName(*decoded).empty())
            return safeFileName(*decoded);
    }
    // This search cannot hit the extended form, whose asterisk stands before the equals sign.
    const auto plain = contentDisposition.find("filename=");
    if (plain != std::string::npos) {
        std::string value = contentDisposition.substr(plain + 9);
        // Inside quotes a semicolon belongs to the name, so the value ends at the closing quote,
        // or at the end of the header if there is none. An unquoted value ends at the first
        // semicolon.
        if (!value.empty() && value.front() == '"') {
            value = value.substr(
                1, value.find('"', 1) == std::string::npos ? std::string::npos : value.find('"', 1) - 1);
        } else {
            value = value.substr(0, value.find(';'));
        }
        if (!cleanName(value).empty()) return safeFileName(value);
    }
    // The last resort when the header offers no usable name. If the URL has none either,
    // safeFileName still supplies one.
    return safeFileName(lastComponentOfURL(url));
}
