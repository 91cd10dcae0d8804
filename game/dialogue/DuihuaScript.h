// The twelve conversations as data: per script its layout file and its
// lines (speaker figure, bubble, voice clip, seconds). The player
// (UI_duihua) looks the names up in the script's layout; these names are the
// contract between the scripts and their layouts.
#pragma once

#include <string>
#include <vector>

struct DuihuaLineDef {
    const char* figure;  // a direct child of the layout
    const char* bubble;  // in the container named by its prefix up to "shuo"; "%d" takes the draw
    // One clip, or by the draw (1..3) when the second entry is set. A null
    // first entry plays nothing new: the clip before goes on.
    const char* voices[3];
    float seconds;
};

struct DuihuaScriptDef {
    const char* layout;
    const DuihuaLineDef* lines;
    int lineCount;
};

// One line with every name resolved for a draw.
struct DuihuaLine {
    std::string figure;
    std::string container;
    std::string bubble;
    std::string voice;  // "" when the line starts no clip
    float seconds = 0;
};

constexpr int kDuihuaScriptCount = 12;

// The script's row; null (with a warning) outside 0..11.
const DuihuaScriptDef* findDuihuaScript(int script);
// The script has a line that depends on the draw.
bool duihuaScriptHasDraw(int script);
// The lines of `script` for the draw `draw` (1..3; ignored when the script
// has no such line). Empty outside 0..11.
std::vector<DuihuaLine> resolveDuihuaLines(int script, int draw);
// The container of a bubble: its name up to and including "shuo"; "" when
// the name has no "shuo".
std::string duihuaContainerOf(const std::string& bubble);
