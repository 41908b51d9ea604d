/*
 * Parses JSON text by recursive descent into the tree's nodes and string arena, and answers
 * lookups on the result. A node is pushed before its descendants and its end is set once they are
 * read, so a subtree is one contiguous range and following end leads from a child to its next
 * sibling. Reader keeps a cursor into the text and writes straight into the JsonTree. The first
 * failure passes false back up through the calls, with the cursor left where the error message
 * should point. A failed parse can leave a partly built tree, so query it after parse returns
 * true.
 */
#include "platform/scene/json_tree.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <unordered_set>

namespace pd::scene_detail {
namespace {

// Far beyond any scene (object trees stop at 100 levels); keeps recursion bounded.
constexpr int kMaxNesting = 512;
// Objects with more members than this check duplicate keys through a hash set.
constexpr std::uint32_t kLinearKeyCheck = 16;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Gives -1 for a character that is not a hex digit, which hex4 turns into a failure.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Appends one code point as one to four bytes: 0x20AC becomes E2 82 AC. It checks nothing itself;
// escape has already refused lone surrogates, and a surrogate pair cannot exceed 0x10FFFF.
void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

class JsonTree::Reader {
public:
    Reader(JsonTree& tree, std::string_view text)
        : t_(tree), begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

    bool run(std::string& error) {
        t_.nodes_.clear();
        t_.strings_.clear();
        // Offsets and node indexes are 32-bit. A node takes at least one character of text, so
        // below this size neither can overflow and no index can equal npos.
        if (static_cast<std::size_t>(end_ - begin_) >= std::numeric_limits<std::uint32_t>::max()) {
            error = "line 1, column 1: expected a file under 4 GB (JSON syntax error)";
            return false;
        }
        // One node per 8 bytes is a guess, not a bound, so unlike the arena this vector may move
        // while parsing. That is why Index values, not Node references, are held across calls that
        // push.
        t_.nodes_.reserve(static_cast<std::size_t>(end_ - begin_) / 8 + 4);
        // Decoded strings are never longer than their source, so the arena
        // never moves and views into it stay valid while parsing.
        t_.strings_.reserve(static_cast<std::size_t>(end_ - begin_));
        skipSpace();
        bool ok = value(0);
        if (ok) {
            // Space may follow the root value, but a second value or stray text is an error.
            skipSpace();
            if (p_ != end_) ok = fail("the end of the file");
        }
        if (!ok) error = message();
        return ok;
    }

private:
    // Records what was expected but not where: message reads the position from p_ later, so a
    // caller that wants the error elsewhere moves p_ first. Pass showFound as false when the
    // character at the cursor is not what is wrong.
    bool fail(std::string_view expected, bool showFound = true) {
        expected_ = expected;
        showFound_ = showFound;
        return false;
    }

    std::string message() const {
        std::size_t line = 1, column = 1;
        for (const char* q = begin_; q < p_; ++q) {
            if (*q == '\n') {
                ++line;
                column = 1;
            } else if ((static_cast<unsigned char>(*q) & 0xC0) != 0x80) {
                ++column;  // characters, not bytes
            }
        }
        std::string m = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": expected " + expected_;
        if (showFound_) {
            m += ", not ";
            if (p_ == end_) {
                m += "the end of the file";
            } else if (*p_ >= 0x20 && *p_ < 0x7F) {
                m += '\'';
                m += *p_;
                m += '\'';
            } else {
                // Bytes outside printable ASCII are shown in hex, so a raw tab inside a string
                // reads as byte 0x09.
                static const char* hex = "0123456789ABCDEF";
                auto b = static_cast<unsigned char>(*p_);
                m += "byte 0x";
                m += hex[b >> 4];
                m += hex[b & 15];
            }
        }
        return m + " (JSON syntax error)";
    }

    void skipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    // The new node's end stays 0 until close is called on it.
    Index push(Kind kind) {
        t_.nodes_.emplace_back();
        t_.nodes_.back().kind = kind;
        return static_cast<Index>(t_.nodes_.size() - 1);
    }
    // Call this after the node's last descendant is pushed. In [1,[2],3] the nodes are 0 to 4: the
    // inner array is node 2 with end 4, and the root has end 5, so the root's children are 1, 2
    // and 4.
    void close(Index n) { t_.nodes_[n].end = static_cast<Index>(t_.nodes_.size()); }

    bool literal(std::string_view word, Kind kind, bool b) {
        // The length test comes first so that memcmp cannot read past the text. On a mismatch the
        // cursor stays on the word's first letter, so "tru" is reported as expecting a value, not
        // 't'.
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0)
            return fail("a value");
        p_ += word.size();
        Index n = push(kind);
        t_.nodes_[n].b = b;
        close(n);
        return true;
    }

    // Picks the reader from the first character, so leading space must already be skipped. The
    // root has depth 0, which allows containers at depths 0 to 511; a scalar inside the deepest
    // one still reads.
    bool value(int depth) {
        if (p_ == end_) return fail("a value");
        switch (*p_) {
            case '{': return depth < kMaxNesting ? object(depth) : fail("at most 512 levels of nesting", false);
            case '[': return depth < kMaxNesting ? array(depth) : fail("at most 512 levels of nesting", false);
            case '"': {
                Slice s{};
                if (!string(s)) return false;
                Index n = push(Kind::String);
                t_.nodes_[n].s = s;
                close(n);
                return true;
            }
            case 't': return literal("true", Kind::Bool, true);
            case 'f': return literal("false", Kind::Bool, false);
            case 'n': return literal("null", Kind::Null, false);
            default:
                if (*p_ == '-' || isDigit(*p_)) return number();
                return fail("a value");
        }
    }

    bool array(int depth) {
        Index n = push(Kind::Array);
        ++p_;
        skipSpace();
        std::uint32_t count = 0;
        if (p_ != end_ && *p_ == ']') {
            ++p_;
        } else {
            for (;;) {
                skipSpace();
                if (!value(depth + 1)) return false;
                ++count;
                skipSpace();
                if (p_ != end_ && *p_ == ',') {
                    ++p_;
                    // After a comma another value must follow, so the trailing comma in [1,] fails
                    // on the bracket with "expected a value".
                    continue;
                }
                if (p_ != end_ && *p_ == ']') {
                    ++p_;
                    break;
                }
                return fail("',' or ']'");
            }
        }
        // The node is looked up again by index because reading the elements may have moved the
        // vector.
        t_.nodes_[n].count = count;
        close(n);
        return true;
    }

    bool object(int depth) {
        Index n = push(Kind::Object);
        ++p_;
        skipSpace();
        std::uint32_t count = 0;
        std::unordered_set<std::string_view> keys;  // only for large objects
        if (p_ != end_ && *p_ == '}') {
            ++p_;
        } else {
            for (;;) {
                skipSpace();
                if (p_ == end_ || *p_ != '"') return fail("a string key");
                // Remembered so that a duplicate is reported at the key's opening quote instead of
                // after the key.
                const char* keyAt = p_;
                Slice key{};
                if (!string(key)) return false;
                // Must run before this member's value is read: the nodes after the object are then
                // just its earlier, finished members, which is what the check walks.
                if (duplicate(n, count, key, keys)) {
                    p_ = keyAt;
                    return fail("keys that differ (duplicate key '" + std::string(t_.text(key)) + "')", false);
                }
                skipSpace();
                if (p_ == end_ || *p_ != ':') return fail("':'");
                ++p_;
                skipSpace();
                // The value's own node is the next one pushed, ahead of its descendants, so its
                // index is known now. The key can be stored there once value has returned and the
                // node exists.
                Index child = static_cast<Index>(t_.nodes_.size());
                if (!value(depth + 1)) return false;
                t_.nodes_[child].key = key;
                ++count;
                skipSpace();
                if (p_ != end_ && *p_ == ',') {
                    ++p_;
                    continue;
                }
                if (p_ != end_ && *p_ == '}') {
                    ++p_;
                    break;
                }
                return fail("',' or '}'");
            }
        }
        t_.nodes_[n].count = count;
        close(n);
        return true;
    }

    bool duplicate(Index object, std::uint32_t count, Slice key, std::unordered_set<std::string_view>& keys) {
        const std::string_view k = t_.text(key);
        if (count < kLinearKeyCheck) {
            for (Index c = object + 1; c < t_.nodes_.size(); c = t_.nodes_[c].end)
                if (t_.text(t_.nodes_[c].key) == k) return true;
            return false;
        }
        // The 17th key arrives with count 16 and finds the set empty, so the 16 earlier keys are
        // loaded first; later keys need one insert. The set holds views into the arena, which
        // relies on the arena not moving.
        if (keys.empty())
            for (Index c = object + 1; c < t_.nodes_.size(); c = t_.nodes_[c].end) keys.insert(t_.text(t_.nodes_[c].key));
        return !keys.insert(k).second;
    }

    // Checks the JSON grammar by hand because from_chars is looser and would take forms such as
    // "1." or "inf". After a leading 0 no more digits are read, so 012 stops at the 1 and the
    // caller rejects it.
    bool number() {
        const char* start = p_;
        if (*p_ == '-') ++p_;
        if (p_ == end_ || !isDigit(*p_)) return fail("a digit");
        if (*p_ == '0') {
            ++p_;
        } else {
            while (p_ != end_ && isDigit(*p_)) ++p_;
        }
        bool integral = true;
        if (p_ != end_ && *p_ == '.') {
            integral = false;
            ++p_;
            if (p_ == end_ || !isDigit(*p_)) return fail("a digit");
            while (p_ != end_ && isDigit(*p_)) ++p_;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            integral = false;
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || !isDigit(*p_)) return fail("a digit");
            while (p_ != end_ && isDigit(*p_)) ++p_;
        }
        // Starts as Float and is changed if an integer read succeeds. The reference below stays
        // valid because nothing more is pushed here.
        Index n = push(Kind::Float);
        Node& node = t_.nodes_[n];
        close(n);
        // Integers too large for 64 bits read as floating point, as other JSON readers do.
        if (integral) {
            // The sign picks the kind: -5 is Int and 5 is Uint. 18446744073709551615 still fits
            // Uint, while one more falls through to the double below.
            if (*start == '-') {
                if (std::from_chars(start, p_, node.i).ec == std::errc()) {
                    node.kind = Kind::Int;
                    return true;
                }
            } else if (std::from_chars(start, p_, node.u).ec == std::errc()) {
                node.kind = Kind::Uint;
                return true;
            }
        }
        if (std::from_chars(start, p_, node.d).ec != std::errc()) {
            // Moves back so that the error for a value such as 1e999 points at the number's start.
            p_ = start;
            return fail("a number within the range of a double", false);
        }
        return true;
    }

    // Reads exactly four hex digits, most significant first, so 00e9 gives 14 * 16 + 9 = 233. The
    // cursor moves only on success.
    bool hex4(std::uint32_t& out) {
        if (end_ - p_ < 4) return false;
        out = 0;
        for (int k = 0; k < 4; ++k) {
            int h = hexValue(p_[k]);
            if (h < 0) return false;
            out = out * 16 + static_cast<std::uint32_t>(h);
        }
        p_ += 4;
        return true;
    }

    // Appends the decoded character to the arena. A break out of the switch leads to the shared
    // failure at the end, which puts the cursor back on the backslash.
    bool escape() {
        const char* at = p_;  // the backslash
        ++p_;
        if (p_ == end_) return fail("an escape");
        char c = *p_++;
        std::string& out = t_.strings_;
        switch (c) {
            case '"': out.push_back('"'); return true;
            case '\\': out.push_back('\\'); return true;
            case '/': out.push_back('/'); return true;
            case 'b': out.push_back('\b'); return true;
            case 'f': out.push_back('\f'); return true;
            case 'n': out.push_back('\n'); return true;
            case 'r': out.push_back('\r'); return true;
            case 't': out.push_back('\t'); return true;
            case 'u': {
                std::uint32_t cp = 0;
                if (!hex4(cp)) break;
                if (cp >= 0xDC00 && cp <= 0xDFFF) break;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    std::uint32_t low = 0;
                    if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') break;
                    p_ += 2;
                    if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) break;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                appendUtf8(out, cp);
                return true;
            }
            default: break;
        }
        p_ = at;
        return fail("a valid escape (\\\" \\\\ \\/ \\b \\f \\n \\r \\t or \\u with a whole surrogate pair)");
    }

    // From the opening quote to past the closing one; the text goes to the arena.
    bool string(Slice& out) {
        ++p_;
        std::string& arena = t_.strings_;
        const auto offset = static_cast<std::uint32_t>(arena.size());
        // Start of the bytes not yet copied. Plain text is appended in one piece when an escape or
        // the closing quote ends the run.
        const char* run = p_;
        for (;;) {
            if (p_ == end_) return fail("a closing '\"'");
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                arena.append(run, p_);
                ++p_;
                break;
            }
            if (c == '\\') {
                arena.append(run, p_);
                if (!escape()) return false;
                // The escape has written its own text, so the next run starts after it.
                run = p_;
                continue;
            }
            // Also stops at a raw newline, so a missing closing quote is reported on its own line
            // rather than far below.
            if (c < 0x20) return fail("a closing '\"' (control characters must be escaped)");
            if (c < 0x80) {
                ++p_;
                continue;
            }
            if (!utf8()) return fail("valid UTF-8");
        }
        out = {offset, static_cast<std::uint32_t>(arena.size() - offset)};
        return true;
    }

    // One multi-byte character; rejects overlong forms, surrogates and values past U+10FFFF.
    bool utf8() {
        const auto c = static_cast<unsigned char>(*p_);
        struct Form {
            unsigned char mask, lead;
            int length;
            std::uint32_t least;
        };
        // The mask selects the bits that give the length, lead is their required value, and least
        // is the smallest code point needing that length. The bytes C0 80 decode to 0, below 0x80,
        // so they are refused as overlong.
        static constexpr Form forms[] = {{0xE0, 0xC0, 2, 0x80}, {0xF0, 0xE0, 3, 0x800}, {0xF8, 0xF0, 4, 0x10000}};
        const Form* form = nullptr;
        for (const Form& f : forms)
            if ((c & f.mask) == f.lead) form = &f;
        // A continuation byte, or a byte from 0xF8 up, cannot start a character.
        if (!form) return false;
        const int length = form->length;
        // Keeps the payload bits of the lead byte; each following byte adds six. E2 82 AC goes
        // from 0x2 to 0x82 to 0x20AC.
        std::uint32_t cp = c & static_cast<unsigned char>(~form->mask);
        if (end_ - p_ < length) return false;
        for (int k = 1; k < length; ++k) {
            const auto b = static_cast<unsigned char>(p_[k]);
            if ((b & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b & 0x3Fu);
        }
        if (cp < form->least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        // Moves only on success, so an error names the lead byte of the bad character.
        p_ += length;
        return true;
    }

    JsonTree& t_;
    const char* begin_;
    const char* p_;
    const char* end_;
    // An owned copy, because the duplicate key message is built in a temporary string.
    std::string expected_;
    bool showFound_ = true;
};

// Strings are copied into the arena, so the text need not outlive this call.
bool JsonTree::parse(std::string_view text, std::string& error) { return Reader(*this, text).run(error); }

bool JsonTree::integerIn(Index i, std::int64_t lo, std::int64_t hi) const {
    const Node& n = nodes_[i];
    if (n.kind == Kind::Int) return n.i >= lo && n.i <= hi;
    // A negative hi is ruled out before the cast, which would turn it into a huge unsigned number;
    // a lo of zero or less holds for every unsigned value. Float nodes give false, even for 3.0.
    if (n.kind == Kind::Uint) return hi >= 0 && n.u <= static_cast<std::uint64_t>(hi) && (lo <= 0 || n.u >= static_cast<std::uint64_t>(lo));
    return false;
}

// A linear walk over the direct children. Parsing refused duplicate keys, so the first match in an
// object is the sole one.
JsonTree::Index JsonTree::find(Index object, std::string_view k) const {
    for (Index c : children(object))
        if (key(c) == k) return c;
    return npos;
}

// Copies the whole subtree recursively, strings included, so the result does not depend on the
// tree.
Json JsonTree::toJson(Index i) const {
    const Node& n = nodes_[i];
    switch (n.kind) {
        case Kind::Null: return Json();
        case Kind::Bool: return Json(n.b);
        case Kind::Int: return Json(n.i);
        case Kind::Uint: return Json(n.u);
        case Kind::Float: return Json(n.d);
        case Kind::String: return Json(std::string(string(i)));
        case Kind::Array: {
            Json a = Json::array();
            auto& elements = a.get_ref<Json::array_t&>();
            elements.reserve(n.count);
            for (Index c : children(i)) elements.push_back(toJson(c));
            return a;
        }
        case Kind::Object: {
            Json o = Json::object();
            auto& members = o.get_ref<Json::object_t&>();
            for (Index c : children(i)) members.emplace(std::string(key(c)), toJson(c));
            return o;
        }
    }
    return Json();
}

}  // namespace pd::scene_detail
