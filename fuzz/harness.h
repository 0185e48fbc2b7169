// What the fuzz harnesses share (make fuzz, docs/content.md): a headless
// process with SDL's dummy drivers and a data folder of its own, and a
// scratch content folder in front of the shipped content, where each input
// is written as a content file so that it is read the way the game reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/scene/world.h"

namespace clamber::fuzz {

// The scratch content folder (made on first use).
const std::filesystem::path& scratch();
// Writes bytes as a scratch content file; returns its content path ("fuzz/<name>").
std::string writeInput(const std::string& name, const uint8_t* data, size_t size);
std::string writeInput(const std::string& name, const std::string& text);
// A world that reads the scratch folder first, then the shipped content.
std::unique_ptr<World> newWorld();
// Runs frames of a sixtieth of a second.
void runFrames(World& world, int frames);
// Loads a scene file into a new world and runs it for three frames; a file
// that fails to load (a ContentError) ends the run there.
void playScene(const std::string& path);
// An asset, or null when it fails to load with a ContentError.
template <class A>
std::shared_ptr<A> loadOrNull(World& world, const std::string& path) {
    try {
        return world.assets().load<A>(path);
    } catch (const ContentError&) {
        return nullptr;
    }
}

}  // namespace clamber::fuzz
