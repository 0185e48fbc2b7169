/*
 * Turns a Tiled map, already parsed as JSON, into object definitions and offers this to scene
 * files under the key "maps". The converter walks the layers twice: the first pass records a path
 * for the objects that have an id, so that the second, which builds the definitions, can resolve
 * references to objects further on. Pixels become world units by one scale for the whole map, and
 * y changes sign because it points down in Tiled. Faults found on the way are thrown as MapError
 * and become a ContentError with the file's name in convertTiledMap.
 */
#include "engine/tiled/tiled.h"

#include <climits>
#include <cmath>
#include <map>

namespace clamber {

namespace {

// Carries the object and property at fault but not the file, which convertTiledMap adds.
struct MapError {
    std::string object, property, what;
};

// Does not return, so the code after a failed check can rely on the checked value without an else
// branch.
[[noreturn]] void fail(const std::string& object, const std::string& property, const std::string& what) {
    throw MapError{object, property, what};
}

// What a map may hold (docs/content.md): anything outside reaches physics as
// nonsense, or nests deeper than the loader goes.
constexpr float kMaxWorldExtent = 100000;   // world units, positions and sizes
constexpr float kMinPixelsPerUnit = 0.01f, kMaxPixelsPerUnit = 10000;
constexpr int kMaxGroupDepth = 32;          // group layers inside group layers
constexpr size_t kMaxPoints = 1000;         // points of one polygon or polyline

// Folder of a content path, for file properties relative to the map.
std::string folderOf(const std::string& path) {
    // Keeps the slash, so that a file name can be appended directly: maps/level02.json gives
    // maps/. A path without a slash gives a blank text.
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Converts one map. It keeps a reference to the JSON, which must outlive it. run has to set ppu_
// and fill paths_ before the layers are converted, since the other methods read both.
class Converter {
public:
    Converter(const json& map, std::string file) : map_(map), file_(std::move(file)) {}

    json run() {
        if (!map_.is_object()) fail("", "", "a Tiled map is a JSON object");
        if (text(map_, "orientation", "orthogonal", "map") != "orthogonal")
            fail("map", "orientation", "only orthogonal maps are supported");
        // Read first, because these properties can set the scale and the root name that the two
        // passes need.
        mapProps_ = properties(map_, "map");
        ppu_ = number(map_, "tileheight", 32.0f, "map");
        const char* ppuField = "tileheight";
        // The map's pixelsPerUnit property wins over tileheight. With a tileheight of 32 alone, 64
        // pixels are 2 units; with pixelsPerUnit 16 they are 4.
        if (auto it = mapProps_.find("pixelsPerUnit"); it != mapProps_.end()) {
            if (!it->second.is_number()) fail("map", "pixelsPerUnit", "expected a number");
            ppu_ = it->second.get<float>();
            ppuField = "pixelsPerUnit";
        }
        // The negated form also refuses NaN, and a value too large for a float arrives as infinity
        // and fails as well. ppuField makes the message name the key that the value came from.
        if (!(ppu_ >= kMinPixelsPerUnit && ppu_ <= kMaxPixelsPerUnit))
            fail("map", ppuField, "pixels per unit must be " + std::to_string(kMinPixelsPerUnit) + " to " +
                                      std::to_string(kMaxPixelsPerUnit));
        std::string name = "Map";
        if (auto it = mapProps_.find("name"); it != mapProps_.end()) {
            if (!it->second.is_string()) fail("map", "name", "expected a text");
            if (!it->second.get<std::string>().empty()) name = it->second;
        }
        if (!map_.contains("layers") || !map_["layers"].is_array()) fail("map", "layers", "expected a list of layers");
        // First pass: names and paths of every object, for object references.
        collectPaths(map_["layers"], name, 0);
        json root{{"name", name}, {"children", json::array()}};
        for (auto& layer : map_["layers"]) {
            // Null marks a layer that is left out, such as a tile layer.
            json l = convertLayer(layer, 0, 0, 0);
            if (!l.is_null()) root["children"].push_back(std::move(l));
        }
        // The whole map hangs under one root object, whose name is also the first part of the
        // recorded paths.
        return json::array({root});
    }

private:
    // Typed reads of an object's own keys: a key of the wrong type is an
    // error naming it, never an exception of the JSON library.
    static std::string text(const json& o, const char* key, const std::string& fallback, const std::string& who) {
        auto it = o.find(key);
        if (it == o.end()) return fallback;
        if (!it->is_string()) fail(who, key, "expected a text");
        return it->get<std::string>();
    }
    static bool flag(const json& o, const char* key, bool fallback, const std::string& who) {
        auto it = o.find(key);
        if (it == o.end()) return fallback;
        if (!it->is_boolean()) fail(who, key, "expected true or false");
        return it->get<bool>();
    }
    // A finite number a float holds.
    static float number(const json& o, const char* key, float fallback, const std::string& who) {
        auto it = o.find(key);
        if (it == o.end()) return fallback;
        if (!it->is_number()) fail(who, key, "expected a number");
        double d = it->get<double>();
        // The limit lies well below the largest float, about 3.4e38, so the cast cannot overflow
        // and the layer offsets can be added without reaching infinity.
        if (!(std::abs(d) <= 1e30)) fail(who, key, "the number " + it->dump() + " is out of range");
        return static_cast<float>(d);
    }
    // Returns 0 for an object without an id. A value such as 3.0 is refused too, because the JSON
    // library holds it as a floating-point number.
    static int objectId(const json& o, const std::string& who) {
        auto it = o.find("id");
        if (it == o.end()) return 0;
        if (!it->is_number_integer() || (!it->is_number_unsigned() && it->get<int64_t>() < 0) ||
            it->get<uint64_t>() > INT32_MAX)
            fail(who, "id", "expected a whole number from 0");
        return it->get<int>();
    }
    // A world coordinate or size from pixels; absurd values would reach physics.
    float toUnits(float pixels, const std::string& who, const char* what) const {
        // With 32 pixels per unit, 64 pixels give 2 units, and the limit of 100000 units lies at
        // 3200000 pixels in either direction.
        float v = pixels / ppu_;
        if (!(std::abs(v) <= kMaxWorldExtent))
            fail(who, what, "lies beyond " + std::to_string(static_cast<int>(kMaxWorldExtent)) + " world units");
        return v;
    }

    // Turns Tiled's list of name, type and value into a map by name, checking and converting the
    // value by its type. If a name occurs twice, the later value stays. Object references need
    // paths_ to be filled.
    std::map<std::string, json> properties(const json& owner, const std::string& who) {
        std::map<std::string, json> out;
        if (!owner.contains("properties")) return out;
        if (!owner["properties"].is_array()) fail(who, "properties", "expected a list");
        for (auto& p : owner["properties"]) {
            if (!p.is_object() || !p.contains("name") || !p["name"].is_string() || !p.contains("value"))
                fail(who, "properties", "a property needs a name and a value");
            std::string name = p["name"];
            auto typeKey = p.find("type");
            if (typeKey != p.end() && !typeKey->is_string()) fail(who, name, "a property's type is a text");
            // A property without a type is treated as a text.
            std::string type = typeKey == p.end() ? "string" : typeKey->get<std::string>();
            json v = p["value"];
            if (type == "color") {
                // Tiled writes #AARRGGBB; the game reads #RRGGBBAA.
                std::string s = v.is_string() ? v.get<std::string>() : "";
                // #80FF0000 becomes #FF000080: substr(3) is the colour FF0000 and substr(1, 2) is
                // the alpha 80. The seven-character form has no alpha and is kept as it is.
                if (s.size() == 9 && s[0] == '#') v = "#" + s.substr(3) + s.substr(1, 2);
                else if (s.size() == 7 && s[0] == '#') v = s;
                else fail(who, name, "expected a colour");
            } else if (type == "file") {
                if (!v.is_string()) fail(who, name, "expected a file");
                // In maps/level02.json the value ../art/door.png is joined to maps/../art/door.png
                // before it is normalised. An empty result means that the path leaves the content
                // folder.
                std::string joined = normaliseContentPath(folderOf(file_) + v.get<std::string>());
                if (joined.empty()) fail(who, name, "the file '" + v.get<std::string>() + "' is outside the content folder");
                v = joined;
            } else if (type == "object") {
                // The range is checked on the 64-bit value, because a narrowing read could turn
                // 4294967297 into 1 and point at the wrong object.
                if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > INT32_MAX)
                    fail(who, name, "expected an object");
                int id = v.get<int>();
                // Id 0 is an unset reference and becomes null; another id becomes the path
                // recorded in the first pass.
                if (id == 0) v = nullptr;
                else if (auto it = paths_.find(id); it != paths_.end()) v = it->second;
                else fail(who, name, "no object with id " + std::to_string(id) + " in the map");
            } else if (type == "string" && v.is_string()) {
                // Lists and vectors are written as JSON text: "[1, 2]".
                std::string s = v.get<std::string>();
                // Just a text that opens with a bracket or brace is parsed, so "12" or "true"
                // stays a text.
                if (!s.empty() && (s.front() == '[' || s.front() == '{')) {
                    json parsed;
                    std::string why;
                    if (!parseJsonText(s, parsed, why)) fail(who, name, why);
                    v = std::move(parsed);
                }
            } else if (type == "int" || type == "float") {
                if (!v.is_number()) fail(who, name, "expected a number");
            } else if (type == "bool") {
                if (!v.is_boolean()) fail(who, name, "expected true or false");
            } else if (type != "string") {
                fail(who, name, "unsupported property type '" + type + "'");
            }
            out[name] = v;
        }
        return out;
    }

    // Paths must be built from the same names that convertLayer and convertObject give their
    // output, or references would lead nowhere. An object Door in the layer Things of a map named
    // Map is recorded as Map/Things/Door.
    void collectPaths(const json& layers, const std::string& prefix, int depth) {
        if (!layers.is_array()) return;  // reported by convertLayer
        // Stops the recursion without an error; convertLayer meets the same layer later and
        // reports it by name.
        if (depth > kMaxGroupDepth) return;
        for (auto& layer : layers) {
            if (!layer.is_object()) continue;
            std::string lname = layerName(layer);
            std::string lp = prefix + "/" + lname;
            std::string type = text(layer, "type", "", lname);
            if (type == "group" && layer.contains("layers")) collectPaths(layer["layers"], lp, depth + 1);
            if (type != "objectgroup" || !layer.contains("objects") || !layer["objects"].is_array()) continue;
            for (auto& o : layer["objects"])
                if (o.is_object() && o.contains("id")) paths_[objectId(o, objectName(o))] = lp + "/" + objectName(o);
        }
    }

    static std::string layerName(const json& layer) { return text(layer, "name", "Layer", "layers"); }

    // The name an object goes by; faults in the keys it reads are reported
    // under the object's id.
    static std::string objectName(const json& o) {
        std::string idText = "object";
        if (auto it = o.find("id"); it != o.end() && it->is_number_integer()) idText = it->dump();
        std::string n = text(o, "name", "", idText);
        if (!n.empty()) return n;
        std::string kind = text(o, "class", "", idText);
        if (kind.empty()) kind = text(o, "type", "", idText);
        if (kind.empty()) kind = "Object";
        // Cuts the folder and the extension, and the id is added at the end: an unnamed object of
        // class props/crate.json with id 7 is called crate7.
        if (auto slash = kind.rfind('/'); slash != std::string::npos) kind = kind.substr(slash + 1);
        if (auto dot = kind.rfind('.'); dot != std::string::npos) kind = kind.substr(0, dot);
        // A class such as props/ or .json has nothing left after the cuts.
        if (kind.empty()) kind = "Object";
        return kind + std::to_string(objectId(o, idText));
    }

    // Changes the sign of y after the range check; what names the property in the error message.
    Vec2 toWorld(float x, float y, const std::string& who, const std::string& what) const {
        return {toUnits(x, who, what.c_str()), -toUnits(y, who, what.c_str())};
    }

    // Returns the layer as an object with its contents as children, or null for a layer that is
    // left out. ox and oy are the pixel offsets of the enclosing layers; they are passed by value,
    // so sibling layers do not affect one another.
    json convertLayer(const json& layer, float ox, float oy, int depth) {
        if (!layer.is_object()) fail("", "layers", "a layer is a JSON object");
        std::string lname = layerName(layer);
        if (depth > kMaxGroupDepth)
            fail(lname, "layers", "group layers nest deeper than " + std::to_string(kMaxGroupDepth));
        std::string type = text(layer, "type", "", lname);
        // Offsets add up on the way down: a group at 10 with a layer at 5 moves that layer's
        // objects by 15 pixels. The layer's own definition gets no position, so the shift goes
        // into the objects.
        ox += number(layer, "offsetx", 0.0f, lname);
        oy += number(layer, "offsety", 0.0f, lname);
        if (type != "objectgroup" && type != "group") return nullptr;  // tile and image layers are art only
        json out{{"name", lname}, {"children", json::array()}};
        if (!flag(layer, "visible", true, lname)) out["active"] = false;
        const char* listKey = type == "group" ? "layers" : "objects";
        auto list = layer.find(listKey);
        // A layer without its list is kept as an object with no children.
        if (list == layer.end()) return out;
        if (!list->is_array()) fail(lname, listKey, "expected a list");
        for (auto& item : *list) {
            if (type == "objectgroup") {
                out["children"].push_back(convertObject(item, ox, oy));
                continue;
            }
            json c = convertLayer(item, ox, oy, depth + 1);
            if (!c.is_null()) out["children"].push_back(std::move(c));
        }
        return out;
    }

    // Finds the kind, then the place, then makes either a collider or a template reference, and
    // last applies the remaining properties as overrides. The properties that steer the
    // conversion, template and scaleToSize, are erased from props once read, or the override loop
    // would refuse them for not being of the form Component.field.
    json convertObject(const json& o, float ox, float oy) {
        if (!o.is_object()) fail("", "objects", "a map object is a JSON object");
        std::string name = objectName(o);
        std::string who = name;
        if (o.contains("gid")) fail(who, "gid", "tile objects are not supported; use a template");
        // This is the object's own key, where Tiled names a .tx file. A custom property called
        // template lies under properties and is handled below.
        if (o.contains("template") && o["template"].is_string())
            fail(who, "template", "Tiled templates (.tx) are not supported; name a content template in the class");
        std::string kind = text(o, "class", "", who);
        if (kind.empty()) kind = text(o, "type", "", who);
        auto props = properties(o, who);
        // A template property wins over class and type. If its Tiled type is file, properties has
        // already resolved it relative to the map's folder.
        if (auto it = props.find("template"); it != props.end()) {
            if (!it->second.is_string()) fail(who, "template", "expected a content path");
            kind = it->second;
            props.erase(it);
        }
        if (kind.empty()) fail(who, "class", "the object names no template or kind");

        float x = number(o, "x", 0.0f, who) + ox, y = number(o, "y", 0.0f, who) + oy;
        float w = number(o, "width", 0.0f, who), h = number(o, "height", 0.0f, who);
        if (w < 0 || h < 0) fail(who, w < 0 ? "width" : "height", "must not be negative");
        // Called just for the range check; the result is not needed here.
        toUnits(w, who, "width");
        toUnits(h, who, "height");
        float rot = number(o, "rotation", 0.0f, who);
        bool isPoly = o.contains("polygon") || o.contains("polyline");
        bool ellipse = flag(o, "ellipse", false, who);
        // An object without points and without a size counts as a point even if it is not marked
        // as one.
        bool point = flag(o, "point", false, who) || (!isPoly && w == 0 && h == 0);

        // Rectangles and ellipses are placed by their centre; Tiled rotates
        // them about their top-left corner.
        float cx = x, cy = y;
        if (!isPoly && !point) {
            // Turns the half size by the rotation and adds it to the corner. For a corner at (100,
            // 100), a size of 40 by 20 and a rotation of 90 degrees, the offset (20, 10) becomes
            // (-10, 20) and the centre (90, 120).
            float r = rot * kDeg2Rad;
            cx = x + (w * 0.5f) * std::cos(r) - (h * 0.5f) * std::sin(r);
            cy = y + (w * 0.5f) * std::sin(r) + (h * 0.5f) * std::cos(r);
        }
        Vec2 pos{toUnits(cx, who, "x"), -toUnits(cy, who, "y")};
        json def{{"name", name}, {"position", {pos.x, pos.y, 0}}};
        // Changing the sign of y reverses the sense of rotation, so 90 in Tiled becomes -90.
        if (rot != 0) def["rotation"] = -rot;
        // Written before the overrides, so an "active" property replaces what the visible flag
        // says.
        if (!flag(o, "visible", true, who)) def["active"] = false;

        json components = json::array();
        // These two kinds are built here from the drawn shape; another kind is passed on as the
        // name of a template.
        bool builtIn = kind == "Ground" || kind == "Area";
        // A rectangle that stands for a unit-sized template or collider is
        // scaled to its size: the collider, the sprite and the children all
        // follow the transform's scale.
        bool scaleToSize = false;
        if (auto it = props.find("scaleToSize"); it != props.end()) {
            if (!it->second.is_boolean()) fail(who, "scaleToSize", "expected true or false");
            scaleToSize = it->second.get<bool>();
            props.erase(it);
        }
        if (scaleToSize) {
            if (isPoly || point) fail(who, "scaleToSize", "only a rectangle or an ellipse has a size");
            // A rectangle of 64 by 32 pixels at 32 pixels per unit gets the scale 2 by 1. The
            // collider made below then keeps unit size, or the size would count twice.
            def["scale"] = {w / ppu_, h / ppu_, 1};
        }
        if (builtIn) {
            json collider;
            if (o.contains("polygon")) {
                collider = {{"type", "PolygonCollider2D"}, {"points", points(o["polygon"], who, "polygon", 3)}};
            } else if (o.contains("polyline")) {
                collider = {{"type", "EdgeCollider2D"}, {"points", points(o["polyline"], who, "polyline", 2)}};
            } else if (ellipse) {
                // A circle has one radius, so the longer side decides: 64 by 32 pixels at 32
                // pixels per unit gives 1. With scaleToSize the radius is 0.5, a circle one unit
                // across, and the scale does the rest.
                collider = {{"type", "CircleCollider2D"}, {"radius", scaleToSize ? 0.5f : std::max(w, h) * 0.5f / ppu_}};
            } else if (!point) {
                if (scaleToSize) collider = {{"type", "BoxCollider2D"}, {"size", {1, 1}}};
                else collider = {{"type", "BoxCollider2D"}, {"size", {w / ppu_, h / ppu_}}};
            } else {
                fail(who, "class", kind + " needs a shape");
            }
            if (kind == "Area") collider["isTrigger"] = true;
            components.push_back(collider);
            def["components"] = components;
        } else {
            def["template"] = kind;
        }

        // Property overrides.
        json set = json::object();
        for (auto& [pname, value] : props) {
            if (pname == "tag") {
                if (!value.is_string()) fail(who, pname, "expected a text");
                def["tag"] = value;
                continue;
            }
            if (pname == "active") {
                if (!value.is_boolean()) fail(who, pname, "expected true or false");
                def["active"] = value;
                continue;
            }
            std::string target = pname, path;
            // Split at the last colon: Arm/Hand:Text.size means the field size of Text on the
            // child Arm/Hand. Without a colon the object itself is meant.
            if (auto c = pname.rfind(':'); c != std::string::npos) {
                path = pname.substr(0, c);
                target = pname.substr(c + 1);
            }
            // Searched after the colon has been dealt with, so dots in a child's path do no harm.
            // The first dot divides: Text.a.b is the field a.b of Text. Names such as .size or
            // Text. are refused.
            auto dot = target.find('.');
            if (dot == std::string::npos || dot == 0 || dot + 1 == target.size())
                fail(who, pname, "a property is \"Component.field\" or \"Child/Path:Component.field\"");
            std::string comp = target.substr(0, dot), field = target.substr(dot + 1);
            if (builtIn) {
                if (!path.empty()) fail(who, pname, "a " + kind + " has no children");
                // The value goes to a component of that type if the object has one, such as the
                // collider made above. Otherwise a new component is added, and a further property
                // for the same type then finds it.
                bool found = false;
                for (auto& c : def["components"])
                    if (c["type"] == comp) { c[field] = value; found = true; }
                if (!found) def["components"].push_back({{"type", comp}, {field, value}});
                continue;
            }
            // Overrides are grouped by component: Text.size and Text.color share the entry Text,
            // while a child's component has its path in the key, as in Arm/Hand:Text.
            std::string key = path.empty() ? comp : path + ":" + comp;
            set[key][field] = value;
        }
        if (!set.empty()) def["set"] = set;
        return def;
    }

    // Gives a list of [x, y] pairs in world units. The minimum depends on the shape: 3 for a
    // polygon, 2 for an open line.
    json points(const json& list, const std::string& who, const char* what, size_t minimum) {
        if (!list.is_array() || list.size() < minimum)
            fail(who, what, "expected at least " + std::to_string(minimum) + " points");
        if (list.size() > kMaxPoints) fail(who, what, "more than " + std::to_string(kMaxPoints) + " points");
        json out = json::array();
        for (auto& p : list) {
            if (!p.is_object() || !p.contains("x") || !p.contains("y") || !p["x"].is_number() || !p["y"].is_number())
                fail(who, what, "a point is {x, y}");
            // Tiled stores points relative to the object's own position, so neither that position
            // nor the layer offset is added here.
            Vec2 v = toWorld(number(p, "x", 0, who), number(p, "y", 0, who), who, what);
            out.push_back({v.x, v.y});
        }
        return out;
    }

    const json& map_;
    std::string file_;
    std::map<std::string, json> mapProps_;
    // Object id to path from the root; filled by collectPaths and read by properties.
    std::map<int, std::string> paths_;
    // Pixels per world unit. run replaces the initial value before a coordinate is converted.
    float ppu_ = 32;
};

}  // namespace

json convertTiledMap(const json& map, const std::string& mapFile) {
    try {
        return Converter(map, mapFile).run();
    } catch (const MapError& e) {
        throw ContentError(mapFile, e.object, e.property, e.what);
    }
}

// "maps": ["maps/level02.json", ...] in a scene file.
static const bool kMapsKey = [] {
    registerSceneKey("maps", [](const json& value, json& defs, Assets& assets, const std::string& file) {
        if (!value.is_array()) throw ContentError(file, "", "maps", "expected a list of map files");
        for (auto& m : value) {
            if (!m.is_string()) throw ContentError(file, "", "maps", "expected map file paths");
            std::string path = m.get<std::string>();
            json map;
            try {
                map = assets.readJson(path);
            } catch (const ContentError& e) {
                // A map that cannot be read is reported against the scene file and its "maps" key,
                // with the first message inside. The conversion below stays outside this try
                // block, so its errors name the map file itself.
                throw ContentError(file, "", "maps", e.what());
            }
            // Definitions are added behind those already in defs, in the order of the list. The
            // path passed on also serves as the base for the map's relative file properties.
            for (auto& d : convertTiledMap(map, normaliseContentPath(path))) defs.push_back(std::move(d));
        }
    });
    return true;
}();

}  // namespace clamber
