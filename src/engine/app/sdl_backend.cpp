// The windowed back end: an SDL window and renderer, events into input,
// frame pacing, and a screenshot on request.
//
// Environment:
//   CLAMBER_RENDERER=software    use SDL's software renderer
//   CLAMBER_VSYNC=0              present without waiting for the display
//   CLAMBER_SCREENSHOT=FILE.png  save the frame as PNG once, at frame
//   CLAMBER_SCREENSHOT_FRAME=N   N (default 5), before it is shown
//   CLAMBER_FRAME_SECONDS=S      every frame advances the clocks by S seconds,
//                                however long it really took (screenshot checks
//                                that must see the same moment on any machine)
//   CLAMBER_VIDEO=skip           clips complete at once, as in a headless run
//                                (a recorded run replayed in a window)
#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <thread>

#include "engine/app/app.h"
#include "engine/app/sdl_events.h"
#include "engine/input/input.h"
#include "engine/render/render.h"
#include "engine/scene/world.h"
#include "engine/services/log.h"
#include "engine/services/window.h"
#include "engine/video/video.h"

namespace clamber {
namespace {

using Clock = std::chrono::steady_clock;
#ifdef __EMSCRIPTEN__
constexpr bool kBrowser = true;
#else
constexpr bool kBrowser = false;
#endif

const char* env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

class SdlBackend final : public Backend {
public:
    bool start(World& world) override {
        (void)world;
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        if (env("CLAMBER_RENDERER")) SDL_SetHint(SDL_HINT_RENDER_DRIVER, env("CLAMBER_RENDERER"));
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            logError(std::string("cannot open a window: ") + SDL_GetError());
            return false;
        }
        videoUp_ = true;
        // Without controller support the game still runs on keys and pointers.
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) controllersUp_ = true;
        else logWarning(std::string("no game controllers: ") + SDL_GetError());

        window_ = SDL_CreateWindow("Clamber", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) {
            logError(std::string("cannot open a window: ") + SDL_GetError());
            stop(world);
            return false;
        }
        const char* vs = env("CLAMBER_VSYNC");
        const Uint32 vsync = vs && std::string(vs) == "0" ? 0 : SDL_RENDERER_PRESENTVSYNC;
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | vsync);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) {
            logError(std::string("cannot draw in the window: ") + SDL_GetError());
            stop(world);
            return false;
        }
        device_ = makeSdlDevice(renderer_);
        setRenderDevice(device_.get());
        updateScreenSize();

        if (const char* f = env("CLAMBER_SCREENSHOT")) {
            screenshotFile_ = f;
            if (const char* n = env("CLAMBER_SCREENSHOT_FRAME")) screenshotFrame_ = std::strtoull(n, nullptr, 10);
        }
        if (const char* s = env("CLAMBER_FRAME_SECONDS")) frameSeconds_ = std::strtod(s, nullptr);
        if (const char* v = env("CLAMBER_VIDEO"); v && std::string(v) == "skip") setVideoOutput(VideoOutput::Skip);
        last_ = Clock::now();
        return true;
    }

    bool pumpEvents(World& world) override {
        SDL_Event e;
        SdlEventTranslator::Result r;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_CONTROLLERDEVICEADDED) {
                // The added event names a device index; every later event
                // names the controller's instance id.
                SDL_GameController* gc = SDL_GameControllerOpen(e.cdevice.which);
                if (!gc) continue;
                SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
                if (pads_.count(id)) {
                    SDL_GameControllerClose(gc);  // already open (SDL repeats devices at start)
                    continue;
                }
                pads_[id] = gc;
                e.cdevice.which = id;
            }
            translator_.handle(e, input(), world, r);
            if (e.type == SDL_CONTROLLERDEVICEREMOVED) {
                if (auto it = pads_.find(SDL_JoystickID(e.cdevice.which)); it != pads_.end()) {
                    SDL_GameControllerClose(it->second);
                    pads_.erase(it);
                }
            }
        }
        if (r.toggleFullscreen) requestFullscreen(!fullscreenWanted());
        // The game's settings ask through the same request as F11.
        if (std::optional<bool> full = takeFullscreenRequest()) {
            SDL_SetWindowFullscreen(window_, *full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
            r.resized = true;
        }
        if (r.resized) updateScreenSize();
        return !r.quit;
    }

    double present(World& world) override {
        if (!screenshotFile_.empty() && !screenshotTaken_ && world.time().frameCount >= screenshotFrame_) {
            screenshotTaken_ = true;
            std::string why;
            auto shot = device_->readPixels();
            if (shot && savePng(*shot, screenshotFile_, &why)) logInfo("screenshot saved to " + screenshotFile_);
            else logError("cannot save the screenshot " + screenshotFile_ + ": " + (shot ? why : SDL_GetError()));
        }
        device_->present();
        device_->resetStats();

        // Vsync paces to the display; a target frame rate paces further.
        // In the browser the page's animation frames pace, and a wait would
        // only block the page.
        const int fps = world.time().targetFrameRate;
        Clock::time_point now = Clock::now();
        if (fps > 0 && !kBrowser) {
            const auto due = last_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
            if (due > now) {
                std::this_thread::sleep_until(due);
                now = Clock::now();
            }
        }
        const double dt = std::chrono::duration<double>(now - last_).count();
        last_ = now;
        return frameSeconds_ > 0 ? frameSeconds_ : dt;
    }

    void showStartError(const std::string& message) override {
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Clamber cannot start",
                                 ("The game's content is broken:\n\n" + message).c_str(), window_);
    }

    void stop(World&) override {
        setRenderDevice(nullptr);
        device_.reset();  // before the renderer, which frees the textures
        for (auto& [id, gc] : pads_) SDL_GameControllerClose(gc);
        pads_.clear();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        renderer_ = nullptr;
        window_ = nullptr;
        if (controllersUp_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        controllersUp_ = false;
        if (videoUp_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        videoUp_ = false;
    }

private:
    void updateScreenSize() {
        int ww = 0, wh = 0, dw = 0, dh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        SDL_GetRendererOutputSize(renderer_, &dw, &dh);
        if (dw <= 0 || dh <= 0) return;  // minimised: keep the last real size
        translator_.setScreen({float(ww), float(wh)}, {float(dw), float(dh)});
        input().setScreenSize({float(dw), float(dh)});
    }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<RenderDevice> device_;
    SdlEventTranslator translator_;
    std::map<SDL_JoystickID, SDL_GameController*> pads_;
    bool videoUp_ = false, controllersUp_ = false;
    Clock::time_point last_;
    std::string screenshotFile_;
    uint64_t screenshotFrame_ = 5;
    double frameSeconds_ = 0;
    bool screenshotTaken_ = false;
};

const bool registered = [] {
    setWindowedBackendFactory([] { return std::make_unique<SdlBackend>(); });
    return true;
}();

}  // namespace
}  // namespace clamber
