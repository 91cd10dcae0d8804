// The readable source format every content file uses.
//
// One entry a line: a kind, then words and key=value pairs. Deeper indented
// lines are the children of the line above them. Full-line comments start
// with '#'. Values with spaces are quoted ("Hello, Zidov"); `define NAME
// VALUE` at the top level sets $NAME for every later value in the file.
//
//     image anniu3.png 96x96
//         circle 48,48 r=44 fill=#ff8fb1
//         text "MENU" at=48,48 size=18
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace cg {

// Collects errors as "file:line: message" and remembers that one happened,
// so a tool run reports every fault of a file before it fails.
class Diag {
public:
    void error(const std::string& file, int line, const std::string& message);
    void warning(const std::string& file, int line, const std::string& message);
    // A remark about the run itself (no source line).
    void notice(const std::string& message);
    bool failed() const { return errors_ > 0; }
    int errorCount() const { return errors_; }
    // The messages so far, one a line (tests read them).
    const std::vector<std::string>& messages() const { return messages_; }
    // When false (tests), messages are kept but not printed.
    void setEcho(bool on) { echo_ = on; }

private:
    int errors_ = 0;
    bool echo_ = true;
    std::vector<std::string> messages_;
};

struct Entry {
    std::string kind;
    std::vector<std::string> words;  // the bare words after the kind
    std::vector<std::pair<std::string, std::string>> attrs;  // in line order
    std::vector<Entry> children;
    std::string file;
    int line = 0;

    const std::string* find(const std::string& key) const;
    bool has(const std::string& key) const { return find(key) != nullptr; }
    // The first bare word (the entry's name for most kinds) or "".
    std::string name() const { return words.empty() ? std::string() : words[0]; }
};

// Entries nest at most this deep (a layout of the engine's deepest tree
// fits); deeper lines are errors, so nothing recurses without bound.
constexpr size_t kMaxSourceDepth = 160;

// Parses `text` (the contents of `file`). Every line must be UTF-8. Syntax errors go to `diag`; the
// lines that parsed are still returned.
std::vector<Entry> parseSource(const std::string& text, const std::string& file, Diag& diag);
bool parseSourceFile(const std::string& path, std::vector<Entry>& out, Diag& diag);

// Typed reading of attribute values with one error per bad value. Each
// getter returns `fallback` when the key is absent or the value is bad.
class Reader {
public:
    Reader(const Entry& e, Diag& diag) : e_(e), diag_(diag) {}

    std::string str(const std::string& key, const std::string& fallback = {}) const;
    double num(const std::string& key, double fallback = 0) const;
    int integer(const std::string& key, int fallback = 0) const;
    bool flag(const std::string& key, bool fallback = false) const;
    // "x,y" (also "WxH" for sizes).
    bool pair(const std::string& key, double& a, double& b) const;
    std::vector<double> numbers(const std::string& key) const;
    std::vector<std::string> list(const std::string& key) const;  // comma separated

    // Reports every attribute not in `known` (catches typos in sources).
    void allow(std::initializer_list<const char*> known) const;
    void error(const std::string& message) const { diag_.error(e_.file, e_.line, message); }
    const Entry& entry() const { return e_; }
    Diag& diag() const { return diag_; }

private:
    const Entry& e_;
    Diag& diag_;
};

bool parseNumber(const std::string& s, double& out);
// "12,34", "12x34" or "12 34" into two numbers.
bool parsePair(const std::string& s, double& a, double& b);
std::vector<std::string> splitList(const std::string& s, char sep = ',');

}  // namespace cg
