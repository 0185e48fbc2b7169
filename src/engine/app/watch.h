// Hot reload for level authors (clamber --watch, docs/tiled.md).
//
// The watcher notes every content JSON file the game reads (scenes, Tiled
// maps, templates) and, a few times a second, looks at their sizes and
// modification times. When one changed, and stayed so for one more look (a
// file half written is not read), the scene on screen is loaded again from
// the files as they are now: a level starts over with its new layout, in
// the same window. A file that does not load leaves the scene as it was
// and its cached templates too; the error goes to the log and to a red
// banner across the top of the screen until a reload succeeds.
//
//   ContentWatcher watcher(world);   // before the first file is read
//   ... each frame: watcher.tick(realSeconds);
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace clamber {

class Object;
class RectTransform;
class Text;
class World;

class ContentWatcher {
public:
    static constexpr double kInterval = 0.25;  // seconds of real time between looks

    explicit ContentWatcher(World& world);
    ~ContentWatcher();
    ContentWatcher(const ContentWatcher&) = delete;
    ContentWatcher& operator=(const ContentWatcher&) = delete;

    enum class Poll {
        Unchanged,
        Waiting,  // a file changed since the last look: it is read at the next
        Reloaded,
        Failed,   // the scene stays as it was; error() says why
    };
    // Looks at the files once; reloads the scene when one changed at the
    // look before and not since.
    Poll poll();
    // Polls once every kInterval seconds of real time.
    void tick(double realSeconds);

    // Why the last reload failed; empty after a good one.
    const std::string& error() const { return error_; }
    // The banner's label while it shows an error, else null.
    const Text* banner() const;

private:
    struct Stamp {
        bool exists = false;
        uintmax_t size = 0;
        std::filesystem::file_time_type written;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp stampOf(const std::filesystem::path& file);
    Poll reload(const std::vector<std::string>& changed);
    void showError(const std::string& message);

    World& world_;
    std::map<std::string, Stamp> stamps_;  // by content path
    // Files changed on disk whose new version is not in use: a reload that
    // failed kept the old ones, so the next reload reads them again.
    std::set<std::string> pending_;
    std::set<std::string> settling_;  // changed at the last look
    std::string error_;
    double sinceLook_ = 0;
    Object* bannerRoot_ = nullptr;
    RectTransform* bannerPanel_ = nullptr;
    Text* bannerText_ = nullptr;
};

}  // namespace clamber
