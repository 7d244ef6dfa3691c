#pragma once
// The configuration profile of an icon theme: web-clip payloads (one per picked app icon) wrapped in
// one XML property list, as text. The builders are pure; the installer draws the identifiers, takes
// the icon pictures and writes the file.

#include <string>
#include <vector>

#include "Graphics/UIImage.hpp"

class ChangeAppIconMgr {
public:
    // The profile's display name when none is given.
    static constexpr const char* kDefaultProfileName = "WebClip描述文件";

    // One web-clip payload: Icon (left out, its line empty, when icon is empty), IsRemovable, Label,
    // PayloadIdentifier and PayloadUUID from uuid, URL and TargetApplicationBundleIdentifier. Every
    // value is XML-escaped; characters XML forbids are dropped.
    static std::string createOneAppConfigWithIcon(const std::string& icon, bool isRemoveFromDestop,
                                                  const std::string& appName, const std::string& uuid,
                                                  const std::string& bundleId, const std::string& urlSecheme);
    // The whole profile: the payloads in order (each followed by an empty line), the display name
    // (kDefaultProfileName when empty) and the profile's identifier and UUID from uuid.
    static std::string addConfigIntoGroupWithConfigs(const std::vector<std::string>& configs,
                                                     const std::string& appSetName, const std::string& uuid);

    // The icon text of a web clip: the picture's PNG as base64 in 64-character lines joined by CR LF;
    // empty for no picture.
    static std::string iconTextForImage(const UIImagePtr& image);
    // text with & < > " ' as entities, and without the characters XML 1.0 forbids (control characters
    // other than tab, line feed and carriage return, U+FFFE, U+FFFF, surrogates, malformed UTF-8).
    static std::string xmlEscapedText(const std::string& text);
    // Writes the profile to path atomically (a temporary name renamed into place); false when it
    // could not be written, the earlier file then untouched.
    static bool writeProfile(const std::string& profile, const std::string& path);
};
