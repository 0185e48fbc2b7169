/*
 * Checks the blackboard, a list of named and typed variables, from saving to use in content. The
 * first tests take it through its text form: a full round trip, loading that either succeeds or
 * changes nothing, and salvage that keeps what it can from damaged text. The next ones cover
 * conversion on get and set and the identity of stored lists. The last two build the blackboard as
 * a component from JSON declarations. An enum registered at start-up serves the enum cases
 * throughout.
 */
#include "engine/graph/blackboard.h"
#include "engine/scene/world.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace clamber {
namespace {

// The values are 0 to 2, so 3 and the name Fourth serve below as values outside the enum.
enum class TestMode { First, Second, Third };
}  // namespace
// A specialization has to stand in a namespace that encloses its template, so the unnamed
// namespace is closed here and opened again after it.
template <>
struct EnumNames<TestMode> {
    static constexpr std::array names{"First", "Second", "Third"};
};
namespace {

// The constructor of this global registers the enum before main starts the tests; the type name
// "enum:TestMode" depends on it.
struct RegisterTestEnum {
    RegisterTestEnum() { registerEnum<TestMode>("TestMode"); }
} registerTestEnum;

// Turns a type name into a TypeSpec; a name that does not parse is reported as a failure of the
// calling test.
TypeSpec spec(const char* name) {
    TypeSpec t;
    EXPECT_TRUE(TypeSpec::parse(name, t)) << name;
    return t;
}

// One variable of every type that survives saving with its value.
void fillEveryType(Blackboard& bb) {
    bb.add("b", true);
    bb.add("i", int32_t{-42});
    bb.add("f", 0.1f);
    // JSON has no number for infinity, so this checks that the saved form has its own way to carry
    // it.
    bb.add("fInf", std::numeric_limits<float>::infinity());
    // Quotes, backslashes, control characters and a two-byte UTF-8 letter each need correct
    // treatment in JSON text.
    bb.add("s", std::string("quote \" slash \\ line\n tab\t ctl\x01 utf8 \xc3\xa9"));
    bb.add("l", StringList{"110", "", "a,b"});
    bb.add("v2", Vec2{1.5f, -2});
    bb.add("v3", Vec3{1, 2, 3});
    bb.add("v4", Vec4{1, 2, 3, 4});
    bb.add("q", Quat{0, 0, 0.70710677f, 0.70710677f});
    bb.add("c", Color{0.25f, 0.5f, 0.75f, 1});
    bb.add("r", Rect{1, 2, 3, 4});
    bb.add("bo", Bounds{{1, 2, 3}, {4, 5, 6}});
    bb.add("ray", Ray{{0, 1, 0}, {1, 0, 0}});
    // The top bit is set, so a trip through a signed 32-bit number would show.
    bb.add("lm", LayerMask{0x80000001u});
    bb.add("ck", CurveKey{0.5f, 1, -1, 2});
    bb.add("d", 0.1);
    // This is -(2^53 + 1), the first whole number of that sign that a double cannot hold; saving
    // through a double would change it.
    bb.add("i64", int64_t{-9007199254740993});
    bb.add("u", uint32_t{4294967295u});
    bb.add("e", TestMode::Third);
}

TEST(Blackboard, SavedTextGivesBackEveryVariableWithTypeAndValue) {
    Blackboard saved;
    fillEveryType(saved);
    Object* none = nullptr;
    // A null reference is the one object value that can come back equal, since references are
    // saved as null.
    saved.add("o", Value(none));
    std::string text = saved.serialize();
    EXPECT_EQ(text.find('\n'), std::string::npos) << "compact text";

    Blackboard loaded;
    // Not in the saved text, so it has to disappear; the equal sizes below prove that it did.
    loaded.add("stale", 1.0f);
    std::string why;
    ASSERT_TRUE(loaded.deserialize(text, true, &why)) << why;
    ASSERT_EQ(loaded.size(), saved.size());
    // Comparing by position also checks that the order of the variables is kept.
    for (size_t k = 0; k < saved.size(); ++k) {
        const auto& a = saved.variables()[k];
        const auto& b = loaded.variables()[k];
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.type, b.type) << a.name;
        EXPECT_TRUE(a.value == b.value) << a.name << ": " << a.value.toText() << " vs " << b.value.toText();
    }
    // Saving the loaded variables must give the same text, so repeated saves do not drift.
    EXPECT_EQ(loaded.serialize(), text);
    EXPECT_EQ(loaded.toJson(), json::parse(text));

    // Bytes that are not UTF-8 in a name or a text (a save edited by hand)
    // go through as they are, also into JSON.
    const std::string odd = "{\"variables\":[{\"name\":\"N\xff\",\"type\":\"string\",\"value\":\"\xfe\"}]}";
    // The bytes 0xff and 0xfe never occur in valid UTF-8, which makes them a sure test of text
    // that a strict JSON writer would refuse.
    Blackboard bytes;
    ASSERT_TRUE(bytes.deserialize(odd));
    EXPECT_EQ(bytes.serialize(), odd);
    json j = bytes.toJson();
    EXPECT_EQ(j["variables"][0]["name"], "N\xff");
    EXPECT_EQ(j["variables"][0]["value"], "\xfe");

    // NaN never equals itself, so it is checked apart.
    Blackboard nan;
    nan.add("n", std::numeric_limits<float>::quiet_NaN());
    Blackboard back;
    ASSERT_TRUE(back.deserialize(nan.serialize()));
    EXPECT_TRUE(std::isnan(back.get<float>("n")));
}

// An object variable keeps its name and type in the text, but its value is written as null and
// reads back as a null reference.
TEST(Blackboard, ObjectReferencesAreSavedWithoutATable) {
    Blackboard bb;
    bb.add("target", TypeSpec{ValueType::Object, {}});
    std::string text = bb.serialize();
    EXPECT_NE(text.find("\"value\":null"), std::string::npos) << text;
    Blackboard back;
    ASSERT_TRUE(back.deserialize(text));
    EXPECT_EQ(back.find("target")->type.kind, ValueType::Object);
    EXPECT_EQ(back.get<Object*>("target"), nullptr);
}

// Variables that the text does not name are dropped or kept by the flag. For those it does name,
// the saved type wins: Energy changes from int to string in both cases.
TEST(Blackboard, RemoveMissingLeavesExactlyTheSavedVariables) {
    Blackboard source;
    source.add("Energy", std::string("five"));  // type differs from the target's
    source.add("Added", int32_t{7});
    std::string text = source.serialize();

    struct Case {
        bool removeMissing;
        std::vector<std::string> names;
    };
    // Without removal the existing variables keep their places and new ones go to the end, hence
    // Old, Energy, Added.
    for (Case c : {Case{true, {"Energy", "Added"}}, Case{false, {"Old", "Energy", "Added"}}}) {
        Blackboard bb;
        bb.add("Old", 1.0f);
        bb.add("Energy", int32_t{3});
        ASSERT_TRUE(bb.deserialize(text, c.removeMissing));
        std::vector<std::string> names;
        for (auto& v : bb.variables()) names.push_back(v.name);
        EXPECT_EQ(names, c.names) << "removeMissing " << c.removeMissing;
        EXPECT_EQ(bb.find("Energy")->type.kind, ValueType::String);
        EXPECT_EQ(bb.get<std::string>("Energy"), "five");
        EXPECT_EQ(bb.get<int>("Added"), 7);
    }
}

// Loading is all or nothing: one bad variable rejects the whole text. Some cases are well-formed
// JSON whose value does not fit the type: 3000000000 is above the int limit of 2147483647, 1e39 is
// above the float limit of about 3.4e38, and 3 is past the last TestMode value.
TEST(Blackboard, UnreadableTextChangesNothingAndSaysWhy) {
    const char* bad[] = {
        "",
        "not json",
        "[1,2]",
        "{\"vars\":[]}",
        "{\"variables\":5}",
        "{\"variables\":[{\"name\":\"A\",\"type\":\"nosuchtype\",\"value\":1}]}",
        "{\"variables\":[{\"name\":\"A\",\"type\":\"int\",\"value\":\"x\"}]}",
        "{\"variables\":[{\"name\":\"A\",\"type\":\"int\",\"value\":3000000000}]}",
        "{\"variables\":[{\"name\":\"A\",\"type\":\"list\",\"value\":[\"a\",1]}]}",
        "{\"variables\":[{\"name\":\"A\",\"type\":\"vec3\",\"value\":[1]}]}",
        "{\"variables\":[{\"name\":\"A\",\"type\":\"int\",\"value\":1},{\"name\":\"A\",\"type\":\"int\"}]}",
        "{\"variables\":[{\"type\":\"int\",\"value\":1}]}",
        "{\"variables\":[{\"name\":\"A\",\"type\":\"enum:NoSuchEnum\",\"value\":1}]}",
        "{\"variables\":[{\"name\":\"A\",\"type\":\"enum:TestMode\",\"value\":\"Fourth\"}]}",
        "{\"variables\":[{\"name\":\"A\",\"type\":\"enum:TestMode\",\"value\":3}]}",
        "{\"variables\":[{\"name\":\"A\",\"type\":\"int\",\"value\":1.5}]}",
        "{\"variables\":[{\"name\":\"A\",\"type\":\"uint\",\"value\":-1}]}",
        "{\"variables\":[{\"name\":\"A\",\"type\":\"float\",\"value\":1e39}]}",
    };
    Blackboard bb;
    // The board starts full, so that a partly applied load or an early clearing would show in the
    // comparison.
    fillEveryType(bb);
    std::string before = bb.serialize();
    for (const char* text : bad) {
        std::string why;
        EXPECT_FALSE(bb.deserialize(text, true, &why)) << text;
        EXPECT_FALSE(why.empty()) << text;
        EXPECT_EQ(bb.serialize(), before) << text;
    }
}

// Salvage differs from deserialize in that it reads variable by variable: a bad one adds a fault
// and is left out, and reading goes on behind it where the text allows.
TEST(Blackboard, SalvageKeepsEveryVariableThatReadsAndNamesEachFault) {
    const std::string a = R"({"name":"A","type":"int","value":1})";
    const std::string b = R"({"name":"B","type":"string","value":"b"})";
    auto record = [](const std::string& vars) { return "{\"variables\":[" + vars + "]}"; };
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> names;   // variables read, in order
        std::vector<std::string> faults;  // a part of each fault, in order
    };
    // The two cut cases rely on lengths: the opening text before the first variable has 14
    // characters and variable A has 35. Cutting at 49 ends right after A. Cutting at 66 leaves the
    // comma and the first 16 characters of B, enough to hold its name, so the fault can name it.
    // Variables without a readable name are counted from 0 in the messages.
    const std::vector<Case> cases = {
        {"whole", record(a + "," + b), {"A", "B"}, {}},
        {"another layout", "{ \"variables\": [\n {\"value\": 1, \"type\": \"int\", \"name\": \"A\"},\n " + b + "\n] }",
         {"A", "B"}, {}},
        {"a fraction for an int", record(a + R"(,{"name":"C","type":"int","value":123.5},)" + b), {"A", "B"},
         {"variable 'C': expected a whole number"}},
        {"a text for an int", record(R"({"name":"C","type":"int","value":"12"},)" + a), {"A"}, {"variable 'C'"}},
        {"an unknown type", record(a + R"(,{"name":"C","type":"money","value":1})"), {"A"}, {"variable 'C': unknown type"}},
        {"a broken variable between good ones", record(a + R"(,{"name":"C","type":"int","value":12x},)" + b), {"A", "B"},
         {"variable 'C' is not valid JSON"}},
        {"cut off inside a variable", record(a + "," + b).substr(0, 66), {"A"}, {"cut off in variable 'B'"}},
        {"cut off after a variable", record(a + "," + b).substr(0, 14 + a.size()), {"A"}, {"cut off after variable 0"}},
        {"saved twice", record(a + "," + R"({"name":"A","type":"int","value":2})"), {"A"}, {"'A' is saved twice"}},
        {"a text that is not valid UTF-8", record(a + R"(,{"name":"S","type":"string","value":"caf)" + "\xe9\xff" + R"("})"),
         {"A", "S"}, {}},
        {"not JSON", "garbage", {}, {"not a saved blackboard"}},
        {"no variables", R"({"vars":[]})", {}, {"no 'variables'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Blackboard::Variable> vars;
        std::vector<std::string> faults;
        // The result is true only for text without faults; text that yields some variables and a
        // fault still gives false.
        EXPECT_EQ(Blackboard::salvage(c.text, vars, faults), c.faults.empty());
        std::vector<std::string> names;
        for (auto& v : vars) names.push_back(v.name);
        EXPECT_EQ(names, c.names);
        // Asserted before the loop, because the loop reads c.faults at the same positions.
        ASSERT_EQ(faults.size(), c.faults.size()) << (faults.empty() ? "" : faults[0]);
        for (size_t i = 0; i < faults.size(); ++i) EXPECT_NE(faults[i].find(c.faults[i]), std::string::npos) << faults[i];
    }
    // The values that read are the saved ones.
    std::vector<Blackboard::Variable> vars;
    std::vector<std::string> faults;
    // The fraction makes C unreadable as an int, so B is the only variable left, and its value is
    // checked here as well as its name.
    Blackboard::salvage(record(R"({"name":"C","type":"int","value":1.5},)" + b), vars, faults);
    ASSERT_EQ(vars.size(), 1u);
    EXPECT_EQ(vars[0].value.as<std::string>(), "b");
}

// Conversion does not fail: where no sensible value exists the result is the target type's
// default.
TEST(Blackboard, GetConvertsByTheDocumentedRules) {
    struct Case {
        Value stored;
        const char* as;
        Value expected;
    };
    // Floats lose their fraction toward zero, so -2.9 gives -2, while a float outside the int
    // range or NaN gives 0. A negative int wraps as a uint. Text has to be a number from its first
    // character, so " 12" gives 0. Vectors fill missing parts with 0, but a vec3 turned into a
    // quat gets 1 as its fourth part.
    const Case cases[] = {
        {2.9f, "int", int32_t{2}},
        {-2.9f, "int", int32_t{-2}},
        {1e20f, "int", int32_t{0}},
        {std::numeric_limits<float>::quiet_NaN(), "int", int32_t{0}},
        {int32_t{3}, "float", 3.0f},
        {int32_t{-1}, "uint", uint32_t{4294967295u}},
        {true, "int", int32_t{1}},
        {int32_t{0}, "bool", false},
        {0.5f, "bool", true},
        {"12", "int", int32_t{12}},
        {" 12", "int", int32_t{0}},
        {"2.5", "float", 2.5f},
        {"TRUE", "bool", true},
        {"abc", "int", int32_t{0}},
        {int32_t{3}, "string", "3"},
        {0.5f, "string", "0.5"},
        {false, "string", "false"},
        {StringList{"a", "b"}, "string", "a,b"},
        {TestMode::Second, "int", int32_t{1}},
        {TestMode::Second, "string", "Second"},
        {int32_t{2}, "enum:TestMode", Value(TestMode::Third)},
        {Vec2{1, 2}, "vec3", Vec3{1, 2, 0}},
        {Vec3{1, 2, 3}, "vec2", Vec2{1, 2}},
        {Vec3{1, 2, 3}, "quat", Quat{1, 2, 3, 1}},
        {Vec4{1, 2, 3, 4}, "color", Color{1, 2, 3, 4}},
        {"abc", "list", StringList{}},
        {int32_t{5}, "vec2", Vec2{}},
        {Value(), "int", int32_t{0}},
        {Value(), "quat", Quat{}},
    };
    for (const Case& c : cases) {
        Blackboard bb;
        bb.add("v", c.stored);
        // The stored value is fetched in its own type and converted afterwards, so the variable
        // itself keeps its type.
        Value got = bb.getValue("v").convert(spec(c.as));
        EXPECT_TRUE(got == c.expected) << c.stored.toText() << " as " << c.as << " gave " << got.toText();
    }
    Blackboard bb;
    bb.add("f", 7.75f);
    EXPECT_EQ(bb.get<int>("f"), 7);
    EXPECT_EQ(bb.get<std::string>("f"), "7.75");
    // 7.75 becomes 7 and is then taken as the enum's number, although TestMode ends at 2. Getting
    // does not check the range; loading saved text does.
    EXPECT_EQ(bb.get<TestMode>("f"), static_cast<TestMode>(7));
    EXPECT_EQ(bb.get<int>("missing"), 0);
    EXPECT_EQ(bb.get<std::string>("missing"), "");
}

// The variable's type is fixed when it is added. A later set converts to it, so 2.7 is stored in
// an int as 2, and setting an unknown name returns false.
TEST(Blackboard, SetStoresInTheVariablesOwnTypeAndNeverAdds) {
    Blackboard bb;
    bb.add("Energy", int32_t{3});
    bb.add("Name", std::string("x"));
    EXPECT_TRUE(bb.set("Energy", 2.7f));
    EXPECT_EQ(bb.find("Energy")->type.kind, ValueType::Int);
    EXPECT_EQ(bb.get<int>("Energy"), 2);
    EXPECT_TRUE(bb.set("Name", int32_t{12}));
    EXPECT_EQ(bb.get<std::string>("Name"), "12");
    EXPECT_FALSE(bb.set("Missing", int32_t{1}));
    EXPECT_FALSE(bb.has("Missing"));
    EXPECT_TRUE(bb.has("Name"));
    EXPECT_FALSE(bb.has("name")) << "names match exactly";
}

TEST(Blackboard, AListIsTheStoredListItself) {
    Blackboard bb;
    bb.add("LevelRecords", StringList{"0", "0", "0"});
    // The pointer leads to the stored list, so a change through it needs no set to show in get and
    // in the saved text.
    StringList* records = bb.getList("LevelRecords");
    ASSERT_NE(records, nullptr);
    (*records)[1] = "110";
    EXPECT_EQ(bb.get<StringList>("LevelRecords")[1], "110");
    EXPECT_NE(bb.serialize().find("\"110\""), std::string::npos);
    // The value returned by getValue shares the same list, so the entry added through it is seen
    // through records too.
    bb.getValue("LevelRecords").list()->push_back("100");
    EXPECT_EQ(records->size(), 4u);

    // The list object outlives set, re-adding and loading saved text.
    bb.set("LevelRecords", StringList{"1"});
    // Holders of the pointer depend on this: set replaces the contents of the list and keeps the
    // list object.
    EXPECT_EQ(bb.getList("LevelRecords"), records);
    EXPECT_EQ(*records, StringList{"1"});
    Blackboard other;
    other.add("LevelRecords", StringList{"x", "y"});
    ASSERT_TRUE(bb.deserialize(other.serialize()));
    EXPECT_EQ(bb.getList("LevelRecords"), records);
    EXPECT_EQ(*records, (StringList{"x", "y"}));
    EXPECT_EQ(other.getList("LevelRecords")->size(), 2u) << "loading does not share lists between blackboards";
    records->push_back("z");
    EXPECT_EQ(other.getList("LevelRecords")->size(), 2u);

    EXPECT_EQ(bb.getList("Missing"), nullptr);
    bb.add("n", int32_t{1});
    // Null stands for a variable of another type as well as for a missing one, so callers have to
    // check the pointer.
    EXPECT_EQ(bb.getList("n"), nullptr);
}

}  // namespace
}  // namespace clamber

namespace clamber {
namespace {

// A declaration without a value, such as MoveDir, starts at its type's default.
TEST(BlackboardComponent, ContentDeclaresTheInitialVariables) {
    World world;
    json defs = json::parse(R"([
        {"name": "Hand", "components": [{"type": "Blackboard", "variables": [
            {"name": "IsGrab", "type": "bool", "value": true},
            {"name": "MoveDir", "type": "vec2"},
            {"name": "Body", "type": "object", "value": "Body"}]}]},
        {"name": "Body"}
    ])");
    auto roots = world.adopt(buildObjects(world, world.assets(), defs, "test.json"));
    auto* bb = roots[0]->getComponent<Blackboard>();
    ASSERT_NE(bb, nullptr);
    EXPECT_TRUE(bb->get<bool>("IsGrab"));
    EXPECT_EQ(bb->get<Vec2>("MoveDir"), Vec2{});
    // Hand refers to Body before Body is declared, so the name has to be resolved after both
    // objects exist.
    EXPECT_EQ(bb->get<Object*>("Body"), roots[1]);
}

// Declared values are checked strictly: 3 is no bool here, although get would convert a stored int
// to one. The message has to lead the content's author to the file, object, field and variable.
TEST(BlackboardComponent, ABadDeclarationNamesObjectFieldAndVariable) {
    World world;
    json defs = json::parse(R"([{"name": "Hand", "components": [{"type": "Blackboard", "variables": [
            {"name": "IsGrab", "type": "bool", "value": 3}]}]}])");
    try {
        buildObjects(world, world.assets(), defs, "test.json");
        FAIL() << "loaded";
    } catch (const ContentError& e) {
        std::string what = e.what();
        EXPECT_NE(what.find("test.json"), std::string::npos) << what;
        EXPECT_NE(what.find("Hand"), std::string::npos) << what;
        EXPECT_NE(what.find("variables"), std::string::npos) << what;
        EXPECT_NE(what.find("IsGrab"), std::string::npos) << what;
    }
    // A failed build must not leave half-made objects in the world.
    EXPECT_EQ(world.objects().size(), 0u);
}

}  // namespace
}  // namespace clamber
