#include "engine/app/watch.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "engine/scene/world.h"
#include "engine/services/log.h"
#include "engine/ui/text.h"

namespace clamber {

namespace fs = std::filesystem;

namespace {

constexpr int kBannerFontSize = 26;
constexpr size_t kBannerLineLength = 110;  // characters; the label does not wrap by itself

// Breaks a message into lines at spaces (a word longer than a line stays whole).
std::string wrapLines(const std::string& text, size_t width) {
    std::string out, line;
    size_t i = 0;
    while (i < text.size()) {
        size_t j = text.find(' ', i);
        if (j == std::string::npos) j = text.size();
        std::string word = text.substr(i, j - i);
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + '\n';
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        i = j + 1;
    }
    return out + line;
}

}  // namespace

ContentWatcher::ContentWatcher(World& world) : world_(world) { world_.assets().noteReads(true); }

ContentWatcher::~ContentWatcher() { world_.assets().noteReads(false); }

ContentWatcher::Stamp ContentWatcher::stampOf(const fs::path& file) {
    Stamp s;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return s;
    s.size = fs::file_size(file, ec);
    if (ec) return s;
    s.written = fs::last_write_time(file, ec);
    s.exists = !ec;
    return s;
}

void ContentWatcher::tick(double realSeconds) {
    sinceLook_ += realSeconds;
    if (sinceLook_ < kInterval) return;
    sinceLook_ = 0;
    poll();
}

ContentWatcher::Poll ContentWatcher::poll() {
    bool changing = false;
    for (const auto& [path, file] : world_.assets().readFiles()) {
        const Stamp now = stampOf(file);
        auto [it, first] = stamps_.emplace(path, now);
        if (first || it->second == now) continue;  // a file seen for the first time is as it was read
        it->second = now;
        settling_.insert(path);
        changing = true;
    }
    // An editor that writes in several goes is given one look to finish.
    if (changing) return Poll::Waiting;
    if (settling_.empty()) return Poll::Unchanged;
    std::vector<std::string> changed(settling_.begin(), settling_.end());
    settling_.clear();
    return reload(changed);
}

ContentWatcher::Poll ContentWatcher::reload(const std::vector<std::string>& changed) {
    pending_.insert(changed.begin(), changed.end());
    const std::string scene = world_.activeSceneName();
    if (scene.empty()) return Poll::Unchanged;  // nothing on screen yet: the first load reads them anyway
    std::string what = changed.front();
    if (changed.size() > 1) what += " and " + std::to_string(changed.size() - 1) + " more";

    // The cached copies of the changed files go, so the scene reads them
    // again; they come back when the new versions do not load.
    Assets::Taken old = world_.assets().take({pending_.begin(), pending_.end()});
    try {
        world_.loadSceneFileNow(scene, world_.activeSceneIndex());
    } catch (const std::exception& e) {
        world_.assets().putBack(std::move(old));
        logError(std::string("watch: ") + what + " changed, the scene stays as it was: " + e.what());
        showError(e.what());
        return Poll::Failed;
    }
    pending_.clear();
    error_.clear();
    if (bannerRoot_) bannerRoot_->setActive(false);
    logInfo("watch: " + what + " changed, " + scene + " reloaded");
    return Poll::Reloaded;
}

const Text* ContentWatcher::banner() const {
    return bannerRoot_ && bannerRoot_->activeSelf() ? bannerText_ : nullptr;
}

void ContentWatcher::showError(const std::string& message) {
    error_ = message;
    if (!bannerRoot_) {
        // An overlay of its own above every canvas of the game, kept across
        // scene loads, that lets the pointer through.
        bannerRoot_ = world_.createObject("WatchBanner");
        rectOf(*bannerRoot_);
        auto* canvas = bannerRoot_->addComponent<Canvas>();
        canvas->sortingOrder = 32000;
        canvas->raycast = false;
        Object* panel = world_.createObject("Panel", &bannerRoot_->transform());
        bannerPanel_ = &rectOf(*panel);
        bannerPanel_->setAnchors({0, 1}, {1, 1});
        bannerPanel_->setPivot({0.5f, 1});
        bannerPanel_->setAnchoredPosition(Vec2{0, 0});
        auto* back = panel->addComponent<Image>();
        back->color = {0.55f, 0.05f, 0.05f, 0.92f};
        back->raycastTarget = false;
        Object* label = world_.createObject("Label", &panel->transform());
        RectTransform& lr = rectOf(*label);
        lr.setAnchors({0, 0}, {1, 1});
        lr.setSizeDelta({-40, -20});
        lr.setAnchoredPosition(Vec2{0, 0});
        bannerText_ = label->addComponent<Text>();
        bannerText_->fontSize = kBannerFontSize;
        bannerText_->alignment = TextAnchor::UpperLeft;
        world_.keepAlive(bannerRoot_);
    }
    std::string text = wrapLines("Map not reloaded: " + message, kBannerLineLength);
    const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    bannerText_->setText(std::move(text));
    bannerPanel_->setSizeDelta({0, static_cast<float>(lines) * kBannerFontSize * 1.25f + 24});
    bannerRoot_->setActive(true);
}

}  // namespace clamber
