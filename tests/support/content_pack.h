// The real content pack as the only search folder, for tests that play
// rooms on it (ctest sets LUMORA_CONTENT to build/content).
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/asset_misses.h"
#include "engine/core/file_utils.h"

namespace eng::test {

class PackSearchPath {
public:
    static constexpr const char* kNoPack = "LUMORA_CONTENT names no pack (ctest sets it to build/content)";

    // Puts the pack alone on the search path and forgets earlier misses.
    // Returns false (changing nothing) when LUMORA_CONTENT names no pack.
    bool install() {
        const char* pack = std::getenv("LUMORA_CONTENT");
        if (!pack || !*pack) return false;
        saved_ = FileUtils::getSearchPaths();
        FileUtils::setSearchPaths({pack});
        clearMissingAssets();
        return true;
    }
    // Puts back the folders install() replaced.
    void restore() { FileUtils::setSearchPaths(saved_); }

    // Every miss recorded so far, one a line ("Node 'x' in y.csb"), for a
    // failing assertion to print.
    static std::string describeMisses() {
        std::string s;
        for (const MissingAsset& m : missingAssets())
            s += std::string(assetKindName(m.kind)) + " '" + m.name + "'" + (m.context.empty() ? "" : " in " + m.context) + "\n";
        return s;
    }

private:
    std::vector<std::string> saved_;
};

}  // namespace eng::test
