// Shares loaded skeleton data (and so its atlas page textures) between the
// nodes made from the same files: the four curtains of a room decode their
// files once. Entries are keyed by the files' paths, sizes and modification
// times and the load scale, so a changed file is read again.
// Director::purgeCachedData() drops the entries no node uses.
#pragma once

#include <string>

namespace eng {

class SkeletonData;

class SkeletonDataCache {
public:
    // The data of `dataFile` + `atlasFile` at `scale`, loading on first use.
    // Null (and one warning naming the file) when the data file is missing
    // or damaged; a failed load is not cached. Owned by the cache; retain it
    // to keep it past a purge.
    static SkeletonData* get(const std::string& dataFile, const std::string& atlasFile, float scale);
    // Drops entries nobody else holds.
    static void removeUnused();
    static void clear();
    static size_t size();
};

}  // namespace eng
