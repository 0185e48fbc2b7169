/*
 * Checks how command-line options are registered, listed in the help and parsed. Both tests go
 * through a helper that builds an argv from strings. One adds an option of its own and follows it
 * from the help text to its handler; the other feeds bad arguments and looks for the wording of
 * the error.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "engine/app/app.h"

namespace clamber {
namespace {

// args is a copy owned by this call, and argv points into its strings, so the program name has to
// be inserted before the pointers are taken.
bool parse(std::vector<std::string> args, AppOptions& o, std::string& error) {
    args.insert(args.begin(), "clamber");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return parseOptions(static_cast<int>(argv.size()), argv.data(), o, error);
}

TEST(AppOptions, HelpHasALineForEveryOptionAddedAnywhere) {
    std::string seen;
    addAppOption({"--test-colour", "NAME", "paints the test in NAME", [&](const std::string& v, AppOptions&) {
                      seen = v;
                      // An empty string means the value was accepted; the parse below succeeds
                      // with it.
                      return std::string();
                  }});
    const std::string help = appHelp();
    std::istringstream lines(help);
    std::string line;
    std::vector<std::string> names;
    std::getline(lines, line);  // usage
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        names.push_back(name);
        // The line must exceed its first word by more than ten characters, so a bare option name
        // fails.
        EXPECT_GT(line.size(), name.size() + 10) << "no help text: " << line;
    }
    for (const char* want : {"--help", "--headless", "--scene", "--frames", "--seed", "--data-dir", "--content",
                             "--scenario", "--platform", "--watch", "--list-nodes", "--graph-dot", "--test-colour"})
        EXPECT_EQ(std::count(names.begin(), names.end(), want), 1) << want << " in\n" << help;
    EXPECT_NE(help.find("--test-colour NAME"), std::string::npos);

    AppOptions o;
    std::string error;
    // --headless stands directly before another option, which shows that it does not swallow the
    // next word as its value.
    ASSERT_TRUE(parse({"--headless", "--test-colour", "red", "--frames", "12", "--watch"}, o, error)) << error;
    EXPECT_EQ(seen, "red");
    EXPECT_TRUE(o.headless);
    EXPECT_TRUE(o.watch);
    EXPECT_EQ(o.frames, 12);
}

TEST(AppOptions, BadOptionsAreNamed) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--fly"}, "unknown option '--fly'"},
        {{"--scene"}, "--scene needs a value (N|NAME)"},
        {{"--frames", "-3"}, "--frames takes a whole number, not '-3'"},
        {{"--seed", "x"}, "--seed takes a whole number, not 'x'"},
        {{"--platform", "toaster"}, "--platform takes android, iphone or desktop"},
    };
    // Fresh options and a fresh error for each case keep an earlier message from satisfying a
    // later one.
    for (const Case& c : cases) {
        AppOptions o;
        std::string error;
        EXPECT_FALSE(parse(c.args, o, error)) << c.args[0];
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace clamber
