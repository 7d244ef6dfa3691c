/*
 * Builds a configuration profile of home-screen web clips as XML text and writes it to a file. An
 * image first becomes base64 text, which goes with a name, URL and bundle id into one dict per
 * app; the dicts are then wrapped into a whole profile, and that is written out. Values put into
 * an app's dict or the profile's own fields are escaped on the way in, so callers pass them raw.
 */
#include "Personalisation/ChangeAppIconMgr.hpp"

#include <cstdint>

#include "Foundation/NSFileManager.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Foundation/SystemLog.hpp"

namespace {

// Leaves the plist, dict and array elements open; addConfigIntoGroupWithConfigs() closes them, so
// the two must change together.
constexpr const char* kProfileHeader =
    "<?xml version='1.0' encoding='UTF-8'?>"
    "<!DOCTYPE plist PUBLIC '-//Apple//DTD PLIST 1.0//EN' 'http://www.apple.com/DTDs/PropertyList-1.0.dtd'>"
    "<plist version='1.0'><dict><key>PayloadContent</key><array>";

bool allowedInXML(std::uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// The length of the well-formed UTF-8 sequence at text[i] and its code point; 0 when malformed.
std::size_t decodeUTF8(const std::string& text, std::size_t i, std::uint32_t& c) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    std::uint32_t min = 0;
    if (lead < 0x80) {
        c = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        // The lead byte gives the length and the top bits, and min is the smallest code point that
        // needs that length. The bytes C0 AF decode to 0x2F, which is below 0x80 and so is refused
        // further down.
        length = 2, c = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is malformed; checking here keeps the loop from
    // reading past it.
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits. For E4 BD A0 the value goes from 4 to 0x13D to
        // 0x4F60.
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms and surrogates are not UTF-8.
    if (c < min || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0;
    return length;
}

}  // namespace

std::string ChangeAppIconMgr::xmlEscapedText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t c = 0;
        const std::size_t length = decodeUTF8(text, i, c);
        if (length == 0) {
            // Skips a single byte, so decoding resumes at the next possible lead byte: an FF
            // between a and b is dropped and leaves ab.
            ++i;
            continue;
        }
        if (allowedInXML(c)) {
            switch (c) {
                case '&':
                    out += "&amp;";
                    break;
                case '<':
                    out += "&lt;";
                    break;
                case '>':
                    out += "&gt;";
                    break;
                case '"':
                    out += "&quot;";
                    break;
                case '\'':
                    out += "&apos;";
                    break;
                default:
                    out.append(text, i, length);
            }
        }
        // Also advances over characters XML does not allow, which are thereby left out.
        i += length;
    }
    return out;
}

std::string ChangeAppIconMgr::createOneAppConfigWithIcon(const std::string& icon, bool isRemoveFromDestop,
                                                         const std::string& appName, const std::string& uuid,
                                                         const std::string& bundleId,
                                                         const std::string& urlSecheme) {
    const std::string id = xmlEscapedText(uuid);
    std::string text;
    text += "<dict>\n";
    text += "<key>FullScreen</key><true/>\n";
    text += "<key>IsRemovable</key>\n";
    text += std::string("<") + (isRemoveFromDestop ? "true" : "false") + "/>\n";
    const std::string iconText = xmlEscapedText(icon);
    // An empty icon omits the key altogether. Base64 text and its line breaks pass through the
    // escaping unchanged.
    if (!iconText.empty()) text += "<key>Icon</key><data>" + iconText + "</data>";
    text += "\n";
    text += "<key>Label</key>\n";
    text += "<string>" + xmlEscapedText(appName) + "</string>\n";
    text += "<key>PayloadDescription</key>\n";
    text += "<string>配置 Web Clip 设置</string>\n";
    text += "<key>PayloadDisplayName</key>\n";
    text += "<string>Web Clip</string>\n";
    text += "<key>PayloadIdentifier</key>\n";
    // The same id forms the identifier and the PayloadUUID below, so each app in a profile needs
    // its own uuid.
    text += "<string>com.apple.webClip.managed." + id + "</string>\n";
    text += "<key>PayloadType</key>\n";
    text += "<string>com.apple.webClip.managed</string>\n";
    text += "<key>PayloadUUID</key>\n";
    text += "<string>" + id + "</string>\n";
    text += "<key>PayloadVersion</key>\n";
    text += "<real>1</real>\n";
    text += "<key>Precomposed</key><true/>\n";
    text += "<key>URL</key>\n";
    text += "<string>" + xmlEscapedText(urlSecheme) + "</string>\n";
    text += "<key>TargetApplicationBundleIdentifier</key>\n";
    text += "<string>" + xmlEscapedText(bundleId) + "</string>\n";
    text += "</dict>\n";
    return text;
}

std::string ChangeAppIconMgr::addConfigIntoGroupWithConfigs(const std::vector<std::string>& configs,
                                                            const std::string& appSetName,
                                                            const std::string& uuid) {
    const std::string id = xmlEscapedText(uuid);
    std::string text = std::string(kProfileHeader) + "\n";
    // The configs go in unescaped because they are already XML, as createOneAppConfigWithIcon()
    // returns it; escaping them would turn their tags into text.
    for (const auto& config : configs) text += config + "\n";
    text += "</array><key>PayloadDisplayName</key>\n";
    text +=
        "<string>" + xmlEscapedText(appSetName.empty() ? kDefaultProfileName : appSetName) + "</string>\n";
    text += "<key>PayloadIdentifier</key>\n";
    text += "<string>Vantrelo." + id + "</string>\n";
    text += "<key>PayloadRemovalDisallowed</key><false/>\n";
    text += "<key>PayloadType</key><string>Configuration</string>\n";
    text += "<key>PayloadUUID</key>\n";
    text += "<string>" + id + "</string>\n";
    text += "<key>PayloadVersion</key>\n";
    text += "<integer>1</integer>\n";
    text += "</dict>\n";
    text += "</plist>\n";
    return text;
}

// A null image or one that cannot be encoded gives an empty string, which makes
// createOneAppConfigWithIcon() leave the icon out.
std::string ChangeAppIconMgr::iconTextForImage(const UIImagePtr& image) {
    if (!image) return {};
    auto png = UIImagePNGRepresentation(image);
    return png ? base64Encode64ColumnsCRLF(*png) : std::string();
}

// A failed write is logged and reported as false; nothing is retried.
bool ChangeAppIconMgr::writeProfile(const std::string& profile, const std::string& path) {
    NSError error;
    if (writeFileAtomically(path, profile, &error)) return true;
    SystemLog::write("The theme profile could not be written: " + error.localizedDescription);
    return false;
}
