// The game's behaviours, graph nodes and start-up hooks register themselves
// from the files of src/game/; this file keeps the library whole while it
// is still small.
namespace clamber {
int clamberGameLibraryVersion = 1;
}
