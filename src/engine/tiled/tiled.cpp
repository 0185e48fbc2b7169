#include "engine/tiled/tiled.h"

#include <cmath>
#include <map>

namespace clamber {

namespace {

struct MapError {
    std::string object, property, what;
};

[[noreturn]] void fail(const std::string& object, const std::string& property, const std::string& what) {
    throw MapError{object, property, what};
}

// Folder of a content path, for file properties relative to the map.
std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

class Converter {
public:
    Converter(const json& map, std::string file) : map_(map), file_(std::move(file)) {}

    json run() {
        if (!map_.is_object()) fail("", "", "a Tiled map is a JSON object");
        if (map_.value("orientation", "orthogonal") != "orthogonal")
            fail("", "orientation", "only orthogonal maps are supported");
        mapProps_ = properties(map_, "map");
        ppu_ = map_.value("tileheight", 32.0f);
        if (auto it = mapProps_.find("pixelsPerUnit"); it != mapProps_.end()) {
            if (!it->second.is_number() || it->second.get<float>() <= 0)
                fail("map", "pixelsPerUnit", "expected a positive number");
            ppu_ = it->second.get<float>();
        }
        if (ppu_ <= 0) fail("map", "tileheight", "expected a positive tile height");
        std::string name = "Map";
        if (auto it = mapProps_.find("name"); it != mapProps_.end() && it->second.is_string()) name = it->second;
        if (!map_.contains("layers") || !map_["layers"].is_array()) fail("map", "layers", "expected a list of layers");
        // First pass: names and paths of every object, for object references.
        collectPaths(map_["layers"], name);
        json root{{"name", name}, {"children", json::array()}};
        for (auto& layer : map_["layers"]) {
            json l = convertLayer(layer, 0, 0);
            if (!l.is_null()) root["children"].push_back(std::move(l));
        }
        return json::array({root});
    }

private:
    std::map<std::string, json> properties(const json& owner, const std::string& who) {
        std::map<std::string, json> out;
        if (!owner.contains("properties")) return out;
        if (!owner["properties"].is_array()) fail(who, "properties", "expected a list");
        for (auto& p : owner["properties"]) {
            if (!p.is_object() || !p.contains("name") || !p["name"].is_string() || !p.contains("value"))
                fail(who, "properties", "a property needs a name and a value");
            std::string name = p["name"];
            std::string type = p.value("type", "string");
            json v = p["value"];
            if (type == "color") {
                // Tiled writes #AARRGGBB; the game reads #RRGGBBAA.
                std::string s = v.is_string() ? v.get<std::string>() : "";
                if (s.size() == 9 && s[0] == '#') v = "#" + s.substr(3) + s.substr(1, 2);
                else if (s.size() == 7 && s[0] == '#') v = s;
                else fail(who, name, "expected a colour");
            } else if (type == "file") {
                if (!v.is_string()) fail(who, name, "expected a file");
                std::string joined = normaliseContentPath(folderOf(file_) + v.get<std::string>());
                if (joined.empty()) fail(who, name, "the file '" + v.get<std::string>() + "' is outside the content folder");
                v = joined;
            } else if (type == "object") {
                if (!v.is_number_integer()) fail(who, name, "expected an object");
                int id = v.get<int>();
                if (id == 0) v = nullptr;
                else if (auto it = paths_.find(id); it != paths_.end()) v = it->second;
                else fail(who, name, "no object with id " + std::to_string(id) + " in the map");
            } else if (type == "string" && v.is_string()) {
                // Lists and vectors are written as JSON text: "[1, 2]".
                std::string s = v.get<std::string>();
                if (!s.empty() && (s.front() == '[' || s.front() == '{')) {
                    json parsed = json::parse(s, nullptr, false);
                    if (parsed.is_discarded()) fail(who, name, "not valid JSON: " + s);
                    v = parsed;
                }
            } else if (type != "string" && type != "int" && type != "float" && type != "bool") {
                fail(who, name, "unsupported property type '" + type + "'");
            }
            out[name] = v;
        }
        return out;
    }

    void collectPaths(const json& layers, const std::string& prefix) {
        for (auto& layer : layers) {
            if (!layer.is_object()) continue;
            std::string lname = layer.value("name", "Layer");
            std::string lp = prefix + "/" + lname;
            std::string type = layer.value("type", "");
            if (type == "group" && layer.contains("layers")) collectPaths(layer["layers"], lp);
            if (type != "objectgroup" || !layer.contains("objects") || !layer["objects"].is_array()) continue;
            for (auto& o : layer["objects"])
                if (o.is_object() && o.contains("id")) paths_[o.value("id", 0)] = lp + "/" + objectName(o);
        }
    }

    static std::string objectName(const json& o) {
        std::string n = o.value("name", "");
        if (!n.empty()) return n;
        std::string kind = o.value("class", o.value("type", std::string("Object")));
        if (auto slash = kind.rfind('/'); slash != std::string::npos) kind = kind.substr(slash + 1);
        if (auto dot = kind.rfind('.'); dot != std::string::npos) kind = kind.substr(0, dot);
        if (kind.empty()) kind = "Object";
        return kind + std::to_string(o.value("id", 0));
    }

    Vec2 toWorld(float x, float y) const { return {x / ppu_, -y / ppu_}; }

    json convertLayer(const json& layer, float ox, float oy) {
        if (!layer.is_object()) fail("", "layers", "a layer is a JSON object");
        std::string type = layer.value("type", "");
        std::string lname = layer.value("name", "Layer");
        ox += layer.value("offsetx", 0.0f);
        oy += layer.value("offsety", 0.0f);
        if (type != "objectgroup" && type != "group") return nullptr;  // tile and image layers are art only
        json out{{"name", lname}, {"children", json::array()}};
        if (!layer.value("visible", true)) out["active"] = false;
        if (type == "group") {
            for (auto& l : layer.value("layers", json::array())) {
                json c = convertLayer(l, ox, oy);
                if (!c.is_null()) out["children"].push_back(std::move(c));
            }
            return out;
        }
        for (auto& o : layer.value("objects", json::array())) out["children"].push_back(convertObject(o, ox, oy));
        return out;
    }

    json convertObject(const json& o, float ox, float oy) {
        if (!o.is_object()) fail("", "objects", "a map object is a JSON object");
        std::string name = objectName(o);
        std::string who = name;
        if (o.contains("gid")) fail(who, "gid", "tile objects are not supported; use a template");
        if (o.contains("template") && o["template"].is_string())
            fail(who, "template", "Tiled templates (.tx) are not supported; name a content template in the class");
        std::string kind = o.value("class", std::string());
        if (kind.empty()) kind = o.value("type", std::string());
        auto props = properties(o, who);
        if (auto it = props.find("template"); it != props.end()) {
            if (!it->second.is_string()) fail(who, "template", "expected a content path");
            kind = it->second;
            props.erase(it);
        }
        if (kind.empty()) fail(who, "class", "the object names no template or kind");

        float x = o.value("x", 0.0f) + ox, y = o.value("y", 0.0f) + oy;
        float w = o.value("width", 0.0f), h = o.value("height", 0.0f);
        float rot = o.value("rotation", 0.0f);
        bool isPoly = o.contains("polygon") || o.contains("polyline");
        bool ellipse = o.value("ellipse", false);
        bool point = o.value("point", false) || (!isPoly && w == 0 && h == 0);

        // Rectangles and ellipses are placed by their centre; Tiled rotates
        // them about their top-left corner.
        float cx = x, cy = y;
        if (!isPoly && !point) {
            float r = rot * kDeg2Rad;
            cx = x + (w * 0.5f) * std::cos(r) - (h * 0.5f) * std::sin(r);
            cy = y + (w * 0.5f) * std::sin(r) + (h * 0.5f) * std::cos(r);
        }
        Vec2 pos = toWorld(cx, cy);
        json def{{"name", name}, {"position", {pos.x, pos.y, 0}}};
        if (rot != 0) def["rotation"] = -rot;
        if (!o.value("visible", true)) def["active"] = false;

        json components = json::array();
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
            def["scale"] = {w / ppu_, h / ppu_, 1};
        }
        if (builtIn) {
            json collider;
            if (o.contains("polygon")) {
                collider = {{"type", "PolygonCollider2D"}, {"points", points(o["polygon"], who, "polygon", 3)}};
            } else if (o.contains("polyline")) {
                collider = {{"type", "EdgeCollider2D"}, {"points", points(o["polyline"], who, "polyline", 2)}};
            } else if (ellipse) {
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
            if (auto c = pname.rfind(':'); c != std::string::npos) {
                path = pname.substr(0, c);
                target = pname.substr(c + 1);
            }
            auto dot = target.find('.');
            if (dot == std::string::npos || dot == 0 || dot + 1 == target.size())
                fail(who, pname, "a property is \"Component.field\" or \"Child/Path:Component.field\"");
            std::string comp = target.substr(0, dot), field = target.substr(dot + 1);
            if (builtIn) {
                if (!path.empty()) fail(who, pname, "a " + kind + " has no children");
                bool found = false;
                for (auto& c : def["components"])
                    if (c["type"] == comp) { c[field] = value; found = true; }
                if (!found) def["components"].push_back({{"type", comp}, {field, value}});
                continue;
            }
            std::string key = path.empty() ? comp : path + ":" + comp;
            set[key][field] = value;
        }
        if (!set.empty()) def["set"] = set;
        return def;
    }

    json points(const json& list, const std::string& who, const char* what, size_t minimum) {
        if (!list.is_array() || list.size() < minimum)
            fail(who, what, "expected at least " + std::to_string(minimum) + " points");
        json out = json::array();
        for (auto& p : list) {
            if (!p.is_object() || !p.contains("x") || !p.contains("y") || !p["x"].is_number() || !p["y"].is_number())
                fail(who, what, "a point is {x, y}");
            Vec2 v = toWorld(p["x"].get<float>(), p["y"].get<float>());
            out.push_back({v.x, v.y});
        }
        return out;
    }

    const json& map_;
    std::string file_;
    std::map<std::string, json> mapProps_;
    std::map<int, std::string> paths_;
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
                throw ContentError(file, "", "maps", e.what());
            }
            for (auto& d : convertTiledMap(map, normaliseContentPath(path))) defs.push_back(std::move(d));
        }
    });
    return true;
}();

}  // namespace clamber
