// Sprite sheets: the `image` children of a `sheet` entry packed into one
// picture, with the property list that names each frame (the format of
// docs/images-and-sprites.md). Frames are neither trimmed nor rotated.
#include <sstream>

#include "generator.h"
#include "pack.h"

namespace cg {

// Draws the children in order, packs the results and queues the picture and its property list.
// Mistakes in the children are collected, so one run can report several, and nothing is queued if
// there were any.
bool generateSheet(Generator& g, const Entry& e) {
    Reader r(e, g.diag());
    r.allow({"picture"});
    const std::string& name = e.name();
    // Seven characters means at least one before the six of ".plist".
    if (name.size() < 7 || name.compare(name.size() - 6, 6, ".plist") != 0) {
        r.error("sheet needs a file name ending in .plist");
        return false;
    }
    std::string picture = r.str("picture", name.substr(0, name.size() - 6) + ".png");
    // The diag is shared with other entries, so this sheet's own errors show as a rise in the
    // count.
    int before = g.diag().errorCount();
    // Holds the frames already drawn, by name, for the drawing of later ones.
    std::map<std::string, Canvas> earlier;
    std::vector<std::string> names;
    std::vector<Canvas> frames;
    for (const Entry& c : e.children) {
        if (c.kind != "image") {
            g.diag().error(c.file, c.line, "a sheet holds image entries (its frames), not '" + c.kind + "'");
            continue;
        }
        Canvas canvas;
        if (!drawImageEntry(c, g.characters(), earlier, canvas, g.diag())) continue;
        for (const auto& n : names)
            if (n == c.name()) g.diag().error(c.file, c.line, "frame " + n + " is in the sheet twice");
        earlier[c.name()] = canvas;
        names.push_back(c.name());
        frames.push_back(std::move(canvas));
    }
    if (frames.empty()) r.error("sheet " + name + " has no frames");
    if (g.diag().errorCount() != before) return false;

    // Pointers are taken only once the vector is full, because growing it would move the canvases.
    std::vector<const Canvas*> pics;
    for (const auto& f : frames) pics.push_back(&f);
    PackedPage packed = packPictures(pics);
    std::ostringstream x;
    x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n  <key>frames</key>\n  <dict>\n";
    for (size_t i = 0; i < frames.size(); ++i) {
        int w = frames[i].width(), h = frames[i].height();
        // A lone 32x16 frame gives {{1,1},{32,16}}: the position skips the 1 pixel gap and the
        // size leaves it out.
        x << "    <key>" << xmlEscape(names[i]) << "</key>\n    <dict>\n"
          << "      <key>frame</key><string>{{" << packed.at[i].first << "," << packed.at[i].second << "},{" << w << "," << h
          << "}}</string>\n"
          << "      <key>offset</key><string>{0,0}</string>\n"
          << "      <key>rotated</key><false/>\n"
          << "      <key>sourceSize</key><string>{" << w << "," << h << "}</string>\n    </dict>\n";
    }
    x << "  </dict>\n  <key>metadata</key>\n  <dict>\n    <key>textureFileName</key><string>" << xmlEscape(picture)
      << "</string>\n  </dict>\n</dict>\n</plist>\n";
    std::string text = x.str();
    return g.writePicture(picture, packed.page, e) && g.writeOutput(name, text.data(), text.size(), e);
}

}  // namespace cg
