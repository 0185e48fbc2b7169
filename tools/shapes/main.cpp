// Rasterises every shape sprite of the content at build time, so that the
// game reads the pixels instead of working them out on every start.
//
//   shapes <content dir> <generated dir>
//
// Each sprite file with a "shape" becomes <generated dir>/shapes/<hash>.rgba,
// named by a hash of its description (see shapeRasterPath in
// engine/render/render.h); the game checks the name and the size before it
// uses one and rasterises the shape itself when there is none. A file that
// fails to parse or to rasterise is left to the game, which reports it.
#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/render/render.h"

namespace fs = std::filesystem;
using clamber::json;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: shapes <content dir> <generated dir>\n");
        return 2;
    }
    const fs::path content = argv[1], out = fs::path(argv[2]) / "shapes";
    std::error_code ec;
    fs::create_directories(out, ec);
    if (ec) {
        std::fprintf(stderr, "shapes: cannot make %s: %s\n", out.c_str(), ec.message().c_str());
        return 1;
    }
    int written = 0;
    for (const auto& entry : fs::recursive_directory_iterator(content)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const json desc = json::parse(text.str(), nullptr, false);
        if (!desc.is_object() || !desc.contains("shape") || desc.contains("image")) continue;
        const std::string name = fs::relative(entry.path(), content).generic_string();
        try {
            auto tex = clamber::rasteriseShape(desc, name);
            const fs::path file = fs::path(argv[2]) / clamber::shapeRasterPath(desc);
            std::string why;
            if (!clamber::writeShapeRaster(*tex, file, &why)) {
                std::fprintf(stderr, "shapes: %s: %s\n", name.c_str(), why.c_str());
                return 1;
            }
            ++written;
        } catch (const clamber::ContentError&) {
            // The game reports it when the sprite is loaded.
        }
    }
    std::printf("shapes: %d shape sprites rasterised\n", written);
    return 0;
}
