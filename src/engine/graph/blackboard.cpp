/*
 * Keeps named, typed variables and moves them to and from saved JSON text. Reading tries
 * SavedReader first, which takes the layout serialize() writes; when it refuses, nlohmann parses
 * the text again and readVariable() puts the fault into words. Loaded variables gather in a
 * separate list and reach vars_ through assign() once the whole text is accepted, so a failed load
 * leaves the board as it was. A variable that stays a List keeps its list object when written to,
 * because getList() hands out pointers to it. salvage() fills the caller's list instead, element
 * by element, and reports what it had to drop.
 */
#include "engine/graph/blackboard.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>
#include <nlohmann/json.hpp>

#include "engine/scene/content.h"
#include "engine/services/charconv.h"

namespace clamber {

namespace {

// A reader for the saved form that builds variables straight from the text.
// nlohmann's parser builds a whole document first, which costs more than the
// game's per-change save budget allows; this reader handles the form that
// serialize() writes and gives up (returns false) on anything else, in which
// case the general path reads the text and names the fault.
class SavedReader {
public:
    // The text is viewed, not copied, so it must outlive the reader. A reader runs once: p_ moves
    // forward and is not put back after a failure, so each new attempt needs a new reader.
    explicit SavedReader(std::string_view t) : p_(t.data()), e_(t.data() + t.size()) {}

    // On false, out may already hold the variables read before the fault, and the caller has to
    // discard them.
    bool read(std::vector<Blackboard::Variable>& out) {
        if (!lit('{') || !key("variables") || !lit('[')) return false;
        if (peek(']')) { ++p_; return lit('}') && end(); }
        for (;;) {
            Blackboard::Variable v;
            if (!variable(v)) return false;
            out.push_back(std::move(v));
            if (peek(',')) { ++p_; continue; }
            // Nothing but white space may follow the closing brace.
            if (!lit(']') || !lit('}') || !end()) return false;
            // A repeated name is refused here so that the general path reads the text again and
            // can say which one it is.
            return unique(out);
        }
    }

    // The parts of a text of the saved form that are not the variables
    // themselves, read leniently: each element of "variables" goes to
    // `element` as its own text, with its index; false (with the fault) at
    // the first place where the form cannot be followed.
    template <class F>
    bool elements(F&& element, std::string& fault) {
        if (!lit('{')) {
            fault = "the text is not a saved blackboard";
            return false;
        }
        for (;;) {
            std::string k;
            if (!string(k) || !lit(':')) {
                fault = "the text is not a saved blackboard";
                return false;
            }
            if (k == "variables") break;
            // Members ahead of "variables" are stepped over. One without a comma after it was the
            // last, so the list is not there.
            if (!skipValue() || !lit(',')) {
                fault = "the text has no 'variables'";
                return false;
            }
        }
        if (!lit('[')) {
            fault = "'variables' is not a list";
            return false;
        }
        if (lit(']')) return true;
        for (size_t index = 0;; ++index) {
            ws();
            const char* b = p_;
            bool whole = skipValue();
            // The element is handed over even when it is cut short, because its name may still be
            // readable.
            element(std::string_view(b, static_cast<size_t>(p_ - b)), index, whole);
            if (!whole) return true;  // element() names the cut
            if (lit(',')) continue;
            if (lit(']')) return true;
            // Stopping at the very end means the text was cut between elements; stopping earlier
            // means something other than a comma or bracket stands there. Indexes count from 0.
            fault = p_ == e_ ? "the text is cut off after variable " + std::to_string(index)
                             : "the text cannot be read after variable " + std::to_string(index);
            return false;
        }
    }
    // One element in the form serialize() writes, and nothing after it.
    bool wholeVariable(Blackboard::Variable& v) { return variable(v) && end(); }
    // The name of an element that starts in the saved form, if it has one.
    bool name(std::string& out) { return lit('{') && key("name") && string(out) && !out.empty(); }

private:
    // Steps over one JSON value of any kind without reading it; false when
    // the text ends first.
    bool skipValue() {
        ws();
        // Counts open brackets of both kinds without matching them. In [1,{"a":2}] it goes 1, 2,
        // 1, 0, and the value ends at the last bracket.
        int depth = 0;
        while (p_ < e_) {
            const char c = *p_;
            if (c == '"') {
                for (++p_;; ++p_) {
                    if (p_ == e_) return false;
                    // The character after a backslash is stepped over too, so an escaped quote
                    // does not end the string.
                    if (*p_ == '\\') {
                        if (++p_ == e_) return false;
                    } else if (*p_ == '"') {
                        break;
                    }
                }
                ++p_;
            } else if (c == '{' || c == '[') {
                ++depth;
                ++p_;
            } else if (c == '}' || c == ']') {
                // This bracket closes the surrounding list or object, so it is left for the caller
                // to read.
                if (depth == 0) return true;  // the end of what holds a number or word
                --depth;
                ++p_;
            } else if (depth == 0 && (c == ',' || c == ' ' || c == '\n' || c == '\r' || c == '\t')) {
                return true;
            } else {
                ++p_;
            }
            // A string or a closed bracket outside all others completes the value. Numbers and
            // words have no end mark of their own and run on to a separator.
            if (depth == 0 && (c == '"' || c == '}' || c == ']')) return true;
        }
        // A number that reaches the end of the text also counts as cut, since further digits may
        // be lost.
        return false;
    }
    // Sorting names beats comparing every pair at the save's size.
    static bool unique(const std::vector<Blackboard::Variable>& vars) {
        // The views point into vars, which is not changed while they are in use.
        std::vector<std::string_view> names;
        names.reserve(vars.size());
        for (const auto& v : vars) names.push_back(v.name);
        std::sort(names.begin(), names.end());
        return std::adjacent_find(names.begin(), names.end()) == names.end();
    }
    void ws() {
        while (p_ < e_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }
    // Skips white space even when the answer is false, which is why callers can test several
    // characters in a row.
    bool peek(char c) {
        ws();
        return p_ < e_ && *p_ == c;
    }
    bool lit(char c) {
        if (!peek(c)) return false;
        ++p_;
        return true;
    }
    bool end() {
        ws();
        return p_ == e_;
    }
    // Compares the name after its escapes are resolved, and takes the colon too. On a mismatch the
    // name has already been consumed.
    bool key(std::string_view k) {
        std::string s;
        return string(s) && s == k && lit(':');
    }
    bool word(std::string_view w) {
        ws();
        // The length is compared first so that the view does not reach past the end. What follows
        // the word is not checked here; the caller's next expected character catches something
        // like truex.
        if (static_cast<size_t>(e_ - p_) < w.size() || std::string_view(p_, w.size()) != w) return false;
        p_ += w.size();
        return true;
    }
    // Appends one code point as one to four bytes: the first byte tells the length and the others
    // carry six bits each. 0xE9 becomes C3 A9.
    static void utf8(std::string& out, uint32_t c) {
        if (c < 0x80) out += static_cast<char>(c);
        else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    bool hex4(uint32_t& c) {
        if (e_ - p_ < 4) return false;
        auto r = std::from_chars(p_, p_ + 4, c, 16);
        // from_chars stops at the first character that is not a hex digit, so fewer than four
        // digits show up as a short end pointer.
        if (r.ptr != p_ + 4) return false;
        p_ += 4;
        return true;
    }
    bool string(std::string& out) {
        if (!lit('"')) return false;
        // Plain characters are copied in runs. run marks the first one not yet copied, so text
        // without escapes is appended in one go.
        const char* run = p_;
        while (p_ < e_) {
            char c = *p_;
            if (c == '"') {
                out.append(run, p_);
                ++p_;
                return true;
            }
            // The cast matters where char is signed: bytes from 0x80 up would be negative there
            // and be refused as control characters. They are copied as they stand, without a UTF-8
            // check.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') { ++p_; continue; }
            out.append(run, p_);
            if (++p_ == e_) return false;
            switch (*p_++) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    uint32_t c1;
                    if (!hex4(c1)) return false;
                    // Characters above 0xFFFF are written as two escapes, a high half and then a
                    // low half. D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                    if (c1 >= 0xD800 && c1 < 0xDC00) {
                        uint32_t c2;
                        if (e_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
                        p_ += 2;
                        if (!hex4(c2) || c2 < 0xDC00 || c2 >= 0xE000) return false;
                        c1 = 0x10000 + ((c1 - 0xD800) << 10) + (c2 - 0xDC00);
                    } else if (c1 >= 0xDC00 && c1 < 0xE000) {
                        // A low half without a high half before it stands for no character.
                        return false;
                    }
                    utf8(out, c1);
                    break;
                }
                default: return false;
            }
            // The escape has been replaced in out, so the next run starts after it.
            run = p_;
        }
        return false;
    }
    // A JSON number, whole or not.
    bool number(bool& whole, int64_t& i, double& d) {
        ws();
        const char* b = p_;
        const char* q = p_;
        if (q < e_ && *q == '-') ++q;
        // Collects anything that could belong to a number, in any order. The conversions below
        // must then use up all of it, which rejects runs such as 1-2.
        while (q < e_ && ((*q >= '0' && *q <= '9') || *q == '.' || *q == 'e' || *q == 'E' || *q == '+' || *q == '-'))
            ++q;
        if (q == b) return false;
        // For 1.5 or 1e3 the integer conversion stops after the 1, so the text goes on to the
        // double conversion with whole set to false. The same happens to an integer too large for
        // int64.
        auto ri = std::from_chars(b, q, i);
        if (ri.ec == std::errc() && ri.ptr == q) {
            whole = true;
            d = static_cast<double>(i);
            p_ = q;
            return true;
        }
        auto rd = fromChars(b, q, d);
        if (rd.ec != std::errc() || rd.ptr != q) return false;
        whole = false;
        p_ = q;
        return true;
    }
    bool real(double& d) {
        ws();
        // JSON has no number for NaN or the infinities, so they are saved as quoted words. Any
        // other text is refused.
        if (peek('"')) {
            std::string s;
            if (!string(s)) return false;
            if (s == "NaN") d = std::numeric_limits<double>::quiet_NaN();
            else if (s == "Infinity") d = std::numeric_limits<double>::infinity();
            else if (s == "-Infinity") d = -std::numeric_limits<double>::infinity();
            else return false;
            return true;
        }
        bool whole;
        int64_t i;
        return number(whole, i, d);
    }
    bool integer(int64_t lo, int64_t hi, int64_t& i) {
        // A number written with a fraction or exponent is refused even if its value is whole, so
        // 2.0 is left to the general path.
        bool whole;
        double d;
        return number(whole, i, d) && whole && i >= lo && i <= hi;
    }
    bool floats(float* f, size_t n) {
        if (!lit('[')) return false;
        for (size_t k = 0; k < n; ++k) {
            double d;
            // A comma is expected before each number but the first, and the closing bracket after
            // the loop refuses a longer list.
            if ((k && !lit(',')) || !real(d) || overflowsFloat(d)) return false;
            f[k] = static_cast<float>(d);
        }
        return lit(']');
    }
    // Reads the value in the form its declared type calls for, which is why the type has to come
    // before it in the text. False sends the whole text to the general path.
    bool value(const TypeSpec& t, Value& out) {
        switch (t.kind) {
            case ValueType::Bool:
                if (word("true")) { out = true; return true; }
                if (word("false")) { out = false; return true; }
                return false;
            case ValueType::Int: {
                int64_t i;
                if (!integer(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), i)) return false;
                out = static_cast<int32_t>(i);
                return true;
            }
            case ValueType::Int64: {
                int64_t i;
                if (!integer(std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), i)) return false;
                out = i;
                return true;
            }
            case ValueType::UInt:
            case ValueType::LayerMask: {
                int64_t i;
                // Reading as int64 first lets the full unsigned range through: 4294967295 is
                // accepted, 4294967296 and -1 are not.
                if (!integer(0, std::numeric_limits<uint32_t>::max(), i)) return false;
                if (t.kind == ValueType::UInt) out = static_cast<uint32_t>(i);
                else out = LayerMask{static_cast<uint32_t>(i)};
                return true;
            }
            case ValueType::Enum: {
                // Numbers outside the members are left to the general path, which names them.
                int64_t lo, hi, i;
                enumNumberRange(t.detail, lo, hi);
                if (!integer(lo, hi, i)) return false;
                out = EnumValue{t.detail, static_cast<int>(i)};
                return true;
            }
            case ValueType::Float:
            case ValueType::Double: {
                double d;
                // A Float is checked before narrowing, while a Double takes whatever real()
                // accepts.
                if (!real(d) || (t.kind == ValueType::Float && overflowsFloat(d))) return false;
                if (t.kind == ValueType::Float) out = static_cast<float>(d);
                else out = d;
                return true;
            }
            case ValueType::String: {
                std::string s;
                if (!string(s)) return false;
                out = std::move(s);
                return true;
            }
            case ValueType::List: {
                auto l = std::make_shared<StringList>();
                if (!lit('[')) return false;
                // An empty list has to be spotted first, because the loop expects at least one
                // string. A comma before the closing bracket fails, as no string follows it.
                if (!peek(']')) {
                    do {
                        l->emplace_back();
                        if (!string(l->back())) return false;
                    } while (lit(','));
                }
                if (!lit(']')) return false;
                out = Value(std::move(l));
                return true;
            }
            case ValueType::Vec2: { float f[2]; if (!floats(f, 2)) return false; out = Vec2{f[0], f[1]}; return true; }
            case ValueType::Vec3: { float f[3]; if (!floats(f, 3)) return false; out = Vec3{f[0], f[1], f[2]}; return true; }
            case ValueType::Vec4: { float f[4]; if (!floats(f, 4)) return false; out = Vec4{f[0], f[1], f[2], f[3]}; return true; }
            case ValueType::Quat: { float f[4]; if (!floats(f, 4)) return false; out = Quat{f[0], f[1], f[2], f[3]}; return true; }
            case ValueType::Color: { float f[4]; if (!floats(f, 4)) return false; out = Color{f[0], f[1], f[2], f[3]}; return true; }
            case ValueType::Rect: { float f[4]; if (!floats(f, 4)) return false; out = Rect{f[0], f[1], f[2], f[3]}; return true; }
            case ValueType::CurveKey: { float f[4]; if (!floats(f, 4)) return false; out = CurveKey{f[0], f[1], f[2], f[3]}; return true; }
            case ValueType::Bounds:
            case ValueType::Ray: {
                float f[6];
                if (!floats(f, 6)) return false;
                if (t.kind == ValueType::Bounds) out = Bounds{{f[0], f[1], f[2]}, {f[3], f[4], f[5]}};
                else out = Ray{{f[0], f[1], f[2]}, {f[3], f[4], f[5]}};
                return true;
            }
            case ValueType::Object:
            case ValueType::Component:
            case ValueType::None:
                // In this form these kinds can only be null; anything else is left to the general
                // path.
                if (!word("null")) return false;
                out = Value::emptyOf(t);
                return true;
            case ValueType::Asset: {
                // The empty value has to be an AssetRef already, since the path is put into it
                // below. Only the path is stored here.
                out = Value::emptyOf(t);
                if (word("null")) return true;
                std::string s;
                if (!string(s)) return false;
                std::get<AssetRef>(out.storage()).path = std::move(s);
                return true;
            }
        }
        return false;
    }
    // {"name":..,"type":..,"value":..} in the order serialize() writes.
    bool variable(Blackboard::Variable& v) {
        std::string type;
        // The checks run from left to right and consume the text as they go, so their order is the
        // layout. A change to what serialize() writes has to be matched here.
        if (!lit('{') || !key("name") || !string(v.name) || v.name.empty() || !lit(',') || !key("type") ||
            !string(type) || !TypeSpec::parse(type, v.type) || !lit(','))
            return false;
        if (!key("value") || !value(v.type, v.value)) return false;
        return lit('}');
    }

    // Next character to read. It stays at or before e_, one past the last character, and the text
    // need not end in a zero byte.
    const char* p_;
    const char* e_;
};

}  // namespace

const Blackboard::Variable* Blackboard::find(std::string_view name) const {
    // Compares names one by one, which is enough because names on the board are unique. The
    // pointer is good until variables are added, removed or replaced.
    for (const auto& v : vars_)
        if (v.name == name) return &v;
    return nullptr;
}

Blackboard::Variable* Blackboard::findMutable(std::string_view name) {
    for (auto& v : vars_)
        if (v.name == name) return &v;
    return nullptr;
}

void Blackboard::add(std::string name, const TypeSpec& type, const Value& initial) {
    // The clone gives the variable a list of its own, so later changes to the caller's list do not
    // show up here.
    Value value = initial.isNone() ? Value::emptyOf(type) : initial.convert(type).clone();
    if (Variable* v = findMutable(name)) {
        // Keep the list object, so pointers to it stay the variable's.
        if (v->type.kind == ValueType::List && type.kind == ValueType::List) {
            *v->value.list() = std::move(*value.list());
        } else {
            // When either the old or the new type is not a List, the value is replaced whole, and
            // a list pointer handed out earlier no longer belongs to this variable.
            v->value = std::move(value);
        }
        // Set last, because the test above needs the old type.
        v->type = type;
        return;
    }
    vars_.push_back({std::move(name), type, std::move(value)});
}

bool Blackboard::remove(std::string_view name) {
    for (auto it = vars_.begin(); it != vars_.end(); ++it)
        if (it->name == name) {
            vars_.erase(it);
            return true;
        }
    return false;
}

Value Blackboard::getValue(std::string_view name) const {
    const Variable* v = find(name);
    // An unknown name gives a default Value, not an error.
    return v ? v->value : Value();
}

StringList* Blackboard::getList(std::string_view name) const {
    const Variable* v = find(name);
    // Null means an unknown name or a variable that holds no list. The pointer allows changing the
    // variable's list in place.
    return v ? v->value.list() : nullptr;
}

bool Blackboard::set(std::string_view name, const Value& value) {
    Variable* v = findMutable(name);
    if (!v) return false;
    if (v->type.kind == ValueType::List) {
        // A List variable is relied on to hold a list object, as mine is written to without a
        // check.
        StringList* mine = v->value.list();
        StringList* theirs = value.list();
        // Setting a list to itself has nothing to copy.
        if (theirs == mine) return true;
        // The strings are copied into the existing list, so the two lists stay separate. A value
        // that is not a list is converted to a temporary one first, whose contents can be moved.
        if (theirs) *mine = *theirs;
        else *mine = std::move(*value.convert(v->type).list());
        return true;
    }
    // Matching kinds are copied without conversion. Enum, Component and Asset are excluded because
    // their kind alone does not settle the type, so convert() gets the full one with its detail.
    if (value.type() == v->type.kind && v->type.kind != ValueType::Enum &&
        v->type.kind != ValueType::Component && v->type.kind != ValueType::Asset) {
        v->value = value;
    } else {
        v->value = value.convert(v->type);
    }
    return true;
}

// --- saved text ---

void Blackboard::serialize(std::string& out) const {
    // Appends to out without clearing it. The order name, type, value is the one SavedReader
    // accepts; another order would still load, but by the slower path.
    out += "{\"variables\":[";
    bool first = true;
    for (const auto& v : vars_) {
        if (!first) out += ',';
        first = false;
        out += "{\"name\":";
        appendJsonString(out, v.name);
        out += ",\"type\":";
        // A type without detail is just its kind's name, which is written directly; one with
        // detail goes through the escaping writer.
        if (v.type.detail.empty()) {
            out += '"';
            out += valueTypeName(v.type.kind);
            out += '"';
        } else {
            appendJsonString(out, v.type.name());
        }
        out += ",\"value\":";
        appendValueJson(out, v.value);
        out += '}';
    }
    out += "]}";
}

std::string Blackboard::serialize() const {
    std::string out;
    // A rough guess to save reallocations: 100 variables reserve 4864 bytes, and a longer text
    // simply grows.
    out.reserve(64 + vars_.size() * 48);
    serialize(out);
    return out;
}

// Built value by value rather than by reading serialize() back: a name or a
// text that is not valid UTF-8 (a save edited by hand) goes through as its
// bytes, as valueToJson passes it, instead of failing the whole board.
nlohmann::json Blackboard::toJson() const {
    json vars = json::array();
    for (const auto& v : vars_) {
        json type = v.type.detail.empty() ? json(std::string(valueTypeName(v.type.kind))) : json(v.type.name());
        // nlohmann's default objects sort their keys, and name, type, value is already sorted, so
        // a dump keeps the order the fast reader expects.
        vars.push_back({{"name", v.name}, {"type", std::move(type)}, {"value", valueToJson(v.value)}});
    }
    return {{"variables", std::move(vars)}};
}

namespace {

// One variable definition; `where` names it for the caller's messages.
bool readVariable(const json& d, const ValueContext& ctx, size_t k, Blackboard::Variable& out, std::string& where,
                  std::string& why) {
    where = "variable " + std::to_string(k);
    if (!d.is_object()) {
        why = where + " is not an object";
        return false;
    }
    auto n = d.find("name");
    if (n == d.end() || !n->is_string() || n->get_ref<const std::string&>().empty()) {
        why = where + ": 'name' must be a non-empty text";
        return false;
    }
    const std::string& name = n->get_ref<const std::string&>();
    where = "variable '" + name + "'";
    auto t = d.find("type");
    TypeSpec type;
    // The tests go from missing to not a text to unknown, so the parse sees only a string. The
    // message quotes the type when there is a string to quote.
    if (t == d.end() || !t->is_string() || !TypeSpec::parse(t->get_ref<const std::string&>(), type)) {
        why = where + ": unknown type" +
              (t != d.end() && t->is_string() ? " '" + t->get<std::string>() + "'" : std::string());
        return false;
    }
    // A definition without "value" is accepted and starts with the empty value of its type.
    Value value = Value::emptyOf(type);
    if (auto v = d.find("value"); v != d.end()) {
        std::string fault;
        if (!valueFromJson(*v, type, ctx, value, fault)) {
            why = where + ": " + fault;
            return false;
        }
    }
    // out is written only on success, after all checks have passed.
    out = {name, std::move(type), std::move(value)};
    return true;
}

}  // namespace

bool Blackboard::readVariables(const json& list, const ValueContext& ctx, std::vector<Variable>& out,
                               std::string& why) {
    if (!list.is_array()) {
        why = "'variables' is not a list";
        return false;
    }
    // From here on the old contents are gone. On a later fault, out holds the variables before the
    // faulty one, so callers must look at the result before using it.
    out.clear();
    out.reserve(list.size());
    std::set<std::string, std::less<>> names;
    for (size_t k = 0; k < list.size(); ++k) {
        Variable v;
        std::string where;
        if (!readVariable(list[k], ctx, k, v, where, why)) return false;
        // A repeated name fails the whole list, unlike salvage(), which keeps the first.
        if (!names.insert(v.name).second) {
            why = where + " is declared twice";
            return false;
        }
        out.push_back(std::move(v));
    }
    return true;
}

void Blackboard::assign(std::vector<Variable> vars, bool removeMissing) {
    // Existing lists keep their identity: move the new contents into them.
    for (auto& nv : vars) {
        // Runs ahead of both branches below. Afterwards nv.value refers to the old list object
        // with the new strings in it, so the object survives even when vars_ is replaced as a
        // whole.
        if (nv.type.kind != ValueType::List) continue;
        Variable* old = findMutable(nv.name);
        if (old && old->type.kind == ValueType::List) {
            *old->value.list() = std::move(*nv.value.list());
            nv.value = old->value;
        }
    }
    // With a and b on the board and b and c loaded, this branch leaves b and c in the loaded
    // order. The merge below leaves a, the new b, and c.
    if (removeMissing) {
        vars_ = std::move(vars);
        return;
    }
    for (auto& nv : vars) {
        if (Variable* old = findMutable(nv.name)) {
            old->type = std::move(nv.type);
            old->value = std::move(nv.value);
        } else {
            vars_.push_back(std::move(nv));
        }
    }
}

bool Blackboard::fromJson(const json& j, const ValueContext& ctx, bool removeMissing, std::string& why) {
    if (!j.is_object()) {
        why = "saved blackboard is not an object";
        return false;
    }
    auto list = j.find("variables");
    if (list == j.end()) {
        why = "saved blackboard has no 'variables'";
        return false;
    }
    // Everything is read into a local list first, so a fault in the last variable leaves the board
    // untouched.
    std::vector<Variable> vars;
    if (!readVariables(*list, ctx, vars, why)) return false;
    assign(std::move(vars), removeMissing);
    return true;
}

bool Blackboard::deserialize(std::string_view text, bool removeMissing, std::string* error) {
    {
        // This list is dropped if the fast reader gives up halfway; the general path below starts
        // again from the full text.
        std::vector<Variable> vars;
        if (SavedReader(text).read(vars)) {
            assign(std::move(vars), removeMissing);
            return true;
        }
    }
    // The false turns exceptions off, so bad JSON comes back as a discarded value that is tested
    // below.
    json j = json::parse(text.begin(), text.end(), nullptr, false);
    std::string why;
    if (j.is_discarded()) {
        why = "saved blackboard is not valid JSON";
    } else if (fromJson(j, ValueContext{}, removeMissing, why)) {
        return true;
    }
    // error may be null, and it is left alone when loading succeeds.
    if (error) *error = why;
    return false;
}

bool Blackboard::salvage(std::string_view text, std::vector<Variable>& out, std::vector<std::string>& faults) {
    out.clear();
    faults.clear();
    if (SavedReader(text).read(out)) return true;
    // The failed fast read may have left variables behind, and they would all look like duplicates
    // when found again below.
    out.clear();
    auto keep = [&](Variable v) {
        // The first of two equal names wins and the later one is reported. Variables that could
        // not be read are not in out, so they do not block a later one of the same name.
        for (const auto& prev : out)
            if (prev.name == v.name) {
                faults.push_back("variable '" + v.name + "' is saved twice; the first is kept");
                return;
            }
        out.push_back(std::move(v));
    };
    std::string fault;
    bool followed = SavedReader(text).elements(
        [&](std::string_view element, size_t index, bool whole) {
            std::string name, where = "variable " + std::to_string(index);
            // Works on a cut element too: {"name":"coins","ty is reported as cut off in variable
            // 'coins'. Without a readable name up front the position is used.
            if (SavedReader(element).name(name)) where = "variable '" + name + "'";
            if (!whole) {
                faults.push_back("the text is cut off in " + where);
                return;
            }
            Variable v;
            // Tried before the general parser, which is slower and refuses text that is not valid
            // UTF-8.
            if (SavedReader(element).wholeVariable(v)) return keep(std::move(v));
            // Another layout of the same form (hand-edited, other key order).
            json j = json::parse(element.begin(), element.end(), nullptr, false);
            std::string why;
            // Each failure adds one message and the walk goes on, so one bad variable does not
            // cost the ones after it.
            if (j.is_discarded()) faults.push_back(where + " is not valid JSON");
            else if (readVariable(j, ValueContext{}, index, v, where, why)) keep(std::move(v));
            else faults.push_back(why);
        },
        fault);
    // The walk stopped where the list could not be followed; the variables found before that point
    // stay in out.
    if (!followed) faults.push_back(fault);
    // True means nothing was lost. On false, out still holds what could be saved.
    return faults.empty();
}

void FieldCodec<VariableDefs>::read(const json& j, VariableDefs& v, LoadContext& ctx) {
    std::string why;
    // Unlike the saved-text path, this passes on the assets and the load context for values that
    // need them.
    ValueContext vc{&ctx.assets(), &ctx};
    // A content file gives the bare list here, without the object around it that a save has. A
    // fault becomes a FieldError for the loader.
    if (!Blackboard::readVariables(j, vc, v.list, why)) throw FieldError(why);
}

CLAMBER_COMPONENT(Blackboard, "Blackboard") {
    type.setter<VariableDefs>("variables", [](Blackboard& b, VariableDefs defs) {
        // False merges the definitions into the board, so variables they do not mention stay.
        b.assign(std::move(defs.list), false);
    });
}

}  // namespace clamber
