/*
 * Collects the assets that could not be found or were damaged, each combination of kind, name and
 * context once, in the order first reported. A report passes the duplicate check, joins the list
 * and is then usually logged as a warning.
 */
#include "engine/core/asset_misses.h"

#include <set>
#include <tuple>

#include "engine/core/log.h"

namespace eng {
namespace {

struct MissRegistry {
    std::vector<MissingAsset> list;
    std::set<std::tuple<int, std::string, std::string>> seen;
};

MissRegistry& misses() {
    // Allocated once and never deleted, so reports made during static destruction still find it.
    static MissRegistry* r = new MissRegistry();
    return *r;
}

}  // namespace

const char* assetKindName(AssetKind kind) {
    switch (kind) {
        case AssetKind::File: return "file";
        case AssetKind::Node: return "node";
        case AssetKind::Animation: return "animation";
        case AssetKind::Skin: return "skin";
        case AssetKind::Slot: return "slot";
        case AssetKind::Bone: return "bone";
        case AssetKind::Damaged: return "damaged file";
    }
    return "asset";
}

void reportMissingAsset(AssetKind kind, const std::string& name, const std::string& context) {
    MissRegistry& r = misses();
    // The same name in another context is a new entry.
    if (!r.seen.emplace(static_cast<int>(kind), name, context).second) return;
    r.list.push_back({kind, name, context});
    if (kind == AssetKind::Damaged) return;  // the loader's own warning says why
    if (context.empty())
        ENG_WARN("assets", "missing %s \"%s\"", assetKindName(kind), name.c_str());
    else
        ENG_WARN("assets", "missing %s \"%s\" (in %s)", assetKindName(kind), name.c_str(), context.c_str());
}

const std::vector<MissingAsset>& missingAssets() { return misses().list; }
size_t missingAssetCount() { return misses().list.size(); }
void clearMissingAssets() {
    misses().list.clear();
    // Cleared together with the list; otherwise an asset reported before would never be listed
    // again.
    misses().seen.clear();
}

}  // namespace eng
