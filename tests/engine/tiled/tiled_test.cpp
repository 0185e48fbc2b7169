/*
 * Turns a small map, written as JSON, into object definitions and checks names, positions,
 * colliders and component properties. A second test breaks the same map in one way at a time and
 * expects a ContentError that tells where the fault is. The last test writes a template, a map and
 * a scene to a temporary folder and loads them through a World, which shows that references
 * between converted objects and the scene's own objects resolve. The tests reach layers and
 * objects by index, so they depend on the order within sampleMap.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "engine/scene/world.h"
#include "engine/tiled/tiled.h"

namespace clamber {
namespace {

// Gives the map something to set: stayTime receives a number and partner a reference to another
// map object. The default of 2 differs from the map's 3.5, so a value that was not applied shows
// up.
class Prop : public Component {
public:
    float stayTime = 2;
    std::string label;
    Ref<Object> partner;
};
CLAMBER_COMPONENT(Prop, "TiledTestProp") {
    type.field("stayTime", &Prop::stayTime).field("label", &Prop::label).field("partner", &Prop::partner);
}

// With 100 pixels per unit, lengths in the map are divided by 100. Layer 1 holds the template
// objects and layer 2 the nested ground group; new layers should go after these, since the tests
// patch and erase by those positions.
json sampleMap() {
    return json::parse(R"({
      "orientation": "orthogonal", "tilewidth": 50, "tileheight": 50, "type": "map",
      "properties": [{"name": "name", "type": "string", "value": "Level"},
                     {"name": "pixelsPerUnit", "type": "float", "value": 100}],
      "layers": [
        {"type": "tilelayer", "name": "Art", "data": []},
        {"type": "objectgroup", "name": "Props", "offsetx": 100, "objects": [
          {"id": 1, "name": "Flag", "type": "templates/prop.json", "x": 200, "y": 300, "width": 0, "height": 0,
           "properties": [{"name": "TiledTestProp.stayTime", "type": "float", "value": 3.5},
                          {"name": "tag", "type": "string", "value": "Goal"},
                          {"name": "TiledTestProp.partner", "type": "object", "value": 2}]},
          {"id": 2, "class": "templates/prop.json", "x": 0, "y": 0, "width": 100, "height": 50, "rotation": 90}
        ]},
        {"type": "group", "name": "World", "layers": [
          {"type": "objectgroup", "name": "Ground", "objects": [
            {"id": 3, "name": "Floor", "type": "Ground", "x": 0, "y": 500,
             "polygon": [{"x": 0, "y": 0}, {"x": 400, "y": 0}, {"x": 400, "y": 100}],
             "properties": [{"name": "tag", "type": "string", "value": "RollGround"},
                            {"name": "PolygonCollider2D.friction", "type": "float", "value": 0.9}]},
            {"id": 4, "name": "Pit", "type": "Area", "x": 0, "y": 1000, "width": 1000, "height": 100},
            {"id": 5, "name": "Ledge", "type": "Ground", "x": 0, "y": 0, "width": 200, "height": 50,
             "properties": [{"name": "scaleToSize", "type": "bool", "value": true},
                            {"name": "SpriteRenderer.sprite", "type": "string", "value": "sprites/ground.json"}]}
          ]}
        ]}
      ]})");
}

TEST(TiledTest, ConvertsObjectsPositionsAndProperties) {
    json defs = convertTiledMap(sampleMap(), "maps/level.json");
    ASSERT_EQ(defs.size(), 1u);
    const json& root = defs[0];
    EXPECT_EQ(root["name"], "Level");
    ASSERT_EQ(root["children"].size(), 2u);  // the tile layer is art only
    const json& flag = root["children"][0]["children"][0];
    EXPECT_EQ(flag["template"], "templates/prop.json");
    EXPECT_EQ(flag["tag"], "Goal");
    EXPECT_FLOAT_EQ(flag["position"][0].get<float>(), 3.0f);   // (200 + offset 100) / 100
    EXPECT_FLOAT_EQ(flag["position"][1].get<float>(), -3.0f);  // y down becomes y up
    EXPECT_FLOAT_EQ(flag["set"]["TiledTestProp"]["stayTime"].get<float>(), 3.5f);
    // The map refers to the partner by id 2. The result is a path from the root, and as that
    // object has no name, its last part comes from the template's file name and the id.
    EXPECT_EQ(flag["set"]["TiledTestProp"]["partner"], "Level/Props/prop2");
    // A rectangle sits at its centre, rotated about Tiled's top-left corner.
    const json& rect = root["children"][0]["children"][1];
    EXPECT_EQ(rect["name"], "prop2");
    // The layer offset puts the corner at (1, 0). Unrotated, the centre of the 100 x 50 rectangle
    // lies (0.5, -0.25) from it; a clockwise quarter turn makes that (-0.25, -0.5), hence (0.75,
    // -0.5).
    EXPECT_NEAR(rect["position"][0].get<float>(), 0.75f, 1e-5);
    EXPECT_NEAR(rect["position"][1].get<float>(), -0.5f, 1e-5);
    // Tiled turns clockwise for positive angles, while with y up a positive angle turns the other
    // way, so the sign flips.
    EXPECT_FLOAT_EQ(rect["rotation"].get<float>(), -90.0f);
    const json& floor = root["children"][1]["children"][0]["children"][0];
    EXPECT_EQ(floor["tag"], "RollGround");
    EXPECT_EQ(floor["components"][0]["type"], "PolygonCollider2D");
    // The third point, (400, 100) in pixels, is scaled and has its y flipped like a position, but
    // stays relative to the object.
    EXPECT_EQ(floor["components"][0]["points"][2], json({4.0f, -1.0f}));
    EXPECT_FLOAT_EQ(floor["components"][0]["friction"].get<float>(), 0.9f);
    const json& pit = root["children"][1]["children"][0]["children"][1];
    EXPECT_EQ(pit["components"][0]["type"], "BoxCollider2D");
    // An object of type Area becomes a box that reports overlaps instead of blocking.
    EXPECT_EQ(pit["components"][0]["isTrigger"], true);
    const json& ledge = root["children"][1]["children"][0]["children"][2];
    // With scaleToSize the 200 x 50 pixels become the scale, 2 by 0.5. The collider is then a unit
    // square, since giving it the full size too would apply the size twice.
    EXPECT_EQ(ledge["scale"], json({2.0f, 0.5f, 1}));
    EXPECT_EQ(ledge["components"][0]["size"], json({1, 1}));
    // No SpriteRenderer existed on this object: naming one in a property is enough to add it after
    // the collider.
    EXPECT_EQ(ledge["components"][1], json({{"type", "SpriteRenderer"}, {"sprite", "sprites/ground.json"}}));
}

TEST(TiledTest, ErrorsNameMapObjectAndProperty) {
    // Each case adds one bad thing to the sample map.
    auto object = [](const char* text) {
        // The parsed object is kept inside the returned function, so the patch can be applied
        // later to a fresh map.
        return [j = json::parse(text)](json& map) { map["layers"][1]["objects"].push_back(j); };
    };
    auto mapProperty = [](const char* text) {
        return [j = json::parse(text)](json& map) { map["properties"].push_back(j); };
    };
    // Builds 20000 groups, one inside the other. The pointer moves into the newest group's empty
    // list on each pass, and stays valid because nothing more is added to the list that holds that
    // group. The converter must answer with an error and not run out of stack.
    auto deepGroups = [](json& map) {
        json* at = &map["layers"];
        for (int i = 0; i < 20000; ++i) {
            at->push_back({{"type", "group"}, {"name", "G"}, {"layers", json::array()}});
            at = &at->back()["layers"];
        }
    };
    // Here the depth hides in a property's text: 100000 opening brackets and as many closing ones.
    // The fault belongs to the property, so the error must name it and not the layer.
    auto deepProperty = [](json& map) {
        std::string deep = std::string(100000, '[') + std::string(100000, ']');
        map["layers"][1]["objects"].push_back({{"id", 9}, {"name", "X"}, {"type", "templates/prop.json"},
                                               {"properties", {{{"name", "P.list"}, {"value", deep}}}}});
    };
    struct Case {
        const char* name;
        std::function<void(json&)> patch;
        const char* object;
        const char* property;
    };
    // The last two columns are the object and the field that the error must name. A fault in the
    // map's own properties has no object, so "map" stands in its place. Names are given by hand
    // because several patches share the same object name.
    const Case cases[] = {
        {"NoComponentDot", object(R"({"id": 9, "name": "X", "type": "templates/prop.json", "properties": [{"name": "nodot", "type": "int", "value": 1}]})"), "X", "nodot"},
        {"MissingObjectReference", object(R"({"id": 9, "name": "X", "type": "templates/prop.json", "properties": [{"name": "P.ref", "type": "object", "value": 77}]})"), "X", "P.ref"},
        {"FileOutsideContent", object(R"({"id": 9, "name": "X", "type": "templates/prop.json", "properties": [{"name": "P.f", "type": "file", "value": "../../secret"}]})"), "X", "P.f"},
        {"NoKind", object(R"({"id": 9, "name": "X", "x": 0, "y": 0})"), "X", "class"},
        {"TileObject", object(R"({"id": 9, "name": "X", "gid": 5, "x": 0, "y": 0})"), "X", "gid"},
        {"PolygonOfOnePoint", object(R"({"id": 9, "name": "X", "type": "Ground", "polygon": [{"x": 0, "y": 0}]})"), "X", "polygon"},
        {"VisibleNotBool", object(R"({"id": 9, "name": "X", "type": "templates/prop.json", "visible": "x"})"), "X", "visible"},
        {"HeightAsText", object(R"({"id": 9, "name": "X", "type": "Area", "width": 10, "height": "600"})"), "X", "height"},
        {"IdAsText", object(R"({"id": "Level", "name": "X", "type": "templates/prop.json"})"), "X", "id"},
        {"PropertyTypeAnObject", object(R"({"id": 9, "name": "X", "type": "templates/prop.json", "properties": [{"name": "P.a", "type": {}, "value": 1}]})"), "X", "P.a"},
        {"IntPropertyAsText", object(R"({"id": 9, "name": "X", "type": "templates/prop.json", "properties": [{"name": "P.a", "type": "int", "value": "x"}]})"), "X", "P.a"},
        {"HugeX", object(R"({"id": 9, "name": "X", "type": "templates/prop.json", "x": 1e300})"), "X", "x"},
        {"FarY", object(R"({"id": 9, "name": "X", "type": "templates/prop.json", "y": 1e12})"), "X", "y"},
        {"HugeRotation", object(R"({"id": 9, "name": "X", "type": "templates/prop.json", "rotation": -1e39})"), "X", "rotation"},
        {"FarPolygonPoint", object(R"({"id": 9, "name": "X", "type": "Ground", "polygon": [{"x": 0, "y": 0}, {"x": 1e20, "y": 0}, {"x": 0, "y": 5}]})"), "X", "polygon"},
        {"TinyPixelsPerUnit", mapProperty(R"({"name": "pixelsPerUnit", "type": "float", "value": 1e-40})"), "map", "pixelsPerUnit"},
        {"DeepGroupLayers", deepGroups, "G", "layers"},
        {"DeepJsonProperty", deepProperty, "X", "P.list"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps one fault from hiding the next.
        json map = sampleMap();
        c.patch(map);
        try {
            convertTiledMap(map, "maps/level.json");
            // Reached only if the conversion accepted the broken map. An exception of another type
            // is not caught below and fails the test as well.
            ADD_FAILURE() << c.name;
        } catch (const ContentError& e) {
            EXPECT_EQ(e.file, "maps/level.json") << c.name;
            EXPECT_EQ(e.object, c.object) << c.name << ": " << e.what();
            EXPECT_EQ(e.field, c.property) << c.name << ": " << e.what();
        }
    }
}

TEST(TiledTest, ASceneCombinesItsMapWithItsOwnObjects) {
    namespace fs = std::filesystem;
    // The process id keeps test runs that go on at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("clamber_tiled_scene_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "maps");
    fs::create_directories(dir / "templates");
    fs::create_directories(dir / "scenes");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on disk before the world reads it. The same holds for the map and the scene below.
    std::ofstream(dir / "templates/prop.json") << R"({"name": "Prop", "components": [{"type": "TiledTestProp"}]})";
    json map = sampleMap();
    map["layers"].erase(2);  // no ground: keep this test free of physics
    std::ofstream(dir / "maps/level.json") << map.dump();
    std::ofstream(dir / "scenes/level.json")
        << R"({"maps": ["maps/level.json"], "objects": [{"name": "Shared", "components": [{"type": "TiledTestProp", "partner": "Level/Props/Flag"}]}]})";
    World world({dir});
    world.loadSceneFileNow("scenes/level.json");
    Object* flag = world.find("Level/Props/Flag");
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->tag(), "Goal");
    // The component comes from the template and the number from the map, so this shows that the
    // map's value overrides the component's default.
    EXPECT_FLOAT_EQ(flag->getComponent<Prop>()->stayTime, 3.5f);
    EXPECT_EQ(flag->getComponent<Prop>()->partner.get(), world.find("Level/Props/prop2"));
    // The reference runs the other way here, from an object in the scene file to one that came
    // from the map.
    EXPECT_EQ(world.find("Shared")->getComponent<Prop>()->partner.get(), flag);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace clamber
