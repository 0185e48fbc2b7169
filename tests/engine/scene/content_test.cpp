/*
 * Checks how JSON content becomes objects in a world and how faults in it are reported. Scenes and
 * templates come from the fixture folder, or JSON text goes straight to buildObjects(), and the
 * results are read from Recorder components and from the journal, a log shared by the tests.
 * Building is all or nothing: an error names the file, the object and the field, and the world
 * keeps what it had. The last two tests need no world and look at content paths and the JSON
 * reader alone.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "recorder.h"

namespace clamber::test {
namespace {

const std::filesystem::path kFixture = std::filesystem::path(CLAMBER_SOURCE_DIR) / "tests/engine/scene/fixture";

class ContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        journal().clear();
        // Scenes are loaded by their index in the build list, so the list has to be there before a
        // test calls loadSceneNow().
        world.loadBuildList();
    }
    World world{{kFixture}};
};

TEST_F(ContentTest, SceneFieldsReferencesAndEvents) {
    world.loadSceneNow(0);
    Object* root = world.find("Root");
    ASSERT_NE(root, nullptr);
    auto* r = root->getComponent<Recorder>();
    EXPECT_EQ(r->value, 3);
    EXPECT_EQ(r->tint, (Color{1, 0, 0, 128.0f / 255.0f}));
    EXPECT_EQ(root->tag(), "Marker");
    EXPECT_EQ(r->friendObject.get(), world.find("Root/Child"));
    EXPECT_NEAR(world.find("Root/Child")->transform().position().x, 2, 1e-6);
    // The event was wired up in the scene file. Poking the root has to change the child's value,
    // which shows that both the target and the operation were found.
    r->onPoke.invoke();
    EXPECT_EQ(world.find("Root/Child")->getComponent<Recorder>()->value, 5);
    // The inactive child is built but not created.
    Object* sleeper = world.findByPath("Root/Sleeper");
    ASSERT_NE(sleeper, nullptr);
    EXPECT_FALSE(sleeper->activeInHierarchy());
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "sleeper.create"), 0);
}

TEST_F(ContentTest, TemplatesKeepTheirOwnReferencesAndTakeOverrides) {
    world.loadSceneNow(1);
    Object* thing = world.find("Thing2");
    ASSERT_NE(thing, nullptr);
    EXPECT_EQ(thing->tag(), "Thing");
    // Copies of a template contain parts with the same names, so a reference must lead to the part
    // of its own copy and not to a namesake elsewhere.
    EXPECT_EQ(thing->getComponent<Recorder>()->friendObject.get(), world.find("Thing2/Part"));
    EXPECT_EQ(world.find("Thing2/Part")->getComponent<Recorder>()->value, 9);
    EXPECT_NEAR(world.find("Thing2/Part")->transform().position().x, 5, 1e-6);

    Object* copy = world.instantiate("templates/thing.json", {0, -3, 0});
    EXPECT_EQ(copy->getComponent<Recorder>()->friendObject.get(), &copy->transform().child(0)->object());
    // The 9 above was an override for Thing2 alone. A later copy still gets the template's own 1,
    // so the override did not change the shared template.
    EXPECT_EQ(world.find("Thing/Part")->getComponent<Recorder>()->value, 1);

    Object* parent = world.createObject("Parent");
    parent->transform().setPosition({100, 0, 0});
    Object* under = world.instantiate(*world.assets().load<Template>("templates/thing.json"), &parent->transform());
    EXPECT_NEAR(under->transform().position().x, 100, 1e-6);  // local values kept

    Object* res = world.instantiate(*world.loadResource("Global/Thing"), {});
    EXPECT_EQ(res->name(), "ResourceThing");
}

// One faulty input and the place its error must name. The object is a path such as A/B, with ? for
// a part that has no name; an object that takes its name from a template goes by that name.
struct BadCase {
    const char* name;
    const char* json;
    const char* object;
    const char* field;
};

// GoogleTest finds this by argument lookup and uses it to print the parameter; otherwise a failure
// would show the raw bytes of the struct.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// ContentTest already derives from ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class ContentErrorTest : public ContentTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(ContentErrorTest, NamesFileObjectAndFieldAndBuildsNothing) {
    const BadCase& c = GetParam();
    journal().clear();
    // Taken before the build, so that objects left behind by a failed one show up as a difference.
    size_t before = world.objects().size();
    try {
        buildObjects(world, world.assets(), json::parse(c.json), "scenes/x.json");
        FAIL() << "no error";
    } catch (const ContentError& e) {
        EXPECT_EQ(e.file, "scenes/x.json");
        EXPECT_EQ(e.object, c.object) << e.what();
        EXPECT_EQ(e.field, c.field) << e.what();
    }
    EXPECT_EQ(world.objects().size(), before);
    EXPECT_TRUE(journal().empty());  // no hook ran on the half-built objects
}

// The number cases would slip through if values were simply narrowed: 4294967298 is 2^32 + 2 and
// would become 2 in 32 bits, and 1e39 is past the largest float, about 3.4e38. The looping
// templates would never finish loading if the loop went unnoticed. The case name becomes part of
// the test name, so it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContentErrorTest,
    ::testing::Values(
        BadCase{"UnknownType", R"([{"name":"A","components":[{"type":"Nope"}]}])", "A", "components[0]"},
        BadCase{"UnknownField", R"([{"name":"A","components":[{"type":"TestRecorder","nope":1}]}])", "A", "TestRecorder.nope"},
        BadCase{"WrongValueType", R"([{"name":"A","children":[{"name":"B","components":[{"type":"TestRecorder","value":"x"}]}]}])", "A/B", "TestRecorder.value"},
        BadCase{"MissingReference", R"([{"name":"A","components":[{"type":"TestRecorder","friend":"Ghost"}]}])", "A", "TestRecorder.friend"},
        BadCase{"BadColour", R"([{"name":"A","components":[{"type":"TestRecorder","tint":"#12"}]}])", "A", "TestRecorder.tint"},
        BadCase{"UnknownOperation", R"([{"name":"A","components":[{"type":"TestRecorder","onPoke":[{"target":"A","component":"TestRecorder","operation":"Fly"}]}]}])", "A", "TestRecorder.onPoke"},
        BadCase{"BadArgument", R"([{"name":"A","components":[{"type":"TestRecorder","onPoke":[{"target":"A","component":"TestRecorder","operation":"Add","arg":"two"}]}]}])", "A", "TestRecorder.onPoke"},
        BadCase{"BadListItem", R"([{"name":"A","components":[{"type":"TestRecorder","words":["a",2]}]}])", "A", "TestRecorder.words"},
        BadCase{"UnknownObjectKey", R"([{"name":"A","colour":1}])", "A", "colour"},
        BadCase{"BadPosition", R"([{"name":"A","position":[1]}])", "A", "position"},
        BadCase{"MissingTemplate", R"([{"name":"A","template":"templates/none.json"}])", "A", "template"},
        BadCase{"EscapingTemplate", R"([{"name":"A","template":"../secret.json"}])", "A", "template"},
        BadCase{"SelfIncludingTemplate", R"([{"name":"A","template":"templates/loop_self.json"}])", "A", "template"},
        BadCase{"MutuallyIncludingTemplates", R"([{"name":"A","children":[{"template":"templates/loop_a.json"}]}])", "A/?", "template"},
        BadCase{"IntOutOfRange", R"([{"name":"A","components":[{"type":"TestRecorder","value":4294967298}]}])", "A", "TestRecorder.value"},
        BadCase{"EnumNumberOutOfRange", R"([{"name":"A","components":[{"type":"TestRecorder","mood":2}]}])", "A", "TestRecorder.mood"},
        BadCase{"FloatOutOfRange", R"([{"name":"A","components":[{"type":"TestRecorder","speed":1e39}]}])", "A", "TestRecorder.speed"},
        BadCase{"RotationOutOfRange", R"([{"name":"A","rotation":-1e39}])", "A", "rotation"},
        BadCase{"ArgumentOutOfRange", R"([{"name":"A","components":[{"type":"TestRecorder","onPoke":[{"target":"A","component":"TestRecorder","operation":"Add","arg":4294967298}]}]}])", "A", "TestRecorder.onPoke"},
        BadCase{"OverrideOfMissingChild", R"([{"template":"templates/thing.json","set":{"Nope:TestRecorder":{"value":1}}}])", "Thing", "set.Nope:TestRecorder"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContentTest, ObjectsNestingTooDeepAreRefused) {
    // Built in place: copying a tree this deep would itself overflow the stack.
    json defs = json::array({json::object()});
    // Points at the innermost object and moves one level down on each round. The arrays above it
    // are not touched again, so the pointer stays valid.
    json* at = &defs[0];
    for (int i = 0; i < 100000; ++i) {
        (*at)["name"] = "N";
        (*at)["children"] = json::array({json::object()});
        at = &(*at)["children"][0];
    }
    size_t before = world.objects().size();
    try {
        buildObjects(world, world.assets(), defs, "scenes/x.json");
        FAIL() << "no error";
    } catch (const ContentError& e) {
        // The depth is refused with an ordinary error that can be caught; running out of stack
        // would end the whole test program.
        EXPECT_EQ(e.field, "children");
        EXPECT_NE(e.reason.find("nest deeper"), std::string::npos) << e.what();
    }
    EXPECT_EQ(world.objects().size(), before);
}

TEST_F(ContentTest, BrokenSceneLeavesTheCurrentSceneStanding) {
    world.loadSceneNow(0);
    size_t before = world.objects().size();
    try {
        // The new scene has to be built in full before the old one is dropped, or this throw would
        // leave an empty world behind.
        world.loadSceneNow(2);
        FAIL();
    } catch (const ContentError& e) {
        EXPECT_EQ(e.file, "scenes/broken.json");
        EXPECT_EQ(e.object, "Bad");
        EXPECT_EQ(e.field, "TestRecorder.value");
    }
    EXPECT_EQ(world.objects().size(), before);
    EXPECT_NE(world.find("Root"), nullptr);
    EXPECT_EQ(world.activeSceneIndex(), 0);
}

TEST(ContentPaths, NoPathLeavesTheContentFolder) {
    EXPECT_EQ(normaliseContentPath("scenes/./a.json"), "scenes/a.json");
    EXPECT_EQ(normaliseContentPath("a//b"), "a/b");
    // An empty string means refused. Even a/.. is refused, although it would lead no further than
    // the content folder itself.
    for (const char* bad : {"../x", "a/../../x", "a/..", "/etc/passwd", "C:/x", "a\\b", ""})
        EXPECT_EQ(normaliseContentPath(bad), "") << bad;
    Assets assets({kFixture});
    // This file does exist beside the fixture folder, so the throw comes from the path and not
    // from a missing file.
    EXPECT_THROW(assets.resolve("../content_test.cpp"), ContentError);
    EXPECT_NO_THROW(assets.resolve("build.json"));
}

TEST(ContentJson, FaultsNameTheFileAndTheField) {
    struct Case {
        const char* name;
        std::string text;
        // Text and field are strings rather than literals because the deep case puts both together
        // at run time.
        std::string field;
        const char* says;
    };
    std::string deepField;
    // The outer object is level 1 and the array in a is level 2, so a followed by k times [0] is
    // level k + 2. With k = kJsonDepth - 1 that is the first level past the limit, where reading
    // must stop.
    for (int i = 0; i < ContentLimits::kJsonDepth - 1; ++i) deepField += "[0]";
    // In the first case the closing brace stands where the first item was due, so the field is
    // objects[0]. The number -1e400 does not fit a double, whose largest value is about 1.8e308.
    // The reason is compared in part, so its wording may go on after these words.
    const Case cases[] = {
        {"Syntax", R"({"objects": [ })", "objects[0]", "not valid JSON"},
        {"NumberTooLarge", R"({"objects": [{"name": "A", "position": [0, -1e400]}]})", "objects[0].position[1]",
         "the number -1e400 is too large"},
        {"NestsTooDeep", "{\"a\": " + std::string(100000, '[') + std::string(100000, ']') + "}", "a" + deepField,
         "nest deeper than"},
    };
    // The process id keeps test programs that run at the same time from sharing bad.json.
    auto dir = std::filesystem::temp_directory_path() / ("clamber_content_json_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    Assets assets({dir});
    for (const Case& c : cases) {
        { std::ofstream(dir / "bad.json") << c.text; }
        try {
            assets.readJson("bad.json");
            ADD_FAILURE() << c.name;
        } catch (const ContentError& e) {
            EXPECT_EQ(e.file, "bad.json") << c.name;
            EXPECT_EQ(e.field, c.field) << c.name;
            EXPECT_NE(e.reason.find(c.says), std::string::npos) << c.name << ": " << e.what();
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace clamber::test
