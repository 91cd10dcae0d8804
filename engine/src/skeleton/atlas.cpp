/*
 * Parses a line-based text description of texture pages and named regions, and loads a page's
 * image when it is first asked for. The text goes through parse once at creation, which fills the
 * page list, the region list and the name index together; the lookups afterwards only read them. A
 * bad line is counted and logged instead of ending the load, so a damaged text still yields the
 * regions that could be read. Regions refer to their page by index, so a page line has to come
 * before its regions.
 */
#include "engine/skeleton/atlas.h"

#include <sstream>

#include "engine/core/asset_misses.h"
#include "engine/core/file_utils.h"
#include "engine/core/log.h"
#include "engine/render/texture.h"
#include "engine/render/texture_cache.h"

namespace eng {

Atlas* Atlas::createFromFile(const std::string& fileName) {
    std::string text;
    if (!FileUtils::readText(fileName, text)) return nullptr;  // the miss is logged and recorded
    Atlas* atlas = createFromText(text, fileName);
    if (atlas->badLines_ > 0)
        reportMissingAsset(AssetKind::Damaged, fileName, std::to_string(atlas->badLines_) + " unreadable line(s)");
    return atlas;
}

Atlas* Atlas::createFromText(const std::string& text, const std::string& sourceName) {
    auto* atlas = new Atlas();
    atlas->sourceName_ = sourceName;
    atlas->parse(text);
    // The object is handed over autoreleased, so a caller that wants to keep it takes its own
    // reference.
    atlas->autorelease();
    return atlas;
}

Atlas::~Atlas() = default;

Texture2D* Atlas::getPageTexture(int page) {
    if (page < 0 || static_cast<size_t>(page) >= pages_.size()) return nullptr;
    const size_t i = static_cast<size_t>(page);
    // Both lists grow together on the first request, so index i is valid in each of them below.
    if (textures_.size() < pages_.size()) {
        textures_.resize(pages_.size());
        textureTried_.resize(pages_.size(), false);
    }
    if (!textureTried_[i]) {
        // Set before loading, so a page that fails is tried and logged once; later calls just
        // return the null texture.
        textureTried_[i] = true;
        // Through the shared cache, so a page that is also a sprite image
        // is decoded once; the atlas keeps its own reference.
        Texture2D* t = pages_[i].file.empty() ? nullptr : TextureCache::getInstance()->addImage(pages_[i].file);
        if (t && !t->isEmpty()) textures_[i] = t;
        else ENG_WARN("skeleton", "%s: page image \"%s\" could not be loaded; its regions draw nothing",
                      sourceName_.c_str(), pages_[i].file.c_str());
    }
    return textures_[i].get();
}

int Atlas::findRegionIndex(const std::string& name) const {
    auto it = regionIndex_.find(name);
    return it == regionIndex_.end() ? -1 : it->second;
}

const AtlasRegion* Atlas::findRegion(const std::string& name) const {
    int i = findRegionIndex(name);
    return i < 0 ? nullptr : &regions_[static_cast<size_t>(i)];
}

void Atlas::parse(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(lines, line)) {
        ++lineNo;
        // A hash starts a comment anywhere in a line: "page a.png # hero" is read as "page a.png".
        // Names therefore can't contain one.
        if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string keyword;
        if (!(words >> keyword)) continue;
        std::string extra;
        if (keyword == "lumora-atlas") {
            int version = 0;
            // A wrong version counts as a bad line, but the lines after it are still parsed.
            if (!(words >> version) || version != 1) {
                ++badLines_;
                ENG_WARN("skeleton", "%s:%d: unexpected atlas version", sourceName_.c_str(), lineNo);
            }
        } else if (keyword == "page") {
            AtlasPage page;
            // Reading one word more must fail. A file name with a space in it splits into two
            // words and is rejected here.
            if (!(words >> page.file) || (words >> extra)) {
                ++badLines_;
                ENG_WARN("skeleton", "%s:%d: expected \"page <file>\"", sourceName_.c_str(), lineNo);
                // Later regions must not land on the previous page.
                page.file.clear();
            }
            // A bad page still takes an index. Its empty file name makes getPageTexture return
            // null for the regions on it.
            pages_.push_back(page);
        } else if (keyword == "region") {
            AtlasRegion r;
            if (!(words >> r.name >> r.x >> r.y >> r.width >> r.height) || (words >> extra) || r.x < 0 ||
                r.y < 0 || r.width <= 0 || r.height <= 0) {
                ++badLines_;
                ENG_WARN("skeleton", "%s:%d: expected \"region <name> <x> <y> <w> <h>\" with w, h > 0",
                         sourceName_.c_str(), lineNo);
                continue;
            }
            if (pages_.empty()) {
                ++badLines_;
                ENG_WARN("skeleton", "%s:%d: region \"%s\" before any page", sourceName_.c_str(), lineNo,
                         r.name.c_str());
                continue;
            }
            if (regionIndex_.count(r.name)) {
                ++badLines_;
                ENG_WARN("skeleton", "%s:%d: duplicate region \"%s\" skipped", sourceName_.c_str(), lineNo,
                         r.name.c_str());
                continue;
            }
            // A region belongs to the latest page: after two page lines this is 1.
            r.page = static_cast<int>(pages_.size()) - 1;
            // Taken before the push, so the size equals the position the region is about to get.
            regionIndex_[r.name] = static_cast<int>(regions_.size());
            regions_.push_back(std::move(r));
        } else {
            ++badLines_;
            ENG_WARN("skeleton", "%s:%d: unknown statement \"%s\"", sourceName_.c_str(), lineNo, keyword.c_str());
        }
    }
}

}  // namespace eng
