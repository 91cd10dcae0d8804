/*
 * Turns the entries of a source file into finished game files: pictures, layouts, particle
 * effects, copied assets, and the kinds handed to other generators. run() picks a generator by the
 * entry's kind; the ones here build their result in memory and pass the bytes to writeOutput(),
 * which only queues them. commit() then writes the whole queue, or nothing if diag_ holds an
 * error. Finished pictures stay in pictures_ for later entries to copy or paste, so the order of
 * entries in the source matters.
 */
#include "generator.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "draw_ops.h"
#include "engine/core/file_utils.h"
#include "engine/layout/layout_def.h"
#include "engine/render/png_codec.h"

namespace cg {

namespace {

bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The test for a leading dot also rules out the folder names . and .. along with hidden files.
bool validFileName(const std::string& n) {
    if (n.empty() || n.find('/') != std::string::npos || n.find(' ') != std::string::npos || n[0] == '.') return false;
    return true;
}

}  // namespace

// Works in a single pass, so the ampersands it inserts are not escaped again. Quotes are left
// alone, which suits text between tags but not attribute values.
std::string xmlEscape(const std::string& s) {
    std::string o;
    for (char c : s) {
        if (c == '<') o += "&lt;";
        else if (c == '>') o += "&gt;";
        else if (c == '&') o += "&amp;";
        else o += c;
    }
    return o;
}

// Queues a file for commit() and does not touch the disk. True means the name was acceptable and
// new; on false the reason has been reported at the entry's line and nothing was queued.
bool Generator::writeOutput(const std::string& name, const void* data, size_t size, const Entry& e) {
    if (!validFileName(name)) {
        diag_.error(e.file, e.line, "'" + name + "' is not a plain file name (no folders, no spaces)");
        return false;
    }
    for (const auto& o : outputs_)
        if (o == name) {
            diag_.error(e.file, e.line, "'" + name + "' is made twice in this file");
            return false;
        }
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The bytes are copied because callers pass buffers that end with their own scope. File and
    // line go along so that commit() can still blame the right entry.
    pending_.push_back({name, std::vector<uint8_t>(bytes, bytes + size), e.file, e.line});
    outputs_.push_back(name);
    return true;
}

bool Generator::commit() {
    std::vector<Pending> files;
    // Emptied before any check, so the queue is clear whichever way this returns and a refused
    // batch cannot slip into the next one.
    files.swap(pending_);
    if (diag_.failed()) {
        if (!files.empty()) diag_.notice("nothing written for " + files.front().file + " (it has errors)");
        return false;
    }
    for (const Pending& p : files) {
        const std::string path = opt_.outDir + "/" + p.name;
        if (!eng::FileUtils::writeFileAtomically(path, p.bytes.data(), p.bytes.size())) {
            diag_.error(p.file, p.line, "cannot write " + path);
            return false;
        }
    }
    return true;
}

bool Generator::writePicture(const std::string& name, const Canvas& c, const Entry& e) {
    if (!endsWith(name, ".png")) {
        diag_.error(e.file, e.line, "picture '" + name + "' must end in .png");
        return false;
    }
    std::vector<uint8_t> png;
    std::string why;
    if (!eng::encodePng(c.pixels().data(), c.width(), c.height(), png, why)) {
        diag_.error(e.file, e.line, "cannot encode " + name + ": " + why);
        return false;
    }
    return writeOutput(name, png.data(), png.size(), e);
}

bool drawImageEntry(const Entry& e, const CharacterTable& chars, const std::map<std::string, Canvas>& earlier, Canvas& out,
                    Diag& diag) {
    Reader r(e, diag);
    r.allow({"from"});
    if (e.words.size() < 2) {
        r.error("image needs a file name and a size: image NAME.png WxH");
        return false;
    }
    double w = 0, h = 0;
    // Range and wholeness are checked before the casts to int below: 8192x1 passes, while 0x10,
    // 8193x1 and 64.5x32 are refused.
    if (!parsePair(e.words[1], w, h) || w < 1 || h < 1 || w > 8192 || h > 8192 || w != std::floor(w) || h != std::floor(h)) {
        r.error("'" + e.words[1] + "' is not a size in whole pixels (WxH, 1..8192)");
        return false;
    }
    out = Canvas(static_cast<int>(w), static_cast<int>(h));
    if (e.has("from")) {
        // A twin: the same picture underneath, so both line up exactly.
        auto it = earlier.find(r.str("from"));
        if (it == earlier.end()) {
            r.error("from=" + r.str("from") + " is not a picture made earlier in this file");
            return false;
        }
        if (it->second.width() != out.width() || it->second.height() != out.height()) {
            r.error("from=" + r.str("from") + " is " + std::to_string(it->second.width()) + "x" +
                    std::to_string(it->second.height()) + "; a twin must have the same size");
            return false;
        }
        // Replaces the blank canvas before drawOps() runs, so the children are painted on top of
        // the earlier picture.
        out = it->second;
    }
    DrawContext ctx{&chars, &earlier};
    return drawOps(out, e.children, ctx, diag);
}

// The canvas is remembered last, after drawing and queueing have both worked. A failed picture
// therefore cannot serve as from=, a picture cannot refer to itself, and a duplicate name is
// refused before it could replace the first one. The move must follow writePicture(), which still
// reads the canvas.
bool Generator::genImage(const Entry& e) {
    Canvas c;
    if (!drawImageEntry(e, chars_, pictures_, c, diag_)) return false;
    if (!writePicture(e.name(), c, e)) return false;
    pictures_[e.name()] = std::move(c);
    return true;
}

// [SECTION] layouts

namespace {

using Json = nlohmann::ordered_json;

// Converts one entry and, by recursion, its children; the root has depth 0. A bad depth or type
// ends the node at once, while other errors are collected so that one run shows them together.
// Keys not given in the source are left out of the JSON, and the ordered type keeps the keys as
// inserted, which makes the output repeatable.
bool layoutNode(const Entry& e, int depth, Json& out, Diag& diag) {
    static const std::set<std::string> kTypes = {"node", "sprite", "colorLayer", "loadingBar"};
    Reader r(e, diag);
    int before = diag.errorCount();
    if (depth > eng::kMaxLayoutDepth) {
        r.error("layout nodes nest deeper than the " + std::to_string(eng::kMaxLayoutDepth) +
                " levels below the root that the engine loads");
        return false;
    }
    if (!kTypes.count(e.kind)) {
        r.error("unknown layout node type '" + e.kind + "' (node, sprite, colorLayer, loadingBar)");
        return false;
    }
    r.allow({"at", "anchor", "size", "scale", "rot", "skew", "flipX", "flipY", "visible", "opacity", "color", "z", "tag",
             "cascadeColor", "cascadeOpacity", "userInt", "userFloat", "userString", "file", "frame", "sheet", "percent",
             "direction"});
    out = Json::object();
    out["type"] = e.kind;
    if (!e.name().empty()) out["name"] = e.name();
    if (e.words.size() > 1) r.error("a layout node takes one name; got '" + e.words[1] + "' too");
    double a, b;
    if (e.has("tag")) out["tag"] = r.integer("tag");
    if (r.pair("at", a, b)) out["position"] = {a, b};
    if (r.pair("anchor", a, b)) out["anchor"] = {a, b};
    if (r.pair("size", a, b)) out["size"] = {a, b};
    // One number stays a plain value and two become an array: scale=2 gives 2, scale=2,3 gives
    // [2,3].
    if (e.has("scale")) {
        auto v = r.numbers("scale");
        if (v.size() == 1) out["scale"] = v[0];
        else if (v.size() == 2) out["scale"] = {v[0], v[1]};
        else r.error("scale= takes s or sx,sy");
    }
    if (e.has("rot")) out["rotation"] = r.num("rot");
    if (r.pair("skew", a, b)) out["skew"] = {a, b};
    for (const char* f : {"flipX", "flipY", "visible", "cascadeColor", "cascadeOpacity"})
        if (e.has(f)) out[f] = r.flag(f);
    if (e.has("opacity")) out["opacity"] = r.integer("opacity", 255);
    if (e.has("color")) {
        Rgba c;
        if (!parseColor(r.str("color"), c)) r.error("color=" + r.str("color") + " is not a colour");
        // Channels from 0 to 1 become whole numbers up to 255, rounded to nearest: 0.5 is 127.5
        // and gives 128. Alpha is not written; opacity has its own key.
        out["color"] = {std::lround(c.r * 255), std::lround(c.g * 255), std::lround(c.b * 255)};
    }
    if (e.has("z")) out["z"] = r.integer("z");
    if (e.has("userInt")) out["userInt"] = r.integer("userInt");
    if (e.has("userFloat")) out["userFloat"] = r.num("userFloat");
    if (e.has("userString")) out["userString"] = r.str("userString");
    bool picture = e.kind == "sprite" || e.kind == "loadingBar";
    for (const char* k : {"file", "frame", "sheet"}) {
        if (!e.has(k)) continue;
        if (!picture) r.error(std::string(k) + "= only belongs to sprites and loading bars");
        out[k] = r.str(k);
    }
    if (e.has("percent")) out["percent"] = r.num("percent");
    if (e.has("direction")) out["direction"] = r.str("direction");
    if (picture && !e.has("file") && !e.has("frame")) r.error(e.kind + " '" + e.name() + "' needs file= or frame=");
    if (!e.children.empty()) {
        Json kids = Json::array();
        for (const Entry& c : e.children) {
            Json k;
            // A failed child is left out, but its siblings are still visited for their errors. The
            // child has raised the error count, so the comparison at the end fails this node and
            // its parents too.
            if (layoutNode(c, depth + 1, k, diag)) kids.push_back(std::move(k));
        }
        out["children"] = std::move(kids);
    }
    return diag.errorCount() == before;
}

}  // namespace

bool Generator::genLayout(const Entry& e) {
    Reader r(e, diag_);
    r.allow({"sheets"});
    if (!endsWith(e.name(), ".csb")) {
        r.error("layout needs a file name ending in .csb");
        return false;
    }
    if (e.children.size() != 1) {
        r.error("a layout holds exactly one root node (found " + std::to_string(e.children.size()) + ")");
        return false;
    }
    Json doc = Json::object();
    doc["format"] = "lumora-layout";
    doc["version"] = 1;
    auto sheets = r.list("sheets");
    if (!sheets.empty()) doc["sheets"] = sheets;
    Json root;
    if (!layoutNode(e.children[0], 0, root, diag_)) return false;
    doc["root"] = std::move(root);
    // The .csb file holds plain JSON text, indented by one space per level.
    std::string text = doc.dump(1) + "\n";
    return writeOutput(e.name(), text.data(), text.size(), e);
}

// [SECTION] particles

namespace {

// The kind letter selects the case in genParticles(). A new letter needs a case there, or its key
// would be written without a value.
struct ParticleKey {
    const char* name;
    char kind;  // 'n' number, 'i' integer, 's' string, 'c' colour, 'v' vector
};

const ParticleKey kParticleKeys[] = {
    {"texture", 's'}, {"duration", 'n'}, {"maxParticles", 'i'}, {"emissionRate", 'n'}, {"life", 'n'},
    {"lifeVariance", 'n'}, {"startSize", 'n'}, {"startSizeVariance", 'n'}, {"endSize", 'n'}, {"endSizeVariance", 'n'},
    {"startColor", 'c'}, {"startColorVariance", 'c'}, {"endColor", 'c'}, {"endColorVariance", 'c'}, {"angle", 'n'},
    {"angleVariance", 'n'}, {"positionVariance", 'v'}, {"startSpin", 'n'}, {"startSpinVariance", 'n'}, {"endSpin", 'n'},
    {"endSpinVariance", 'n'}, {"emitterMode", 's'}, {"positionType", 's'}, {"blend", 's'}, {"speed", 'n'},
    {"speedVariance", 'n'}, {"gravity", 'v'}, {"radialAcceleration", 'n'}, {"radialAccelerationVariance", 'n'},
    {"tangentialAcceleration", 'n'}, {"tangentialAccelerationVariance", 'n'}, {"startRadius", 'n'},
    {"startRadiusVariance", 'n'}, {"endRadius", 'n'}, {"endRadiusVariance", 'n'}, {"rotatePerSecond", 'n'},
    {"rotatePerSecondVariance", 'n'},
};

std::string real(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return std::string("<real>") + buf + "</real>";
}

}  // namespace

// The key table stands in for the reader's list of allowed keys and also decides how each value is
// parsed. Bad values are reported and the loop goes on; the half-built text is dropped at the end
// if the error count has grown.
bool Generator::genParticles(const Entry& e) {
    Reader r(e, diag_);
    if (!endsWith(e.name(), ".plist")) {
        r.error("particles needs a file name ending in .plist");
        return false;
    }
    int before = diag_.errorCount();
    std::ostringstream x;
    x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    x << "  <key>format</key><string>lumora-particles</string>\n";
    for (const auto& [k, v] : e.attrs) {
        const ParticleKey* pk = nullptr;
        for (const auto& p : kParticleKeys)
            if (k == p.name) pk = &p;
        if (!pk) {
            r.error("unknown particle key '" + k + "' (see docs/formats/particles.md)");
            continue;
        }
        x << "  <key>" << k << "</key>";
        double d;
        switch (pk->kind) {
            case 's': x << "<string>" << xmlEscape(v) << "</string>"; break;
            case 'i':
                // The limit of a billion keeps the cast to long in range even where long has 32
                // bits. After an error d is set to 0 only to have a defined value to print.
                if (!parseNumber(v, d) || d != std::floor(d) || std::fabs(d) > 1e9) {
                    r.error(k + "=" + v + " is not a whole number (up to a billion)");
                    d = 0;
                }
                x << "<integer>" << static_cast<long>(d) << "</integer>";
                break;
            case 'n':
                if (!parseNumber(v, d)) r.error(k + "=" + v + " is not a number");
                x << real(d);
                break;
            case 'c': {
                Rgba c;
                if (!parseColor(v, c)) r.error(k + "=" + v + " is not a colour (#rrggbbaa)");
                x << "<array>" << real(c.r) << real(c.g) << real(c.b) << real(c.a) << "</array>";
                break;
            }
            case 'v': {
                double a = 0, b = 0;
                if (!parsePair(v, a, b)) r.error(k + "=" + v + " is not x,y");
                x << "<array>" << real(a) << real(b) << "</array>";
                break;
            }
        }
        x << "\n";
    }
    x << "</dict>\n</plist>\n";
    if (diag_.errorCount() != before) return false;
    std::string text = x.str();
    return writeOutput(e.name(), text.data(), text.size(), e);
}

// [SECTION] files

bool Generator::genFile(const Entry& e) {
    Reader r(e, diag_);
    r.allow({"from"});
    // A real asset kept beside its source file replaces a placeholder: the
    // game sees only the name.
    std::filesystem::path src = std::filesystem::path(e.file).parent_path() / r.str("from", e.name());
    std::ifstream f(src, std::ios::binary);
    // Without a name the path would be the source folder itself, so that case is caught together
    // with an unreadable file.
    if (e.name().empty() || !f) {
        r.error("file " + e.name() + ": cannot read " + src.string());
        return false;
    }
    // The extra parentheses keep this from being parsed as a function declaration. An empty asset
    // is accepted and gives an empty output.
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return writeOutput(e.name(), bytes.data(), bytes.size(), e);
}

// [SECTION] dispatch

void readCharacterFile(const std::vector<Entry>& entries, CharacterTable& chars, std::map<std::string, VoiceStyle>& voices,
                       Diag& diag) {
    // Voice keys ride along on the character lines; split them off so the
    // look reader sees only its own keys.
    std::vector<Entry> looks;
    for (const Entry& e : entries) {
        if (e.kind != "character") {
            diag.error(e.file, e.line, "only character entries belong in the characters file");
            continue;
        }
        // Copying the entry and clearing only its attributes keeps name, file and line, so errors
        // from readCharacters() point to the right place.
        Entry look = e;
        look.attrs.clear();
        VoiceStyle v;
        Reader r(e, diag);
        for (const auto& [k, val] : e.attrs) {
            if (k == "voice") v.voice = val;
            else if (k == "pitch") v.pitch = r.integer("pitch", 50);
            else if (k == "speed") v.speed = r.integer("speed", 160);
            else look.attrs.emplace_back(k, val);
        }
        // Uses the same name as the look, so both tables can be searched with one id. A repeated
        // character replaces the earlier voice.
        voices[e.name()] = v;
        looks.push_back(std::move(look));
    }
    readCharacters(looks, chars, diag);
}

// Success is judged by the error count around each entry, so the generators' return values can be
// ignored and a bad entry does not stop the ones after it. The final commit() runs even when ok is
// already false, which empties the queue.
bool Generator::run(const std::vector<Entry>& entries) {
    bool ok = true;
    std::vector<const Entry*> voices;
    for (const Entry& e : entries) {
        int before = diag_.errorCount();
        if (e.kind == "image") genImage(e);
        else if (e.kind == "layout") genLayout(e);
        else if (e.kind == "particles") genParticles(e);
        else if (e.kind == "file") genFile(e);
        else if (e.kind == "sheet") generateSheet(*this, e);
        else if (e.kind == "skeleton") generateSkeleton(*this, e);
        else if (e.kind == "sound") generateSound(*this, e);
        else if (e.kind == "music") generateMusic(*this, e);
        else if (e.kind == "voice") voices.push_back(&e);
        else if (e.kind == "expect") continue;  // inventory, read by the tests
        else diag_.error(e.file, e.line, "unknown entry '" + e.kind + "'");
        ok = ok && diag_.errorCount() == before;
    }
    // Voices are gathered in the loop and made in one call. The call stands to the left of the &&
    // so that it also runs after earlier failures and its errors are reported in the same run.
    if (!voices.empty()) ok = generateVoices(*this, voices) && ok;
    // A file with any error writes nothing: no pack holds half of a source.
    return commit() && ok;
}

}  // namespace cg
