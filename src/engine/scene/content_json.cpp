// Reading JSON texts of content with errors that say where the fault is.
#include <climits>
#include <cmath>
#include <cstdlib>

#include "engine/scene/content.h"

namespace clamber {

namespace {

// Walks a JSON text far enough to say where a fault sits: the path of keys
// and list indices at a byte offset, the first number too large for a
// double, the first place where nesting passes a limit. It assumes nothing
// about the text and stops at its end, whatever it has seen.
class Walker {
public:
    enum class Stop { End, Offset, Overflow, TooDeep };
    explicit Walker(std::string_view text) : t_(text) {}

    // A walk carries on from the pos_ and frames_ of the one before, so parse() makes a new Walker
    // for each scan. The offset is tested only between tokens: one that falls inside a string
    // takes effect after the whole string is read. If until is npos or past the end, the loop runs
    // out and returns End.
    Stop walk(size_t until, bool findOverflow, int maxDepth) {
        while (pos_ < t_.size()) {
            if (pos_ >= until) return Stop::Offset;
            char c = t_[pos_];
            if (c == '"') {
                std::string s = readString();
                // Only a string in key position names the field; after ':' expectKey is false, so
                // a string value leaves the key as it was.
                if (!frames_.empty() && frames_.back().object && frames_.back().expectKey) frames_.back().key = s;
                continue;
            }
            if (c == '-' || (c >= '0' && c <= '9')) {
                size_t start = pos_;
                while (pos_ < t_.size() && std::string_view("+-.0123456789eE").find(t_[pos_]) != std::string_view::npos)
                    ++pos_;
                if (findOverflow) {
                    // strtod needs a terminated string, which a view into the text does not give.
                    // A token such as 1e400 comes back infinite.
                    std::string token(t_.substr(start, pos_ - start));
                    if (std::isinf(std::strtod(token.c_str(), nullptr))) {
                        pos_ = start;
                        token_ = token;
                        return Stop::Overflow;
                    }
                }
                continue;
            }
            switch (c) {
                case '{':
                case '[':
                    // Tested before the push, so the frames still lead to the value that would go
                    // too deep: with a limit of 2, {"a":[[ stops at a[0].
                    if (static_cast<int>(frames_.size()) >= maxDepth) return Stop::TooDeep;
                    frames_.push_back({c == '{', {}, 0, c == '{'});
                    break;
                case '}':
                case ']':
                    // Closers are not matched by kind, and one with nothing open is ignored, since
                    // the text may be malformed.
                    if (!frames_.empty()) frames_.pop_back();
                    break;
                case ':':
                    if (!frames_.empty() && frames_.back().object) frames_.back().expectKey = false;
                    break;
                case ',':
                    if (!frames_.empty()) {
                        Frame& f = frames_.back();
                        if (f.object) {
                            f.expectKey = true;
                            // Without this, a fault between the comma and the next key would be
                            // put down to the previous field.
                            f.key.clear();
                        } else {
                            ++f.index;
                        }
                    }
                    break;
                default: break;
            }
            ++pos_;
        }
        return Stop::End;
    }

    // "objects[2].position[0]"; "" at the top level.
    std::string path() const {
        std::string out;
        for (const Frame& f : frames_) {
            if (f.object) {
                if (f.key.empty()) break;
                if (!out.empty()) out += '.';
                out += f.key;
            } else {
                out += "[" + std::to_string(f.index) + "]";
            }
        }
        return out;
    }
    const std::string& token() const { return token_; }

private:
    struct Frame {
        bool object;
        std::string key;
        size_t index;
        bool expectKey;
    };

    // Starts on the opening quote. A backslash is taken together with the character after it, so
    // \" does not end the string, and escapes stay undecoded in the key. An unterminated string
    // leaves pos_ one past the end of the text, which the < tests allow for.
    std::string readString() {
        std::string s;
        ++pos_;
        while (pos_ < t_.size() && t_[pos_] != '"') {
            if (t_[pos_] == '\\' && pos_ + 1 < t_.size()) s += t_[pos_++];
            s += t_[pos_++];
        }
        ++pos_;
        return s;
    }

    std::string_view t_;
    size_t pos_ = 0;
    std::vector<Frame> frames_;
    std::string token_;
};

// nlohmann's messages start with "[json.exception.parse_error.101] ".
std::string plainMessage(const std::exception& e) {
    std::string s = e.what();
    if (s.starts_with("[json.exception.")) {
        if (auto end = s.find("] "); end != std::string::npos) s = s.substr(end + 2);
    }
    return s;
}

// Parses, or gives the field at fault and what is wrong.
bool parse(std::string_view text, json& out, std::string& field, std::string& why) {
    // Depth is checked first, so json::parse is never given text nested past the limit.
    Walker depth(text);
    if (depth.walk(std::string_view::npos, false, ContentLimits::kJsonDepth) == Walker::Stop::TooDeep) {
        field = depth.path();
        why = "lists and objects nest deeper than " + std::to_string(ContentLimits::kJsonDepth) + " levels";
        return false;
    }
    try {
        out = json::parse(text.begin(), text.end());
        return true;
    } catch (const json::parse_error& e) {
        Walker w(text);
        // e.byte counts from 1, so the offset is one less; the test for 0 keeps the subtraction
        // from wrapping. In {"a":[1,x]} the x is byte 9, the walk stops at offset 8 and the path
        // is a[1].
        w.walk(e.byte > 0 ? e.byte - 1 : 0, false, INT_MAX);
        field = w.path();
        why = "not valid JSON: " + plainMessage(e);
    } catch (const json::out_of_range& e) {
        Walker w(text);
        // This exception carries no byte position, so the text is scanned again for the first
        // number that overflows.
        if (w.walk(std::string_view::npos, true, INT_MAX) == Walker::Stop::Overflow) {
            field = w.path();
            why = "the number " + w.token() + " is too large";
        } else {
            why = "not valid JSON: " + plainMessage(e);
        }
    } catch (const json::exception& e) {
        why = "not valid JSON: " + plainMessage(e);
    }
    return false;
}

}  // namespace

json parseContentJson(std::string_view text, const std::string& file) {
    json out;
    std::string field, why;
    if (!parse(text, out, field, why)) throw ContentError(file, "", field, why);
    return out;
}

// Reports failure through the return value instead of throwing, and leaves out unchanged then. A
// fault at the top level has an empty field and gets no prefix.
bool parseJsonText(std::string_view text, json& out, std::string& why) {
    std::string field;
    if (parse(text, out, field, why)) return true;
    if (!field.empty()) why = "field '" + field + "': " + why;
    return false;
}

}  // namespace clamber
