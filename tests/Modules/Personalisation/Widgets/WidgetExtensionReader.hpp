#pragma once
// Plays the widget extension, which this project does not build: it reads the app group's preferences
// file from disk as the extension would (libplist), takes the six widget entries, checks their text
// form (base64 in lines of 64 characters joined by CR LF) and decodes the PNG with Cairo. None of the
// application's own decoding is used, so a test that reads back through it checks the stored form.

#include <cairo.h>
#include <openssl/evp.h>
#include <plist/plist.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Foundation/AppContainer.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/NSUserDefaults.hpp"
#include "Support/TestSupport.hpp"

struct WidgetExtensionPicture {
    int width = 0;
    int height = 0;
    // RGBA of the centre pixel.
    std::array<std::uint8_t, 4> centre{};
};

struct WidgetExtensionEntry {
    // The text is in the 64-column CR LF form.
    bool wellFormed = false;
    // Set when the text is base64 of a PNG that Cairo decodes.
    std::optional<WidgetExtensionPicture> picture;
};

class WidgetExtensionReader {
public:
    static constexpr std::array<const char*, 6> kKeys = {
        "ProjectAppGroupSmallTimeWidgetKey", "ProjectAppGroupMiddleTimeKeyWidget",
        "ProjectAppGroupBigTimeKeyWidget",   "ProjectAppGroupSmallImgKeyWidget",
        "ProjectAppGroupMiddleImgKeyWidget", "ProjectAppGroupBigImgKeyWidget",
    };

    // The entries present in the suite's file now, by key (absent keys are left out).
    static std::map<std::string, WidgetExtensionEntry> readEntries() {
        const std::string suite = BuildSettings::string("appGroupSuite");
        // The application writes its defaults soon after a change; the extension sees the file.
        if (auto defaults = NSUserDefaults::initWithSuiteName(suite)) defaults->synchronize();
        const std::string path =
            AppContainer::appGroupPath(suite) + "/Library/Preferences/" + suite + ".plist";
        std::map<std::string, WidgetExtensionEntry> out;
        const std::string bytes = readFile(path);
        if (bytes.empty()) return out;
        plist_t root = nullptr;
        plist_from_memory(bytes.data(), uint32_t(bytes.size()), &root);
        if (!root) return out;
        std::unique_ptr<void, void (*)(plist_t)> holder(root, plist_free);
        if (plist_get_node_type(root) != PLIST_DICT) return out;
        for (const char* key : kKeys) {
            plist_t node = plist_dict_get_item(root, key);
            if (!node || plist_get_node_type(node) != PLIST_STRING) continue;
            char* text = nullptr;
            plist_get_string_val(node, &text);
            const std::string value = text ? text : "";
            free(text);
            out[key] = readEntry(value);
        }
        return out;
    }

private:
    static WidgetExtensionEntry readEntry(const std::string& text) {
        WidgetExtensionEntry entry;
        // Lines of exactly 64 characters joined by CR LF, the last one 1 to 64.
        std::string base64;
        bool wellFormed = !text.empty();
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = text.find("\r\n", at);
            const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            const bool last = end == std::string::npos;
            if (line.empty() || line.size() > 64 || (!last && line.size() != 64)) wellFormed = false;
            base64 += line;
            if (last) break;
            at = end + 2;
        }
        entry.wellFormed = wellFormed;
        if (base64.empty() || base64.size() % 4) return entry;
        std::string bytes(base64.size() / 4 * 3, '\0');
        const int length =
            EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                            reinterpret_cast<const unsigned char*>(base64.data()), int(base64.size()));
        if (length < 0) return entry;
        std::size_t padding = 0;
        while (padding < 2 && base64[base64.size() - 1 - padding] == '=') ++padding;
        bytes.resize(std::size_t(length) - padding);
        if (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return entry;

        struct Source {
            const std::string* bytes;
            std::size_t at;
        } source{&bytes, 0};
        cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(
            [](void* closure, unsigned char* data, unsigned int length) {
                auto* s = static_cast<Source*>(closure);
                if (s->at + length > s->bytes->size()) return CAIRO_STATUS_READ_ERROR;
                std::copy_n(s->bytes->data() + s->at, length, data);
                s->at += length;
                return CAIRO_STATUS_SUCCESS;
            },
            &source);
        std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> held(surface, cairo_surface_destroy);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return entry;
        cairo_surface_flush(surface);
        WidgetExtensionPicture picture;
        picture.width = cairo_image_surface_get_width(surface);
        picture.height = cairo_image_surface_get_height(surface);
        if (picture.width > 0 && picture.height > 0) {
            const unsigned char* data = cairo_image_surface_get_data(surface);
            const int stride = cairo_image_surface_get_stride(surface);
            std::uint32_t pixel;
            std::copy_n(data + (picture.height / 2) * stride + (picture.width / 2) * 4, 4,
                        reinterpret_cast<unsigned char*>(&pixel));
            // Cairo's ARGB32 is premultiplied; the pictures here are opaque.
            picture.centre = {std::uint8_t(pixel >> 16), std::uint8_t(pixel >> 8), std::uint8_t(pixel),
                              std::uint8_t(pixel >> 24)};
        }
        entry.picture = picture;
        return entry;
    }
};
