// A small JSON reader that reports the document as a stream of events to a
// handler instead of building a tree. Layout files are read with it: the
// general-purpose library spent most of a room switch lexing.
//
// Handler (every method returns false to stop reading):
//   bool null(); bool boolean(bool); bool number(double);
//   bool string(std::string&); bool key(std::string&);
//   bool startObject(); bool endObject(); bool startArray(); bool endArray();
//
// Strict JSON (RFC 8259): no comments, no trailing commas, one value per
// document; a leading UTF-8 byte-order mark is skipped. Strings are not checked for valid UTF-8 (they are passed on as
// bytes); \u escapes, surrogate pairs included, become UTF-8.
#pragma once

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace eng::json {

namespace detail {

inline bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

inline void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

class Cursor {
public:
    explicit Cursor(std::string_view text) : p_(text.data()), end_(text.data() + text.size()), begin_(text.data()) {}

    void skipSpace() {
        while (p_ < end_ && isSpace(*p_)) ++p_;
    }
    bool atEnd() const { return p_ >= end_; }
    char peek() const { return p_ < end_ ? *p_ : '\0'; }
    void advance() { ++p_; }
    size_t offset() const { return static_cast<size_t>(p_ - begin_); }

    bool literal(std::string_view word) {
        if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
        p_ += word.size();
        return true;
    }

    // At the opening quote. Fills `out` with the decoded string.
    bool string(std::string& out) {
        out.clear();
        ++p_;
        for (;;) {
            const char* run = p_;
            while (p_ < end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20) ++p_;
            out.append(run, static_cast<size_t>(p_ - run));
            if (p_ >= end_) return false;
            if (*p_ == '"') {
                ++p_;
                return true;
            }
            if (*p_ != '\\') return false;  // a raw control character
            ++p_;
            if (p_ >= end_) return false;
            const char e = *p_++;
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    uint32_t cp = 0;
                    if (!hex4(cp)) return false;
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        uint32_t low = 0;
                        if (!literal("\\u") || !hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        return false;  // a lone low surrogate
                    }
                    appendUtf8(out, cp);
                    break;
                }
                default: return false;
            }
        }
    }

    // At '-' or a digit.
    bool number(double& out) {
        const char* start = p_;
        if (p_ < end_ && *p_ == '-') ++p_;
        if (p_ >= end_) return false;
        if (*p_ == '0') {
            ++p_;
        } else if (isDigit(*p_)) {
            while (p_ < end_ && isDigit(*p_)) ++p_;
        } else {
            return false;
        }
        if (p_ < end_ && *p_ == '.') {
            ++p_;
            if (p_ >= end_ || !isDigit(*p_)) return false;
            while (p_ < end_ && isDigit(*p_)) ++p_;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ >= end_ || !isDigit(*p_)) return false;
            while (p_ < end_ && isDigit(*p_)) ++p_;
        }
        // Locale-independent, unlike strtod. Out-of-range values come back
        // as an error and count as damage.
#if defined(__cpp_lib_to_chars)
        const auto result = std::from_chars(start, p_, out);
        return result.ec == std::errc() && result.ptr == p_;
#else
        // This C++ library has no floating-point from_chars (the browser
        // build's); its C locale is fixed, so strtod reads the same.
        const std::string text(start, p_);
        char* end = nullptr;
        errno = 0;
        out = std::strtod(text.c_str(), &end);
        return errno == 0 && end == text.c_str() + text.size();
#endif
    }

private:
    bool hex4(uint32_t& out) {
        if (end_ - p_ < 4) return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *p_++;
            out <<= 4;
            if (c >= '0' && c <= '9')
                out |= static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                out |= static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                out |= static_cast<uint32_t>(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    const char* p_;
    const char* end_;
    const char* begin_;
};

}  // namespace detail

// Reads `text` and reports it to `handler`. Returns false when the text is
// not one well-formed JSON value (`error` then says where) or when the
// handler stopped (`error` left empty).
template <class Handler>
bool readEvents(std::string_view text, Handler& handler, std::string& error) {
    // A UTF-8 byte-order mark (some editors write one) is not part of the document.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    detail::Cursor in(text);
    std::vector<bool> inObject;  // the open containers, innermost last
    std::string buffer;
    auto fail = [&](const char* what) {
        error = std::string(what) + " at byte " + std::to_string(in.offset());
        return false;
    };

    enum class Next { Value, Key, AfterValue };
    Next next = Next::Value;
    for (;;) {
        in.skipSpace();
        if (next == Next::Key) {
            if (in.peek() != '"') return fail("expected a key");
            if (!in.string(buffer)) return fail("bad string");
            if (!handler.key(buffer)) return false;
            in.skipSpace();
            if (in.peek() != ':') return fail("expected ':'");
            in.advance();
            next = Next::Value;
            continue;
        }
        if (next == Next::AfterValue) {
            if (inObject.empty()) {
                if (!in.atEnd()) return fail("text after the document");
                return true;
            }
            const char c = in.peek();
            if (c == ',') {
                in.advance();
                next = inObject.back() ? Next::Key : Next::Value;
            } else if (c == '}' && inObject.back()) {
                in.advance();
                inObject.pop_back();
                if (!handler.endObject()) return false;
            } else if (c == ']' && !inObject.back()) {
                in.advance();
                inObject.pop_back();
                if (!handler.endArray()) return false;
            } else {
                return fail("expected ',' or the end of a container");
            }
            continue;
        }
        // A value.
        const char c = in.peek();
        next = Next::AfterValue;
        switch (c) {
            case '{':
                in.advance();
                if (!handler.startObject()) return false;
                in.skipSpace();
                if (in.peek() == '}') {
                    in.advance();
                    if (!handler.endObject()) return false;
                } else {
                    inObject.push_back(true);
                    next = Next::Key;
                }
                break;
            case '[':
                in.advance();
                if (!handler.startArray()) return false;
                in.skipSpace();
                if (in.peek() == ']') {
                    in.advance();
                    if (!handler.endArray()) return false;
                } else {
                    inObject.push_back(false);
                    next = Next::Value;
                }
                break;
            case '"':
                if (!in.string(buffer)) return fail("bad string");
                if (!handler.string(buffer)) return false;
                break;
            case 't':
                if (!in.literal("true")) return fail("bad literal");
                if (!handler.boolean(true)) return false;
                break;
            case 'f':
                if (!in.literal("false")) return fail("bad literal");
                if (!handler.boolean(false)) return false;
                break;
            case 'n':
                if (!in.literal("null")) return fail("bad literal");
                if (!handler.null()) return false;
                break;
            default: {
                if (c != '-' && !detail::isDigit(c)) return fail(in.atEnd() ? "unexpected end" : "unexpected character");
                double v = 0;
                if (!in.number(v)) return fail("bad number");
                if (!handler.number(v)) return false;
                break;
            }
        }
    }
}

}  // namespace eng::json
