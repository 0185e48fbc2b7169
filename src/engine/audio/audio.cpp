/*
 * Turns WAV and OGG bytes into clips, plays them through SDL_mixer and keeps each source's playing
 * state on the world's clock. Loading works out length, rate and channels without a device;
 * start() has the playable chunk made on first use, once the device is open. It hands back a
 * channel with a token, and later volume changes and halts compare that token with owners_, so a
 * channel taken over by a newer sound is left alone. A device failure yields an empty voice, which
 * sources carry like a real one, so their timing does not depend on it.
 */
#include "engine/audio/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>

#include "engine/services/log.h"

namespace clamber {

namespace {
constexpr int kVoices = 32;

// The top byte is widened before its shift, since as an int it could reach the sign bit. Bytes 80
// BB 00 00 give 0xBB80, which is 48000.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint64_t le64(const uint8_t* p) { return le32(p) | static_cast<uint64_t>(le32(p + 4)) << 32; }

// Length of an Ogg Vorbis or Opus stream: the last page's granule position
// over the sample rate from the first packet.
bool oggInfo(const std::vector<uint8_t>& b, double& length, int& rate, int& channels, std::string& why) {
    size_t n = b.size();
    if (n < 28 || std::memcmp(b.data(), "OggS", 4) != 0) { why = "not an OGG file"; return false; }
    // A page header is 27 fixed bytes, the last being the number of segments, followed by one
    // length byte per segment. With one segment the first packet starts at byte 28.
    size_t segs = b[26];
    size_t data = 27 + segs;
    // 19 bytes is the fixed part of an Opus header, and it also covers every Vorbis field read
    // below.
    if (data + 19 > n) { why = "OGG file cut short"; return false; }
    const uint8_t* p = b.data() + data;
    uint64_t preskip = 0;
    uint32_t granuleRate = 0;
    if (p[0] == 1 && std::memcmp(p + 1, "vorbis", 6) == 0) {
        channels = p[11];
        rate = static_cast<int>(le32(p + 12));
        granuleRate = static_cast<uint32_t>(rate);
    } else if (std::memcmp(p, "OpusHead", 8) == 0) {
        channels = p[9];
        preskip = p[10] | p[11] << 8;
        rate = static_cast<int>(le32(p + 12));
        granuleRate = 48000;  // Opus granules always count 48 kHz samples
    } else {
        why = "OGG file of an unsupported codec (Vorbis or Opus expected)";
        return false;
    }
    if (granuleRate == 0 || channels == 0) { why = "OGG header without a sample rate"; return false; }
    // Pages of other streams in the same file carry another serial number, and their positions
    // must not be taken for this one's.
    uint32_t serial = le32(b.data() + 14);
    uint64_t granule = 0;
    bool found = false;
    // The search runs backwards from the last place where a whole 27-byte header fits, so the
    // reads at i + 6 and i + 14 stay inside the buffer. For 5000 bytes the first i is 4973.
    for (size_t i = n - 27 + 1; i-- > 0;) {
        if (b[i] != 'O' || std::memcmp(b.data() + i, "OggS", 4) != 0 || le32(b.data() + i + 14) != serial) continue;
        uint64_t g = le64(b.data() + i + 6);
        if (g == ~0ull) continue;  // a page where no packet ends
        granule = g;
        found = true;
        break;
    }
    if (!found) { why = "OGG file without a final position"; return false; }
    // An Opus stream ending at 480312 with a pre-skip of 312 lasts 480000 / 48000 = 10 seconds.
    // The comparison keeps the unsigned subtraction from wrapping on a very short stream.
    length = static_cast<double>(granule > preskip ? granule - preskip : 0) / granuleRate;
    return true;
}

bool wavInfo(const std::vector<uint8_t>& b, double& length, int& rate, int& channels, std::string& why) {
    SDL_AudioSpec spec;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    SDL_RWops* rw = SDL_RWFromConstMem(b.data(), static_cast<int>(b.size()));
    // The 1 makes SDL close rw itself, also when loading fails.
    if (!rw || !SDL_LoadWAV_RW(rw, 1, &spec, &buf, &len)) {
        why = std::string("bad WAV file: ") + SDL_GetError();
        return false;
    }
    int frameBytes = SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels;
    // The samples were needed for their byte count alone, and freeing them before the check covers
    // both ways out.
    SDL_FreeWAV(buf);
    if (spec.freq <= 0 || frameBytes <= 0) { why = "WAV file without a sample rate"; return false; }
    rate = spec.freq;
    channels = spec.channels;
    // 16-bit stereo has 4 bytes a frame, so 176400 bytes at 44100 Hz are 44100 frames, or one
    // second. The integer division drops a partial last frame.
    length = static_cast<double>(len / static_cast<Uint32>(frameBytes)) / spec.freq;
    return true;
}
}  // namespace

// --- clips ---

std::shared_ptr<AudioClip> AudioClip::fromBytes(std::string name, std::vector<uint8_t> bytes) {
    static std::atomic<int32_t> nextId{1};
    std::shared_ptr<AudioClip> c(new AudioClip());
    std::string why;
    bool ok = false;
    if (bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 && std::memcmp(bytes.data() + 8, "WAVE", 4) == 0)
        ok = wavInfo(bytes, c->length_, c->frequency_, c->channels_, why);
    else if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0)
        ok = oggInfo(bytes, c->length_, c->frequency_, c->channels_, why);
    else
        why = "not a WAV or OGG file";
    // This comes before name is moved and before an id is taken, so the error can name the file
    // and a refused file uses up no number.
    if (!ok) throw ContentError(name, "", "", why);
    c->path_ = std::move(name);
    // A game without sound (headless, or the device turned off for good)
    // keeps only the clip's facts, not its megabytes.
    if (AudioDevice::instance().enabled()) c->bytes_ = std::move(bytes);
    c->id_ = nextId++;
    return c;
}

AudioClip::~AudioClip() {
    if (chunk_) Mix_FreeChunk(chunk_);  // also halts the channels that play it
}

Mix_Chunk* AudioClip::chunk() const {
    // A device that is not open yet is not a failure, so a later call tries again. A failed decode
    // is remembered, and its warning is logged once.
    if (chunk_ || chunkFailed_ || bytes_.empty() || !AudioDevice::instance().isOpen()) return chunk_;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes_.data(), static_cast<int>(bytes_.size()));
    chunk_ = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!chunk_) {
        chunkFailed_ = true;
        logWarning("audio: cannot decode " + path_ + ": " + Mix_GetError());
    } else {
        // Swapping with an empty vector releases the memory, where clear() would keep the
        // capacity.
        std::vector<uint8_t>().swap(bytes_);  // the mixer holds its own decoded copy now
    }
    return chunk_;
}

std::shared_ptr<AudioClip> AssetLoader<AudioClip>::load(Assets& assets, const std::string& path) {
    auto file = assets.resolve(path);
    // One read of the whole file (music tracks are megabytes).
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    // The stream was opened at its end, so the position is the size. An empty file passes here
    // with size 0 and is refused by fromBytes().
    const std::streamoff size = in ? std::streamoff(in.tellg()) : -1;
    if (size < 0) throw ContentError(path, "", "", "cannot read the file");
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size))
        throw ContentError(path, "", "", "cannot read the file");
    return AudioClip::fromBytes(path, std::move(bytes));
}

// --- device ---

AudioDevice& AudioDevice::instance() {
    static AudioDevice d;
    return d;
}

bool AudioDevice::ensureOpen() {
    if (open_) return true;
    if (!enabled_ || failed_) return false;
    // Set before the attempt so that both early returns below leave it set; success clears it
    // again.
    failed_ = true;  // one attempt per run
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        logWarning(std::string("audio: no audio device, playing silently: ") + SDL_GetError());
        return false;
    }
    Mix_Init(MIX_INIT_OGG | MIX_INIT_OPUS);  // a missing codec only fails its clips
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        logWarning(std::string("audio: cannot open the audio device, playing silently: ") + Mix_GetError());
        return false;
    }
    Mix_AllocateChannels(kVoices);
    owners_.assign(kVoices, 0);
    open_ = true;
    failed_ = false;
    return true;
}

bool AudioDevice::owns(const Voice& v) const {
    // Token 0 marks a free channel as well as an empty voice, so the two must not count as a
    // match.
    return open_ && v.channel >= 0 && static_cast<size_t>(v.channel) < owners_.size() &&
           owners_[static_cast<size_t>(v.channel)] == v.token && v.token != 0;
}

AudioDevice::Voice AudioDevice::start(const AudioClip& clip, bool loop, float volume) {
    if (!ensureOpen()) return {};
    Mix_Chunk* chunk = clip.chunk();
    if (!chunk) return {};
    // Channel -1 asks the mixer for a free one. A loop count of -1 repeats for ever and 0 plays
    // once.
    int ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (ch < 0 || static_cast<size_t>(ch) >= owners_.size()) return {};  // every voice busy: this one is silent
    Voice v{ch, nextToken_++};
    // Writing the new token disowns whichever earlier voice had this channel.
    owners_[static_cast<size_t>(ch)] = v.token;
    setVolume(v, volume);
    return v;
}

void AudioDevice::setVolume(const Voice& v, float volume) {
    if (owns(v)) Mix_Volume(v.channel, static_cast<int>(std::lround(clamp01(volume) * MIX_MAX_VOLUME)));
}

void AudioDevice::halt(const Voice& v) {
    if (!owns(v)) return;
    Mix_HaltChannel(v.channel);
    owners_[static_cast<size_t>(v.channel)] = 0;
}

// --- sources ---

AudioSource::~AudioSource() { stop(); }

double AudioSource::now() const { return world().time().realtimeSinceStartup; }

void AudioSource::setVolume(float v) {
    // NaN is turned into silence before clamping.
    volume_ = clamp01(std::isnan(v) ? 0.0f : v);
    auto& d = AudioDevice::instance();
    if (playing_) d.setVolume(main_.voice, heard(main_.scale));
    for (const Sound& s : shots_) d.setVolume(s.voice, heard(s.scale));
}

void AudioSource::setMute(bool on) {
    mute_ = on;
    // Applies heard() again to all voices: zero while muted, and the kept volume_ after unmuting.
    setVolume(volume_);
}

void AudioSource::startSound(Sound& s) {
    // The start time is set whether or not the device gives a voice, so a silent sound ends at the
    // same moment as a heard one.
    s.start = now();
    s.voice = AudioDevice::instance().start(*s.clip, s.loop, heard(s.scale));
}

void AudioSource::play() {
    // The old voice has to be halted before main_ is overwritten, or nothing would hold the token
    // needed to stop it.
    if (playing_) AudioDevice::instance().halt(main_.voice);
    playing_ = false;
    if (!clip) return;
    main_ = Sound{clip, 0, loop, 1, {}};
    startSound(main_);
    playing_ = true;
}

void AudioSource::stop() {
    auto& d = AudioDevice::instance();
    if (playing_) d.halt(main_.voice);
    playing_ = false;
    main_ = Sound{};
    for (const Sound& s : shots_) d.halt(s.voice);
    shots_.clear();
}

// playing_ stays true after a clip runs out; the clock decides here whether it is over.
bool AudioSource::isPlaying() const { return playing_ && !main_.over(now()); }

double AudioSource::time() const {
    if (!isPlaying() || main_.clip->length() <= 0) return 0;
    double t = now() - main_.start;
    // Five seconds into a looping two-second clip gives 1. The check above keeps a zero length out
    // of fmod, which would return NaN.
    return main_.loop ? std::fmod(t, main_.clip->length()) : t;
}

void AudioSource::playOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale) {
    if (!c) return;
    double t = now();
    // Finished one-shots are cleared out here, which keeps the list from growing with each sound.
    std::erase_if(shots_, [t](const Sound& s) { return s.over(t); });
    // A scale above 1 is kept: at volume 0.5 a scale of 1.5 is heard at 0.75, and the device
    // clamps the product to 1.
    shots_.push_back(Sound{c, 0, false, std::max(0.0f, volumeScale), {}});
    startSound(shots_.back());
}

size_t AudioSource::oneShotsPlaying() const {
    double t = now();
    return static_cast<size_t>(std::count_if(shots_.begin(), shots_.end(), [t](const Sound& s) { return !s.over(t); }));
}

void AudioSource::onEnable() {
    // Each enabling starts the clip from its beginning, since disabling stopped it.
    if (playOnAwake) play();
}

void AudioSource::onDisable() { stop(); }
void AudioSource::onDestroy() { stop(); }

CLAMBER_COMPONENT(AudioSource, "AudioSource") {
    type.field("clip", &AudioSource::clip)
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .setter<float>("volume", [](AudioSource& s, float v) { s.setVolume(v); })
        .setter<bool>("mute", [](AudioSource& s, bool on) { s.setMute(on); })
        .op("Play", &AudioSource::play)
        .op("Stop", &AudioSource::stop);
}

}  // namespace clamber
