// Audio: clips, audio sources and the mixer device.
//
// A clip is a WAV or OGG (Vorbis or Opus) file from content
// ("sounds/grab.wav"); loading reads the file and its length without any
// device, and a file that is neither is a ContentError naming it. Each clip
// has an identity number, unique and unchanged for the whole run (the same
// path gives the same clip, and so the same number, from one Assets).
//
// An AudioSource plays one clip at a time with play() (from its beginning,
// looping with `loop`), and any number of overlapping one-shots with
// playOneShot(). Its state is kept by the source itself on the world's real
// clock, so it is the same with a sound card, without one (headless, CI) and
// when the device failed: isPlaying() is true from play() until the clip's
// length has passed in real time (for ever when looping), or until stop().
// Volume (0..1) and mute change what is heard, never the state. The clip and
// loop flag are taken when play() is called; changing the fields later
// affects the next play(). Disabling or destroying a source stops it.
//
// The device (SDL_mixer, 32 voices) opens on the first sound that is
// played. If it cannot open, or AudioDevice::setEnabled(false) was called
// (headless runs), the game stays silent and nothing else changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/content.h"
#include "engine/scene/world.h"

struct Mix_Chunk;

namespace clamber {

class AudioClip {
public:
    // Reads a WAV or OGG file held in memory; throws ContentError naming `name`.
    static std::shared_ptr<AudioClip> fromBytes(std::string name, std::vector<uint8_t> bytes);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    int32_t id() const { return id_; }
    const std::string& path() const { return path_; }
    double length() const { return length_; }  // seconds
    int frequency() const { return frequency_; }
    int channels() const { return channels_; }

    // The mixer's decoded copy, made on first use; null while silent or if
    // the mixer cannot read the file.
    Mix_Chunk* chunk() const;

private:
    AudioClip() = default;
    std::string path_;
    mutable std::vector<uint8_t> bytes_;  // dropped once the mixer has decoded it; none without sound
    double length_ = 0;
    int frequency_ = 0, channels_ = 0;
    int32_t id_ = 0;
    mutable Mix_Chunk* chunk_ = nullptr;
    mutable bool chunkFailed_ = false;
};

template <>
struct AssetLoader<AudioClip> {
    static std::shared_ptr<AudioClip> load(Assets& assets, const std::string& path);
};
// A sound that cannot be read leaves its field empty, with an error: the
// game plays silent there instead of refusing the whole file.
template <>
struct AssetMayFail<AudioClip> : std::true_type {};

// The process's sound output.
class AudioDevice {
public:
    static AudioDevice& instance();
    // false keeps the device closed for good: the game is silent.
    void setEnabled(bool on) { enabled_ = on; }
    // In a forked copy of the game (engine/app/sandbox.h): forgets the device
    // without a call to SDL, whose mixing thread stayed in the original.
    void abandonInCopy() {
        enabled_ = false;
        open_ = false;
        owners_.clear();
    }
    bool enabled() const { return enabled_; }
    // Opens the device on first need; false means silent.
    bool ensureOpen();
    bool isOpen() const { return open_; }

    // A voice is a mixer channel and a token that says it is still ours.
    struct Voice {
        int channel = -1;
        uint64_t token = 0;
    };
    Voice start(const AudioClip& clip, bool loop, float volume);
    void setVolume(const Voice& v, float volume);
    void halt(const Voice& v);

private:
    bool owns(const Voice& v) const;
    bool enabled_ = true, open_ = false, failed_ = false;
    std::vector<uint64_t> owners_;
    uint64_t nextToken_ = 1;
};

class AudioSource : public Component {
public:
    ~AudioSource() override;

    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    bool playOnAwake = false;  // play() whenever it becomes enabled

    float volume() const { return volume_; }
    void setVolume(float v);  // clamped to 0..1
    bool mute() const { return mute_; }
    void setMute(bool on);

    // Plays `clip` from its start (stopping what play() started before);
    // nothing without a clip.
    void play();
    // Stops the clip and every one-shot.
    void stop();
    bool isPlaying() const;
    // Seconds into the clip that play() started (0 when not playing).
    double time() const;
    // Plays a clip once over whatever plays, at volume() * volumeScale.
    void playOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale = 1);
    // One-shots still sounding.
    size_t oneShotsPlaying() const;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    struct Sound {
        std::shared_ptr<AudioClip> clip;
        double start = 0;
        bool loop = false;
        float scale = 1;
        AudioDevice::Voice voice;
        bool over(double now) const { return !clip || (!loop && now - start >= clip->length()); }
    };
    double now() const;
    float heard(float scale) const { return mute_ ? 0.0f : volume_ * scale; }
    void startSound(Sound& s);
    Sound main_;
    bool playing_ = false;
    std::vector<Sound> shots_;
    float volume_ = 1;
    bool mute_ = false;
};

}  // namespace clamber
