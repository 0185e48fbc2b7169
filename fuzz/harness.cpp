/*
 * Prepares the process once, on the first call that needs the scratch folder, and then turns fuzz
 * input into content files and worlds that read them. Since writeInput() and newWorld() both go
 * through scratch(), the dummy drivers and the private data folder are in place before either does
 * its work.
 */
#include "harness.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>

#include "engine/app/app.h"
#include "engine/audio/audio.h"
#include "engine/services/log.h"

namespace clamber::fuzz {

namespace fs = std::filesystem;

namespace {
fs::path makeScratch() {
    // No window, no sound card, no saves in the player's own folder.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    AudioDevice::instance().setEnabled(false);
    setLogPrintLevel(LogLevel::Error);
    // The process id keeps fuzzers running side by side out of each other's files; a folder left
    // by an earlier process with the same id is emptied first.
    fs::path root = fs::temp_directory_path() / ("clamber-fuzz-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "content/fuzz");
    setDataDir(root / "data");
    return root / "content";
}
}  // namespace

const fs::path& scratch() {
    static const fs::path dir = makeScratch();
    return dir;
}

std::string writeInput(const std::string& name, const uint8_t* data, size_t size) {
    // Truncating matters because inputs reuse one name: a shorter input must not keep the tail of
    // the last. The stream closes on return, so the file is complete before a caller loads it.
    std::ofstream out(scratch() / "fuzz" / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return "fuzz/" + name;
}

std::string writeInput(const std::string& name, const std::string& text) {
    return writeInput(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

std::unique_ptr<World> newWorld() {
    auto w = std::make_unique<World>(std::vector<fs::path>{scratch(), CLAMBER_DEFAULT_CONTENT});
    w->waitForBackgroundLoads = true;
    return w;
}

void runFrames(World& world, int frames) {
    for (int i = 0; i < frames; ++i) world.frame(1.0 / 60.0);
}

void playScene(const std::string& path) {
    auto world = newWorld();
    try {
        world->loadSceneFileNow(path);
    } catch (const ContentError&) {
        return;
    }
    runFrames(*world, 3);
}

}  // namespace clamber::fuzz
