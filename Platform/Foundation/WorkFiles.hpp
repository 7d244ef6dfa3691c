#pragma once
// The temporary files and folders the application makes while it works (download temporaries and
// landings, movie writers' partial files, unpacking folders, composition scratch files, atomic writes
// before their rename), known by their names, and which of them belong to work running now. An exit in
// the middle of work leaves them behind; the launch sweep removes them without touching what runs.

#include <memory>
#include <string>
#include <vector>

class WorkFiles {
public:
    // Marks path as belonging to running work until the returned holder is released. Paths are
    // compared normalised; a path may be held more than once. Safe from any thread.
    using Hold = std::shared_ptr<void>;
    [[nodiscard]] static Hold hold(const std::string& path);
    static bool isHeld(const std::string& path);

    // Whether name is one of the application's temporary names. For a name that stands for another
    // file (the HTTP client's ".NAME.download-XXXXXX" while NAME downloads), owner gets that file's
    // name; else the name itself.
    static bool isTemporaryName(const std::string& name, std::string* owner = nullptr);

    // Removes from each folder (not below it) every entry with a temporary name whose work is not
    // held: regular files, and the unpacking folders with what they hold. Links and anything else of
    // another kind are left alone. Returns how many entries went.
    static std::size_t sweep(const std::vector<std::string>& folders);
};
