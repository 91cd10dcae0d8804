/*
 * Turns indented source text into a tree of Entry values and reads typed values back out of them.
 * parseSourceFile loads the bytes and hands them to parseSource, which checks each line, tokenizes
 * it, fills in $NAME references and hangs the entry under the nearest open entry with a smaller
 * indent. A faulty line does not stop the parse: its fault goes into the Diag passed along, and
 * the error count there decides what parseSourceFile returns. A Reader then wraps one finished
 * Entry and converts its attribute strings on demand, reporting bad values at that entry's line.
 * It holds references, so the Entry and the Diag must both outlive it.
 */
#include "source.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace cg {

// Only this method raises errors_, which failed() and errorCount() read; warnings and notices add
// text but leave the run a success.
void Diag::error(const std::string& file, int line, const std::string& message) {
    ++errors_;
    std::string m = file + ":" + std::to_string(line) + ": error: " + message;
    if (echo_) std::fprintf(stderr, "%s\n", m.c_str());
    messages_.push_back(std::move(m));
}

void Diag::warning(const std::string& file, int line, const std::string& message) {
    std::string m = file + ":" + std::to_string(line) + ": warning: " + message;
    if (echo_) std::fprintf(stderr, "%s\n", m.c_str());
    messages_.push_back(std::move(m));
}

void Diag::notice(const std::string& message) {
    std::string m = "lumora-contentgen: " + message;
    if (echo_) std::fprintf(stderr, "%s\n", m.c_str());
    messages_.push_back(std::move(m));
}

// Scans in line order, so when a key is given twice the first value wins. The result points into
// attrs and goes stale once attrs changes; it is nullptr when the key is absent.
const std::string* Entry::find(const std::string& key) const {
    for (const auto& [k, v] : attrs)
        if (k == key) return &v;
    return nullptr;
}

namespace {

// Splits one line into tokens: bare words, "quoted words" and key=value
// (the value may be quoted). Returns false on an unterminated quote.
bool tokenize(const std::string& line, size_t from, std::vector<std::string>& out, std::string& why) {
    size_t i = from;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        std::string tok;
        const bool startsQuoted = line[i] == '"';
        // A quote may open anywhere in a token, and blanks inside it do not end the token: at="1
        // 2" comes out as the single token at=1 2.
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            if (line[i] == '"') {
                ++i;
                bool closed = false;
                while (i < line.size()) {
                    char c = line[i++];
                    // Inside quotes a backslash before n gives a newline; before any other
                    // character it gives that character, which is how a quote or a backslash gets
                    // into a value.
                    if (c == '\\' && i < line.size()) {
                        char n = line[i++];
                        tok += n == 'n' ? '\n' : n;
                    } else if (c == '"') {
                        closed = true;
                        break;
                    } else {
                        tok += c;
                    }
                }
                if (!closed) {
                    why = "unterminated quote";
                    return false;
                }
            } else {
                tok += line[i++];
            }
        }
        // A token that starts with a quote is a word even when it holds '='.
        out.push_back(startsQuoted ? "\x01" + tok : tok);
    }
    return true;
}

// Replaces each $NAME with its definition. Names are matched greedily, so $Wpx looks up Wpx and
// not W. Inserted text is not scanned again, so definitions cannot recurse. For an unknown name,
// or a lone $, the reference stays in the text, ok turns false and missing holds the name; ok is
// never set back to true here.
std::string substitute(const std::string& v, const std::map<std::string, std::string>& defs, bool& ok, std::string& missing) {
    if (v.find('$') == std::string::npos) return v;
    std::string out;
    for (size_t i = 0; i < v.size();) {
        if (v[i] == '$') {
            size_t j = i + 1;
            while (j < v.size() && (std::isalnum(static_cast<unsigned char>(v[j])) || v[j] == '_')) ++j;
            std::string key = v.substr(i + 1, j - i - 1);
            auto it = defs.find(key);
            if (key.empty() || it == defs.end()) {
                ok = false;
                missing = key;
                out += v.substr(i, j - i);
            } else {
                out += it->second;
            }
            i = j;
        } else {
            out += v[i++];
        }
    }
    return out;
}

// True when `s` is well-formed UTF-8 (the pack's JSON and XML need it).
bool isUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // n is the number of continuation bytes the lead byte announces; 4 marks a byte that
        // cannot start a character.
        size_t n = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xe ? 2 : (c >> 3) == 0x1e ? 3 : 4;
        if (n == 4 || i + n >= s.size()) return false;
        // The mask keeps the payload bits of the lead byte. For 0xc3 0xa9, n is 1 and the mask
        // 0x1f, leaving 0x03; the loop then makes (0x03 << 6) | 0x29 = 0xe9.
        uint32_t cp = n == 0 ? c : c & (0x3f >> n);
        for (size_t k = 1; k <= n; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3f);
        }
        static constexpr uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        // Rejects overlong forms (0xc0 0x80 decodes to 0, below the two-byte minimum 0x80), values
        // past the Unicode range and surrogates.
        if (cp < kSmallest[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
        i += n + 1;
    }
    return true;
}

}  // namespace

std::vector<Entry> parseSource(const std::string& text, const std::string& file, Diag& diag) {
    std::vector<Entry> roots;
    // Stack of (indent, entry) for the open parents. A vector grows only
    // after its earlier elements left the stack, so the pointers stay valid.
    std::vector<std::pair<int, Entry*>> stack;
    std::map<std::string, std::string> defs;
    int tooDeepBelow = -1;  // lines indented deeper than this are skipped
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // Files are read in binary mode, so CRLF endings arrive intact; without this the control
        // character check below would refuse every such line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!isUtf8(line)) {
            diag.error(file, lineNo, "the line is not UTF-8 text");
            continue;
        }
        // Control bytes have no place in the text files the pack is made of
        // (XML cannot even escape most of them); tabs are told apart below.
        const auto control = std::find_if(line.begin(), line.end(), [](char ch) {
            const auto u = static_cast<unsigned char>(ch);
            return (u < 0x20 && ch != '\t') || u == 0x7f;
        });
        if (control != line.end()) {
            char what[96];
            // The column starts at 1 and counts bytes, so a multi-byte character earlier in the
            // line moves it by more than one.
            std::snprintf(what, sizeof what, "control character 0x%02x at column %d; the line is skipped",
                          static_cast<unsigned char>(*control), static_cast<int>(control - line.begin()) + 1);
            diag.error(file, lineNo, what);
            continue;
        }
        size_t indent = 0;
        while (indent < line.size() && line[indent] == ' ') ++indent;
        // Depth is counted in spaces, so a tab here would have no defined depth. Tabs further
        // along the line are plain separators to tokenize.
        if (indent < line.size() && line[indent] == '\t') {
            diag.error(file, lineNo, "tab in indentation; indent with spaces");
            continue;
        }
        // A '#' starts a comment only as the first visible character, which leaves values such as
        // fill=#ff8fb1 whole.
        if (indent >= line.size() || line[indent] == '#') continue;

        std::vector<std::string> toks;
        std::string why;
        if (!tokenize(line, indent, toks, why)) {
            diag.error(file, lineNo, why);
            continue;
        }
        if (toks.empty()) continue;

        if (toks[0] == "define") {
            if (indent != 0 || toks.size() != 3) {
                diag.error(file, lineNo, "define takes a name and a value, at the top level");
                continue;
            }
            defs[toks[1]] = toks[2];
            continue;
        }

        Entry e;
        e.kind = toks[0][0] == '\x01' ? toks[0].substr(1) : toks[0];
        e.file = file;
        e.line = lineNo;
        bool ok = true;
        for (size_t t = 1; t < toks.size(); ++t) {
            std::string tok = toks[t];
            bool forcedWord = !tok.empty() && tok[0] == '\x01';
            if (forcedWord) tok.erase(0, 1);
            // The split is at the first '=' and comes before substitution: a=b=c gives key a with
            // value b=c, and a '=' brought in by a $NAME cannot turn a word into an attribute. A
            // token that begins with '=' stays a word.
            size_t eq = forcedWord ? std::string::npos : tok.find('=');
            std::string missing;
            if (eq == std::string::npos || eq == 0) {
                e.words.push_back(substitute(tok, defs, ok, missing));
            } else {
                e.attrs.emplace_back(tok.substr(0, eq), substitute(tok.substr(eq + 1), defs, ok, missing));
            }
            if (!ok) {
                diag.error(file, lineNo, "unknown $" + missing + " (define it first)");
                // Reset so that the next token is judged on its own and an earlier unknown name is
                // not reported again.
                ok = true;
            }
        }

        while (!stack.empty() && stack.back().first >= static_cast<int>(indent)) stack.pop_back();
        if (tooDeepBelow >= 0 && static_cast<int>(indent) > tooDeepBelow) continue;  // said once already
        tooDeepBelow = -1;
        if (stack.size() >= kMaxSourceDepth) {
            diag.error(file, lineNo, "nested deeper than " + std::to_string(kMaxSourceDepth) + " levels");
            // Holds the indent of the deepest accepted entry. Everything further right is dropped
            // under this one error, and the first entry at or left of it resumes normal parsing.
            tooDeepBelow = stack.back().first;
            continue;
        }
        // The stack now holds only entries with smaller indents. With 0, 4 and 8 open, a line at 4
        // closes 8 and 4 and becomes a child of the entry at 0.
        if (stack.empty()) {
            // The entry is still kept as a root, so the lines below it have a parent and get
            // checked too.
            if (indent != 0) diag.error(file, lineNo, "indented line without a parent");
            roots.push_back(std::move(e));
            stack.emplace_back(static_cast<int>(indent), &roots.back());
        } else {
            Entry* parent = stack.back().second;
            parent->children.push_back(std::move(e));
            stack.emplace_back(static_cast<int>(indent), &parent->children.back());
        }
    }
    return roots;
}

// When the file cannot be opened, out is left untouched. Otherwise out receives whatever parsed,
// even if the result is false.
bool parseSourceFile(const std::string& path, std::vector<Entry>& out, Diag& diag) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        diag.error(path, 0, "cannot read the file");
        return false;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    // The Diag may already hold errors from elsewhere, so success means that the count did not
    // grow, not that it is zero.
    int before = diag.errorCount();
    out = parseSource(ss.str(), path, diag);
    return diag.errorCount() == before;
}

bool parseNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(s.c_str(), &end);
    // The whole string must be consumed, so 12px fails. errno catches values out of range, and
    // isfinite rejects the inf and nan spellings that strtod accepts. out is written only on
    // success.
    if (end != s.c_str() + s.size() || errno != 0 || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Returns one piece more than there are separators and keeps empty pieces: "a,,b" gives three, and
// an empty string gives one empty piece.
std::vector<std::string> splitList(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

// Tries each separator in turn until one yields exactly two numbers: 12x34 is a single piece by
// comma, then splits at x. On failure a may already have been overwritten.
bool parsePair(const std::string& s, double& a, double& b) {
    for (char sep : {',', 'x', ' '}) {
        auto parts = splitList(s, sep);
        if (parts.size() == 2 && parseNumber(parts[0], a) && parseNumber(parts[1], b)) return true;
    }
    return false;
}

std::string Reader::str(const std::string& key, const std::string& fallback) const {
    const std::string* v = e_.find(key);
    return v ? *v : fallback;
}

double Reader::num(const std::string& key, double fallback) const {
    const std::string* v = e_.find(key);
    if (!v) return fallback;
    double d;
    if (!parseNumber(*v, d)) {
        error(key + "=" + *v + " is not a number");
        return fallback;
    }
    return d;
}

int Reader::integer(const std::string& key, int fallback) const {
    const std::string* v = e_.find(key);
    if (!v) return fallback;
    double d;
    // The range is checked while the value is still a double, because converting one that does not
    // fit an int is undefined. Spellings such as 3.0 and 1e3 pass as whole numbers.
    if (!parseNumber(*v, d) || d != std::floor(d) || d < INT_MIN || d > INT_MAX) {
        error(key + "=" + *v + " is not a whole number");
        return fallback;
    }
    return static_cast<int>(d);
}

// The spellings are matched exactly, so True is reported and yields the fallback.
bool Reader::flag(const std::string& key, bool fallback) const {
    const std::string* v = e_.find(key);
    if (!v) return fallback;
    if (*v == "true" || *v == "yes" || *v == "1") return true;
    if (*v == "false" || *v == "no" || *v == "0") return false;
    error(key + "=" + *v + " is not true or false");
    return fallback;
}

// False means absent or bad, but only a bad value is reported.
bool Reader::pair(const std::string& key, double& a, double& b) const {
    const std::string* v = e_.find(key);
    if (!v) return false;
    if (!parsePair(*v, a, b)) {
        error(key + "=" + *v + " is not a pair of numbers (x,y)");
        return false;
    }
    return true;
}

// One bad piece discards the whole list, so callers never see a partial one. A key with an empty
// value is an error here, since splitList yields one empty piece that is not a number.
std::vector<double> Reader::numbers(const std::string& key) const {
    std::vector<double> out;
    const std::string* v = e_.find(key);
    if (!v) return out;
    for (const auto& p : splitList(*v)) {
        double d;
        if (!parseNumber(p, d)) {
            error(key + "=" + *v + " is not a list of numbers");
            return {};
        }
        out.push_back(d);
    }
    return out;
}

std::vector<std::string> Reader::list(const std::string& key) const {
    const std::string* v = e_.find(key);
    // An empty value means no items; splitList alone would return one empty string.
    if (!v || v->empty()) return {};
    return splitList(*v);
}

void Reader::allow(std::initializer_list<const char*> known) const {
    for (const auto& [k, v] : e_.attrs) {
        bool found = false;
        for (const char* n : known)
            if (k == n) found = true;
        if (!found) error("unknown key '" + k + "' for " + e_.kind);
    }
}

}  // namespace cg
