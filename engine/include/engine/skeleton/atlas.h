// A texture atlas: named rectangles of page images, read from a ".atlas"
// text file (format: docs/formats/skeleton.md).
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/ref.h"

namespace eng {

class Texture2D;

struct AtlasPage {
    std::string file;  // image file name, looked up through the search path
};

struct AtlasRegion {
    std::string name;
    int page = 0;  // index into Atlas::getPages()
    // Pixels, origin at the page image's top-left corner, y down.
    int x = 0, y = 0, width = 0, height = 0;
};

class Atlas : public RefCounted {
public:
    // Reads and parses `fileName`. A missing file records the miss, logs
    // one warning and returns null. Bad lines are skipped with a warning;
    // a file with any is recorded as damaged.
    // Autoreleased.
    static Atlas* createFromFile(const std::string& fileName);
    // Parses atlas text; `sourceName` names it in warnings. Never null.
    // Autoreleased.
    static Atlas* createFromText(const std::string& text, const std::string& sourceName);
    ~Atlas() override;

    const std::string& getSourceName() const { return sourceName_; }
    const std::vector<AtlasPage>& getPages() const { return pages_; }
    const std::vector<AtlasRegion>& getRegions() const { return regions_; }
    // Index of the region named `name`, or -1.
    int findRegionIndex(const std::string& name) const;
    // The region named `name`, or null. Valid while the atlas lives.
    const AtlasRegion* findRegion(const std::string& name) const;

    // The page's image as a texture, loaded on first use and kept by the
    // atlas. Null when the image is missing or damaged (warned once, not
    // retried). Out-of-range pages give null.
    Texture2D* getPageTexture(int page);

private:
    void parse(const std::string& text);

    std::string sourceName_;
    std::vector<AtlasPage> pages_;
    std::vector<AtlasRegion> regions_;
    std::unordered_map<std::string, int> regionIndex_;
    std::vector<Ref<Texture2D>> textures_;
    std::vector<bool> textureTried_;
    int badLines_ = 0;  // lines skipped with a warning
};

}  // namespace eng
