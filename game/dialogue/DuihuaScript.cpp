/*
 * Holds the conversations as constant tables and turns one of them into a list of lines ready to
 * play. kScripts is indexed by script number and points at the line tables above it;
 * resolveDuihuaLines walks one script's lines, puts the draw into the bubble name, cuts the
 * container name from the result and picks the clip. The names are plain strings matched against
 * the layouts at run time, so a misspelled one still compiles.
 */
#include "dialogue/DuihuaScript.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "engine/core/log.h"

namespace {

using L = DuihuaLineDef;

// The second line uses the draw: with draw 3 it shows chrisshuo1_3_chushi and plays
// menlang_Rozoz3.mp3. Entries left out of a voices list are null, which is how a single clip is
// told from three; the fifth line's null first entry resolves to an empty voice.
const L kScript0[] = {
    {"zidov1_chushi", "sandyshuo1_chushi", {"menlang_zidov1.mp3"}, 6},
    {"rozoz1_chushi", "chrisshuo1_%d_chushi", {"menlang_Rozoz1.mp3", "menlang_Rozoz2.mp3", "menlang_Rozoz3.mp3"}, 5},
    {"zidov2_chushi", "sandyshuo2_chushi", {"menlang_zidov2.mp3"}, 4},
    {"rozoz2_chushi", "chrisshuo2_1_chushi", {"menlang_Rozoz4.mp3"}, 2},
    {"rozoz1_chushi", "chrisshuo2_2_chushi", {nullptr}, 6},  // line 4's clip goes on
    {"zidov1_chushi", "sandyshuo3_chushi", {"menlang_zidov3.mp3"}, 3},
};
const L kScript1[] = {
    {"vodov_yangtai_lin2", "emilyshuo1_yangtai_lin2", {"yangtai_vodov1.mp3"}, 2},
    {"zidov1_yangtai_lin2", "sandyshuo1_yangtai_lin2", {"yangtai_zidov1.mp3"}, 4},
    {"vodov_yangtai_lin2", "emilyshuo2_yangtai_lin2", {"yangtai_vodov2.mp3"}, 2},
    {"zidov2_yangtai_lin2", "sandyshuo2_yangtai_lin2", {"yangtai_zidov2.mp3"}, 4},
};
const L kScript2[] = {
    {"rozoz1_duihua_mask", "chrisshuo1_duihua_mask", {"spa_Rozoz1.mp3"}, 4},
    {"zidov_duihua_mask", "sandyshuo1_duihua_mask", {"spa_zidov1.mp3"}, 1},
    {"rozoz1_duihua_mask", "chrisshuo2_duihua_mask", {"spa_Rozoz2.mp3"}, 3},
};
const L kScript3[] = {
    {"rozoz2_duihua_mask", "chrisshuo3_duihua_mask", {"spa_Rozoz3.mp3"}, 3},
    {"zidov_duihua_mask", "sandyshuo2_duihua_mask", {"spa_zidov2.mp3"}, 5},
};
// The third line's clips are not in number order: draw 2 pairs alinashuo2_2_duihua_makeup with
// makeup_rorez4.mp3. The position in the list counts, not the digit in the file name.
const L kScript4[] = {
    {"rorez1_duihua_makeup", "alinashuo1_duihua_makeup", {"makeup_rorez1.mp3"}, 4},
    {"zidov1_duihua_makeup", "sandyshuo1_duihua_makeup", {"makeup_zidov1.mp3"}, 5},
    {"rorez2_duihua_makeup", "alinashuo2_%d_duihua_makeup", {"makeup_rorez2.mp3", "makeup_rorez4.mp3", "makeup_rorez3.mp3"}, 3},
    {"zidov2_duihua_makeup", "sandyshuo2_duihua_makeup", {"makeup_zidov2.mp3"}, 3.5f},
    {"rorez3_duihua_makeup", "alinashuo3_duihua_makeup", {"makeup_rorez5.mp3"}, 5},
};
const L kScript5[] = {
    {"rorez1_duihua_dressup", "alinashuo1_duihua_dressup", {"dressup_rorez1.mp3"}, 3},
    {"zidov_duihua_dressup", "sandyshuo1_duihua_dressup", {"dressup_zidov1.mp3"}, 1},
    {"rorez2_duihua_dressup", "alinashuo2_duihua_dressup", {"dressup_rorez2.mp3"}, 5},
    // Rozoz speaks, but his bubble lies in the heroine's container.
    {"rozoz1_chushi_1", "sandyshuo2_duihua_dressup", {"dressup_rozoz1.mp3"}, 4},
    {"rorez1_duihua_dressup", "alinashuo3_duihua_dressup", {"dressup_rorez3.mp3"}, 7},
};
const L kScript6[] = {
    {"zidov1_dress_lin3", "sandyshuo1_dress_lin3", {"dressup3_zidov1.mp3"}, 3},
    {"rozu1_dress_lin3", "emmashuo1_dress_lin3", {"dressup3_rozu1.mp3"}, 5},
    {"zidov2_dress_lin3", "sandyshuo2_dress_lin3", {"dressup3_zidov2.mp3"}, 4},
    {"rozu2_dress_lin3", "emmashuo2_dress_lin3", {"dressup3_rozu2.mp3"}, 3},
};
const L kScript7[] = {
    {"vadud_dress_lin1", "kellyshuo1_dress_lin1", {"dressup1_vadud1.mp3"}, 3},
    {"zidov1_dress_lin1", "sandyshuo1_dress_lin1", {"dressup1_zidov1.mp3"}, 4},
    {"vadud_dress_lin1", "kellyshuo2_dress_lin1", {"dressup1_vadud2.mp3"}, 2},
    {"zidov2_dress_lin1", "sandyshuo2_dress_lin1", {"dressup1_zidov2.mp3"}, 3},
};
const L kScript8[] = {
    {"zidov_huayuan_lin1", "sandyshuo1_huayuan_lin1", {"qiuqian_zidov1.mp3"}, 4},
    {"vadud_huayuan_lin1", "kellyshuo_huayuan_lin1", {"qiuqian_vadud1.mp3"}, 3},
    {"zidov_huayuan_lin1", "sandyshuo2_huayuan_lin1", {"qiuqian_zidov2.mp3"}, 2},
};
const L kScript9[] = {
    {"zidov1_huayuan_lin2", "sandyshuo1_huayuan_lin2", {"qiaoqiaoban_zidov1.mp3"}, 4},
    {"vodov_huayuan_lin2", "emilyshuo_huayuan_lin2", {"qiaoqiaoban_vodov1.mp3"}, 3},
    {"zidov2_huayuan_lin2", "sandyshuo2_huayuan_lin2", {"qiaoqiaoban_zidov2.mp3"}, 3},
};
const L kScript10[] = {
    {"rozu1_wanju_lin3", "emmashuo1_wanju_lin3", {"pintu_rozu1.mp3"}, 3},
    {"zidov_wanju_lin3", "sandyshuo1_wanju_lin3", {"pintu_zidov1.mp3"}, 3},
    {"rozu2_wanju_lin3", "emmashuo2_wanju_lin3", {"pintu_rozu2.mp3"}, 6},
    {"zidov_wanju_lin3", "sandyshuo2_wanju_lin3", {"pintu_zidov2.mp3"}, 2},
};
const L kScript11[] = {
    {"rozu3_wanju_lin3", "emmashuo3_wanju_lin3", {"pintu_rozu3.mp3"}, 6},
};

// std::size accepts only a real array, so the line count follows the table when lines are added or
// removed.
#define DUIHUA_SCRIPT(layout, lines) {layout, lines, static_cast<int>(std::size(lines))}
// The position is the script number, so rows must not be reordered. A missing row would still
// compile and leave a null layout with no lines. Scripts 2 and 3 share one layout but use
// different bubbles in it.
const DuihuaScriptDef kScripts[kDuihuaScriptCount] = {
    DUIHUA_SCRIPT("chushi_duihua.csb", kScript0),
    DUIHUA_SCRIPT("yangtai_duihua.csb", kScript1),
    DUIHUA_SCRIPT("spa_duihua.csb", kScript2),
    DUIHUA_SCRIPT("spa_duihua.csb", kScript3),
    DUIHUA_SCRIPT("makeup_duihua.csb", kScript4),
    DUIHUA_SCRIPT("dress_duihua.csb", kScript5),
    DUIHUA_SCRIPT("dress1_linju3.csb", kScript6),
    DUIHUA_SCRIPT("dress2_duihua_lin1.csb", kScript7),
    DUIHUA_SCRIPT("huayuan1_duihua_lin1.csb", kScript8),
    DUIHUA_SCRIPT("huayuan2_duihua_lin2.csb", kScript9),
    DUIHUA_SCRIPT("wanju_duihua.csb", kScript10),
    DUIHUA_SCRIPT("wanju_duihua.csb", kScript11),
};
#undef DUIHUA_SCRIPT

bool hasDrawSlot(const char* bubble) { return std::strstr(bubble, "%d") != nullptr; }

std::string withDraw(const char* bubble, int draw) {
    if (!hasDrawSlot(bubble)) return bubble;
    const char* slot = std::strstr(bubble, "%d");
    // Steps over the two characters of the slot: chrisshuo1_%d_chushi with draw 2 becomes
    // chrisshuo1_2_chushi. Only the first slot is filled.
    return std::string(bubble, slot) + std::to_string(draw) + std::string(slot + 2);
}

}  // namespace

const DuihuaScriptDef* findDuihuaScript(int script) {
    ENG_FAIL_IF(script < 0 || script >= kDuihuaScriptCount, nullptr, "dialogue script %d does not exist (0..11)",
                script);
    return &kScripts[script];
}

// Answers false for an unknown script without the warning findDuihuaScript gives. Only bubble
// names are looked at, so a line with three clips but no %d would not count.
bool duihuaScriptHasDraw(int script) {
    if (script < 0 || script >= kDuihuaScriptCount) return false;
    const DuihuaScriptDef& def = kScripts[script];
    for (int i = 0; i < def.lineCount; ++i)
        if (hasDrawSlot(def.lines[i].bubble)) return true;
    return false;
}

std::string duihuaContainerOf(const std::string& bubble) {
    size_t at = bubble.find("shuo");
    // The 4 is the length of "shuo", and the first match counts: sandyshuo2_chushi gives
    // sandyshuo.
    return at == std::string::npos ? std::string() : bubble.substr(0, at + 4);
}

std::vector<DuihuaLine> resolveDuihuaLines(int script, int draw) {
    std::vector<DuihuaLine> lines;
    const DuihuaScriptDef* def = findDuihuaScript(script);
    if (!def) return lines;
    // Keeps draw - 1 a valid index below; the player passes 0 for a script without a draw, which
    // becomes 1.
    if (draw < 1 || draw > 3) draw = 1;
    for (int i = 0; i < def->lineCount; ++i) {
        const DuihuaLineDef& row = def->lines[i];
        DuihuaLine line;
        line.figure = row.figure;
        line.bubble = withDraw(row.bubble, draw);
        line.container = duihuaContainerOf(line.bubble);
        // A set second entry means one clip per draw, so the third must be set too, or draw 3
        // would start no clip.
        const char* voice = row.voices[1] ? row.voices[draw - 1] : row.voices[0];
        line.voice = voice ? voice : "";
        line.seconds = row.seconds;
        lines.push_back(std::move(line));
    }
    return lines;
}
