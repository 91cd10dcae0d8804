// Writes sprite-sheet property lists for the tests.
#pragma once

#include <string>
#include <vector>

namespace lumora_test {

struct SheetFrame {
    std::string name;
    std::string rect;  // "{{x,y},{w,h}}"
    bool rotated = false;
    std::string offset = "{0,0}";
    std::string sourceSize;  // empty: not written
};

// The "frame / offset / rotated / sourceSize" layout with metadata naming
// the texture (omitted when `textureFile` is empty).
inline std::string sheetXml(const std::vector<SheetFrame>& frames, const std::string& textureFile) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\"><dict><key>frames</key><dict>\n";
    for (const SheetFrame& f : frames) {
        xml.append("<key>").append(f.name).append("</key><dict><key>frame</key><string>").append(f.rect);
        xml.append("</string><key>offset</key><string>").append(f.offset).append("</string>");
        xml.append(f.rotated ? "<key>rotated</key><true/>" : "<key>rotated</key><false/>");
        if (!f.sourceSize.empty())
            xml.append("<key>sourceSize</key><string>").append(f.sourceSize).append("</string>");
        xml += "</dict>\n";
    }
    xml += "</dict>";
    if (!textureFile.empty())
        xml.append("<key>metadata</key><dict><key>format</key><integer>2</integer><key>textureFileName</key><string>")
            .append(textureFile)
            .append("</string></dict>");
    xml += "</dict></plist>\n";
    return xml;
}

}  // namespace lumora_test
