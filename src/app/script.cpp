/*
 * Parses a timed script, one command per line, into a list ordered by time. For each line
 * parseScript strips the comment and lets a Cursor consume the rest from left to right: "at", the
 * time, the verb, then the operands that verb takes. The first bad line ends the parse with its
 * number in the error, and no script is returned. Paths are checked for form only, not for whether
 * their object exists.
 */
#include "app/script.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "platform/core/number_text.h"

namespace pd::app {
namespace {

// Reads tokens from a line it does not own, so the string must outlive it. Every read skips
// leading space and moves forward only; to look ahead, use a second cursor.
class Cursor {
public:
    explicit Cursor(std::string_view s) : s_(s) {}
    void skipSpace() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
    }
    bool atEnd() {
        skipSpace();
        return i_ >= s_.size();
    }
    // Returns an empty string at the end of the line. Quotes mean nothing here, so a name with
    // spaces has to be read through name().
    std::string word() {
        skipSpace();
        std::size_t b = i_;
        while (i_ < s_.size() && !std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
        return std::string(s_.substr(b, i_ - b));
    }
    // A double-quoted string with \" and \\ escapes.
    bool quoted(std::string& out) {
        skipSpace();
        // With no opening quote, only the spaces have been consumed. With no closing quote, false
        // comes after the whole line is consumed and the output holds what was read.
        if (i_ >= s_.size() || s_[i_] != '"') return false;
        ++i_;
        out.clear();
        while (i_ < s_.size()) {
            char c = s_[i_++];
            if (c == '"') return true;
            // The character after a backslash is taken as it is, so \n gives the letter n and not
            // a line break.
            if (c == '\\' && i_ < s_.size()) c = s_[i_++];
            out.push_back(c);
        }
        return false;
    }
    // A name: a double-quoted string (for names with spaces, "Throw Grenade")
    // or a plain word. False on a quote that is never closed.
    bool name(std::string& out) {
        skipSpace();
        if (i_ < s_.size() && s_[i_] == '"') return quoted(out);
        out = word();
        return true;
    }
    std::string rest() {
        skipSpace();
        std::string r(s_.substr(i_));
        // The cursor goes to the end, so the check for leftovers at the end of the line passes
        // after a JSON value.
        i_ = s_.size();
        while (!r.empty() && std::isspace(static_cast<unsigned char>(r.back()))) r.pop_back();
        return r;
    }

private:
    std::string_view s_;
    std::size_t i_ = 0;
};

// Strips a trailing comment that is not inside a quoted string.
std::string stripComment(const std::string& line) {
    bool inQuote = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        // Skips the escaped character, so that \" does not close the string. In "a \" # b" # note
        // the first # is kept and the second starts the comment. Outside quotes a # cuts even in
        // the middle of a word.
        if (c == '\\' && inQuote) {
            ++i;
        } else if (c == '"') {
            inQuote = !inQuote;
        } else if (c == '#' && !inQuote) {
            return line.substr(0, i);
        }
    }
    return line;
}

}  // namespace

std::optional<Script> parseScript(const std::string& text, std::string& error) {
    using K = ScriptCommand::Kind;
    Script script;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    // Returns nullopt so that parseScript can return the call directly. The helpers below call it
    // only to set the error and then return false themselves.
    auto bad = [&](const std::string& why) {
        error = "script: line " + std::to_string(lineNo) + ": " + why;
        return std::nullopt;
    };
    while (std::getline(in, raw)) {
        ++lineNo;
        std::string line = stripComment(raw);
        Cursor c(line);
        // Blank and comment-only lines are skipped after being counted, so the reported numbers
        // match the script. A carriage return counts as space, so Windows line endings do no harm.
        if (c.atEnd()) continue;
        if (c.word() != "at") return bad("expected 'at TIME COMMAND'");
        ScriptCommand cmd;
        cmd.line = lineNo;
        double t = 0;
        if (!parseDouble(c.word(), t) || t < 0) return bad("expected a time in seconds after 'at'");
        cmd.at = t;
        std::string verb = c.word();
        // Reads a required operand. An empty quoted name is refused just like a missing one.
        auto needWord = [&](std::string& into, const char* what) {
            if (!c.name(into)) {
                bad(std::string("unterminated quote in ") + what);
                return false;
            }
            if (into.empty()) {
                bad(std::string("expected ") + what);
                return false;
            }
            return true;
        };
        auto needJson = [&]() -> bool {
            std::string r = c.rest();
            // With exceptions turned off, bad JSON comes back as a discarded value. The whole rest
            // of the line is parsed, so the value may contain spaces and has to be the last
            // operand.
            cmd.json = nlohmann::json::parse(r, nullptr, false);
            if (r.empty() || cmd.json.is_discarded()) {
                bad("expected a JSON value, got '" + r + "'");
                return false;
            }
            return true;
        };
        // Unlike needWord, this accepts an empty text, as long as the quotes are there.
        auto needQuoted = [&]() -> bool {
            if (!c.quoted(cmd.text)) {
                bad("expected a \"quoted\" text");
                return false;
            }
            return true;
        };
        if (verb == "click" || verb == "press" || verb == "release" || verb == "tap") {
            cmd.kind = verb == "click" ? K::Click : verb == "press" ? K::Press : verb == "release" ? K::Release : K::Tap;
            if (!needWord(cmd.path, "a path or button name")) return std::nullopt;
            constexpr std::string_view keyPrefix = "KEY:";
            // "KEY:Space" looks up "Space" now, so a misspelt key fails before the run starts.
            // Without the prefix the word stays a button name; click takes no key and leaves the
            // text as a path.
            if (cmd.kind != K::Click && cmd.path.rfind(keyPrefix, 0) == 0) {
                const std::string name = cmd.path.substr(keyPrefix.size());
                const std::optional<pd::KeyCode> key = pd::keyCodeNamed(name);
                if (!key) return bad("unknown key code '" + name + "' (named like Space, C, Alpha1, UpArrow, LeftShift)");
                cmd.key = *key;
            }
        } else if (verb == "axis") {
            cmd.kind = K::Axis;
            if (!needWord(cmd.path, "an axis name")) return std::nullopt;
            if (!parseFloat(c.word(), cmd.x)) return bad("expected an axis value");
        } else if (verb == "key") {
            cmd.kind = K::Key;
            if (!needWord(cmd.path, "a key name")) return std::nullopt;
            if (cmd.path != "escape") return bad("unknown key '" + cmd.path + "' (known: escape)");
        } else if (verb == "pointer") {
            std::string what = c.word();
            if (what == "down") {
                cmd.kind = K::PointerDown;
            } else if (what == "up") {
                cmd.kind = K::PointerUp;
            } else if (what == "move") {
                cmd.kind = K::PointerMove;
            } else {
                return bad("expected 'pointer down|up|move X Y'");
            }
            // The || guarantees that X is read before Y.
            if (!parseFloat(c.word(), cmd.x) || !parseFloat(c.word(), cmd.y)) return bad("expected X Y in pixels");
        } else if (verb == "call") {
            cmd.kind = K::Call;
            if (!needWord(cmd.path, "a path")) return std::nullopt;
            if (!needWord(cmd.member, "COMPONENT.OPERATION")) return std::nullopt;
            if (cmd.member.find('.') == std::string::npos) return bad("expected COMPONENT.OPERATION");
            if (!c.atEnd()) {
                cmd.hasArgument = true;
                std::string r = c.rest();
                std::string q;
                Cursor probe(r);
                // An argument that is one quoted string and nothing more is stored unescaped, as
                // text and as a JSON string. Anything else keeps its raw text, so 5 gives the text
                // "5" and the number 5. A bare word such as hello is no error here: the text holds
                // it and the JSON is left discarded.
                if (probe.quoted(q) && probe.atEnd()) {
                    cmd.text = q;
                    cmd.json = q;
                } else {
                    cmd.text = r;
                    cmd.json = nlohmann::json::parse(r, nullptr, false);
                }
            }
        } else if (verb == "set") {
            cmd.kind = K::Set;
            if (!needWord(cmd.path, "a path")) return std::nullopt;
            if (!needWord(cmd.member, "COMPONENT.FIELD")) return std::nullopt;
            if (cmd.member.find('.') == std::string::npos) return bad("expected COMPONENT.FIELD");
            if (!needJson()) return std::nullopt;
        } else if (verb == "expect") {
            std::string what = c.word();
            if (what == "active" || what == "inactive") {
                cmd.kind = what == "active" ? K::ExpectActive : K::ExpectInactive;
                if (!needWord(cmd.path, "a path")) return std::nullopt;
            } else if (what == "text") {
                cmd.kind = K::ExpectText;
                if (!needWord(cmd.path, "a path")) return std::nullopt;
                if (!needQuoted()) return std::nullopt;
            } else if (what == "field") {
                cmd.kind = K::ExpectField;
                if (!needWord(cmd.path, "a path")) return std::nullopt;
                if (!needWord(cmd.member, "COMPONENT.FIELD")) return std::nullopt;
                if (cmd.member.find('.') == std::string::npos) return bad("expected COMPONENT.FIELD");
                if (!needJson()) return std::nullopt;
            } else if (what == "log" || what == "nolog") {
                cmd.kind = what == "log" ? K::ExpectLog : K::ExpectNoLog;
                if (!needQuoted()) return std::nullopt;
            } else if (what == "scene") {
                cmd.kind = K::ExpectScene;
                if (!needWord(cmd.path, "a scene name")) return std::nullopt;
            } else if (what == "pref") {
                cmd.kind = K::ExpectPref;
                if (!needWord(cmd.path, "a key")) return std::nullopt;
                if (!needJson()) return std::nullopt;
            } else {
                return bad("unknown check 'expect " + what + "'");
            }
        } else if (verb == "dump") {
            cmd.kind = K::Dump;
            // The file name is optional, so needWord is not used: with nothing after the verb the
            // path stays empty.
            if (!c.name(cmd.path)) return bad("unterminated quote in a file name");
        } else if (verb == "quit") {
            cmd.kind = K::Quit;
        } else {
            return bad("unknown command '" + verb + "'");
        }
        // Every verb passes through here, so a surplus operand is an error instead of being
        // silently dropped.
        if (!c.atEnd()) return bad("unexpected '" + c.rest() + "' at the end of the line");
        script.commands.push_back(std::move(cmd));
    }
    // Lines may be written in any order of time. The sort is stable, so a press and a release both
    // at 2 seconds keep the order they have in the script.
    std::stable_sort(script.commands.begin(), script.commands.end(),
                     [](const ScriptCommand& a, const ScriptCommand& b) { return a.at < b.at; });
    return script;
}

}  // namespace pd::app
