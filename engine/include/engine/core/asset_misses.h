// Records every asset that code asked for and did not find: files, layout
// nodes, skeleton animations, skins, slots and bones, and files that exist
// but cannot be read (Damaged: the context says why). The content check and
// the headless tour read this list; a miss is also logged once as a warning.
#pragma once

#include <string>
#include <vector>

namespace eng {

enum class AssetKind { File, Node, Animation, Skin, Slot, Bone, Damaged };

struct MissingAsset {
    AssetKind kind;
    std::string name;     // the file / node / animation ... name asked for
    std::string context;  // where: the layout file, skeleton name, parent node;
                          // for a damaged file, what is wrong with it
};

const char* assetKindName(AssetKind kind);

// Records one miss. The same (kind, name, context) is recorded and logged once
// (a damaged file is not logged here: its loader warned with the details).
void reportMissingAsset(AssetKind kind, const std::string& name, const std::string& context = {});

// Every distinct miss since start (or since the last clear), in arrival order.
const std::vector<MissingAsset>& missingAssets();
size_t missingAssetCount();
void clearMissingAssets();

}  // namespace eng
