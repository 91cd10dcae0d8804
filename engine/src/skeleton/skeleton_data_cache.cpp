/*
 * Keeps loaded skeleton data so that the same files at the same scale are parsed once. The key
 * includes each file's size and modification time, so an edited file is loaded anew. The map holds
 * a reference to each entry until removeUnused or clear drops it.
 */
#include "engine/skeleton/skeleton_data_cache.h"

#include <filesystem>
#include <map>
#include <tuple>

#include "engine/core/file_utils.h"
#include "engine/core/ref.h"
#include "engine/scene/director.h"
#include "engine/skeleton/skeleton_data.h"

namespace eng {
namespace {

struct FileStamp {
    std::string path;
    uintmax_t size = 0;
    int64_t mtime = 0;
    auto tie() const { return std::tie(path, size, mtime); }
    bool operator<(const FileStamp& o) const { return tie() < o.tie(); }
};

FileStamp stamp(const std::string& name) {
    FileStamp s;
    s.path = FileUtils::fullPathForFilename(name);
    if (s.path.empty()) {
        s.path = name;  // keep names apart even when missing
        return s;
    }
    std::error_code ec;
    s.size = std::filesystem::file_size(s.path, ec);
    // The error_code overloads don't throw; when the time can't be read, mtime stays 0.
    auto t = std::filesystem::last_write_time(s.path, ec);
    if (!ec) s.mtime = t.time_since_epoch().count();
    return s;
}

using Key = std::tuple<FileStamp, FileStamp, float>;

struct Cache {
    std::map<Key, Ref<SkeletonData>> entries;
    bool purgeRegistered = false;
};

Cache& cache() {
    // Allocated and not deleted, so no entry is released during static destruction at exit.
    static Cache* c = new Cache();
    return *c;
}

}  // namespace

SkeletonData* SkeletonDataCache::get(const std::string& dataFile, const std::string& atlasFile, float scale) {
    Cache& c = cache();
    if (!c.purgeRegistered) {
        c.purgeRegistered = true;
        Director::getInstance()->addPurgeCallback([] { SkeletonDataCache::removeUnused(); });
    }
    // The scale is compared exactly, so the same files at 1 and 0.5 make two entries.
    Key key{stamp(dataFile), stamp(atlasFile), scale};
    auto it = c.entries.find(key);
    if (it != c.entries.end()) return it->second.get();
    SkeletonData* data = SkeletonData::createFromFile(dataFile, atlasFile, scale);
    // A failed load isn't stored, so the next call tries again.
    if (data) c.entries.emplace(std::move(key), data);
    return data;
}

void SkeletonDataCache::removeUnused() {
    auto& entries = cache().entries;
    // A count of 1 means that only this map still holds the data.
    for (auto it = entries.begin(); it != entries.end();)
        it = it->second->getReferenceCount() == 1 ? entries.erase(it) : std::next(it);
}

void SkeletonDataCache::clear() { cache().entries.clear(); }
size_t SkeletonDataCache::size() { return cache().entries.size(); }

}  // namespace eng
