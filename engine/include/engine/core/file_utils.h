// Finding and reading content files by name.
//
// The game names files without folders ("bg_start.csb", "dotBlue.png"). They
// are looked up in the search path, first match wins. The content pack's
// folder is added by the host (LUMORA_CONTENT or the build tree's content/).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace eng {

class FileUtils {
public:
    static void setSearchPaths(const std::vector<std::string>& folders);
    static void addSearchPath(const std::string& folder, bool front = false);
    static const std::vector<std::string>& getSearchPaths();

    // The full path of `name` (absolute names are taken as they are), or ""
    // when no folder of the search path has it. Does not record a miss.
    static std::string fullPathForFilename(const std::string& name);
    static bool isFileExist(const std::string& name) { return !fullPathForFilename(name).empty(); }

    // Reads the whole file into `out`. When the file is missing or unreadable
    // returns false, records the miss (AssetKind::File) and logs it once.
    static bool readFile(const std::string& name, std::vector<uint8_t>& out);
    static bool readText(const std::string& name, std::string& out);

    // A folder where the program may write (user data); created on demand.
    static void setWritablePath(const std::string& folder);
    static const std::string& getWritablePath();

    // Writes `data` to `absolutePath` atomically: temporary file in the same
    // folder, fsync, rename, fsync of the folder. On failure the old file is
    // untouched; returns false and logs why.
    static bool writeFileAtomically(const std::string& absolutePath, const void* data, size_t size);
};

}  // namespace eng
