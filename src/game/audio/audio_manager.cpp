/*
 * Owns the game's audio sources and works out what each of them plays, how loud and whether muted.
 * onCreate makes two looping music sources and one for one-shot sounds, then applies the stored
 * settings; looping sounds get a source of their own on demand. Music changes either cut over or
 * fade between the two music sources, with m_MusicFlag telling which one is current. The setters
 * store their part and recompute the sources' volume or mute from all the parts, so the order in
 * which they are called does not matter.
 */
#include "game/audio/audio_manager.h"

#include <algorithm>

#include "engine/prefs/prefs.h"
#include "engine/services/log.h"
#include "game/core/settings.h"

namespace clamber {

Ref<AudioManager> AudioManager::instance_;

// The first manager becomes the instance and is kept alive; a later one marks itself as a
// duplicate and has its object destroyed before it makes any source.
void AudioManager::onCreate() {
    if (instance_ && instance_.get() != this) {
        duplicate_ = true;
        world().destroy(&object());
        return;
    }
    instance_ = ref<AudioManager>();
    world().keepAlive(&object());
    auto makeSource = [this](bool loop) {
        AudioSource* s = object().addComponent<AudioSource>();
        s->playOnAwake = false;
        s->loop = loop;
        return s->ref<AudioSource>();
    };
    m_Music1 = makeSource(true);
    m_Music2 = makeSource(true);
    m_Sound = makeSource(false);
    m_MusicLevel = std::clamp(settings().musicVolume, 0.0f, 1.0f);
    m_SoundLevel = std::clamp(settings().soundVolume, 0.0f, 1.0f);
    // The member starts at 0, which would multiply both music volumes down to silence.
    m_MusicVolume = 1;
    ChangeMusicVolume();
    SoundVolume(1);
    // Read once; these set the sources directly and write nothing back.
    m_Sound->setMute(prefs().getInt("Sound", 0) == 1);
    m_MusicMuted = prefs().getInt("Music", 0) == 1;
    applyMusicMute();
}

void AudioManager::onDestroy() {
    if (!duplicate_ && instance_.get() == this) instance_.reset();
}

// Each volume is a product, for example factor 0.5 * volume 1 * level 0.8 = 0.4. It has to be
// called after a change to any of the three.
void AudioManager::ChangeMusicVolume() {
    if (m_Music1) m_Music1->setVolume(m_MusicFactor1 * m_MusicVolume * m_MusicLevel);
    if (m_Music2) m_Music2->setVolume(m_MusicFactor2 * m_MusicVolume * m_MusicLevel);
}

// The player's mute and the hold are kept as two flags. If the player has muted the music and a
// hold is let go, m_MusicMuted still keeps it silent.
void AudioManager::applyMusicMute() {
    const bool silent = m_MusicMuted || m_MusicHeld;
    if (m_Music1) m_Music1->setMute(silent);
    if (m_Music2) m_Music2->setMute(silent);
}

void AudioManager::HoldMusic(bool hold) {
    m_MusicHeld = hold;
    applyMusicMute();
}

void AudioManager::MusicLevel(float level) {
    m_MusicLevel = std::clamp(level, 0.0f, 1.0f);
    ChangeMusicVolume();
}

void AudioManager::SoundLevel(float level) {
    m_SoundLevel = std::clamp(level, 0.0f, 1.0f);
    if (m_Sound) m_Sound->setVolume(m_SoundVolume * m_SoundLevel);
}

bool AudioManager::SoundMute() const { return m_Sound && m_Sound->mute(); }

void AudioManager::SoundMute(bool mute) {
    if (m_Sound) m_Sound->setMute(mute);
    prefs().setInt("Sound", mute ? 1 : 0);
}

void AudioManager::MusicMute(bool mute) {
    m_MusicMuted = mute;
    applyMusicMute();
    prefs().setInt("Music", mute ? 1 : 0);
}

void AudioManager::SoundVolume(float v) {
    m_SoundVolume = v;
    if (m_Sound) m_Sound->setVolume(v * m_SoundLevel);
}

void AudioManager::MusicVolume(float v) {
    m_MusicVolume = v;
    ChangeMusicVolume();
}

void AudioManager::PlaySound(const std::shared_ptr<AudioClip>& clip) {
    if (!clip || !m_Sound) return;
    const int key = clip->id();
    // Game time: if it stands still, a repeat of the same clip stays swallowed however long the
    // wait.
    const double now = world().time().time;
    auto it = soundPlayingDic.find(key);
    // The same clip again within 0.05 s of game time is swallowed.
    if (it != soundPlayingDic.end() && now - it->second <= 0.05) return;
    // Only an accepted sound renews the time. With requests at 1.00, 1.04 and 1.06 s the second is
    // swallowed and the third plays, as it is 0.06 s after the first.
    soundPlayingDic[key] = now;
    m_Sound->playOneShot(clip);
}

// Fades of 0.1 s or less become a cut. A null clip differs between the two ways: the cut stops the
// music, while the fade brings in nothing new.
void AudioManager::PlayMusic(const std::shared_ptr<AudioClip>& clip, float fadeSeconds) {
    if (fadeSeconds > 0.1f) CrossMusic(clip, fadeSeconds);
    else PlayMusic(clip);
}

void AudioManager::PlayMusic(const std::shared_ptr<AudioClip>& clip) {
    if (!m_Music1 || !m_Music2) return;
    m_Music1->stop();
    m_Music1->clip.reset();
    m_Music2->stop();
    m_Music2->clip.reset();
    // Forgetting the clip lets a later cross-fade to the same one go ahead instead of returning
    // early.
    m_CurrentMusicClip.reset();
    if (!clip) return;
    AudioSource* target;
    // True means m_Music1 is the current source, false m_Music2. A cut keeps the flag; only a
    // cross-fade flips it.
    if (m_MusicFlag) {
        m_MusicFactor1 = 1;
        m_MusicFactor2 = 0;
        target = m_Music1.get();
    } else {
        m_MusicFactor1 = 0;
        m_MusicFactor2 = 1;
        target = m_Music2.get();
    }
    ChangeMusicVolume();
    target->clip = clip;
    target->play();
    m_CurrentMusicClip = clip;
}

void AudioManager::CrossMusic(const std::shared_ptr<AudioClip>& clip, float fadeSeconds) {
    stopAllRoutines();  // at most one cross-fade at a time
    startRoutine(crossFade(clip, fadeSeconds));
}

// The clip is taken by value so that the coroutine holds its own share of it across the waits.
Routine AudioManager::crossFade(std::shared_ptr<AudioClip> clip, float seconds) {
    // Asking for the music that is already current does not restart it.
    if (!clip || clip == m_CurrentMusicClip) co_return;
    m_CurrentMusicClip = clip;
    const bool oldFlag = m_MusicFlag;
    m_MusicFlag = !m_MusicFlag;
    // Fading in on `in` (factor fIn) and out on `out` (factor fOut).
    AudioSource* in = oldFlag ? m_Music2.get() : m_Music1.get();
    // The sources and factors are picked by oldFlag, because m_MusicFlag has already been flipped.
    // fIn and fOut refer to the members themselves, so ChangeMusicVolume sees each step of the
    // fade.
    AudioSource* out = oldFlag ? m_Music1.get() : m_Music2.get();
    float& fIn = oldFlag ? m_MusicFactor2 : m_MusicFactor1;
    float& fOut = oldFlag ? m_MusicFactor1 : m_MusicFactor2;
    fIn = 0;
    fOut = 1;
    ChangeMusicVolume();
    in->clip = clip;
    in->play();
    // The fade runs on real time, so it goes on while the game is paused.
    const double start = world().time().realtimeSinceStartup;
    const double end = start + seconds;
    co_await wait::nextFrame();
    while (end > world().time().realtimeSinceStartup) {
        // With a fade of 2 s, 0.5 s after the start t is 0.25: the new music plays at 0.25 and the
        // old at 0.75 of full volume.
        const float t = static_cast<float>((world().time().realtimeSinceStartup - start) / seconds);
        fIn = t;
        fOut = 1 - t;
        ChangeMusicVolume();
        co_await wait::nextFrame();
    }
    // The loop leaves with the last t still below 1, so the end values are set exactly here.
    fIn = 1;
    fOut = 0;
    ChangeMusicVolume();
    co_await wait::nextFrame();
    out->stop();
}

void AudioManager::PlayLoopSound(const std::string& id, const std::shared_ptr<AudioClip>& clip) {
    if (id.empty()) {
        logError("PlayLoopSound: a looping sound needs an id");
        return;
    }
    // An id already in use keeps its loop running as it is; the new clip is ignored until
    // StopLoopSound frees the id.
    if (soundLoopDic.count(id)) return;
    AudioSource* s = object().addComponent<AudioSource>();
    s->playOnAwake = false;
    s->clip = clip;
    s->loop = true;
    s->setVolume(m_SoundVolume * m_SoundLevel);
    s->play();
    soundLoopDic[id] = s->ref<AudioSource>();
}

void AudioManager::StopLoopSound(const std::string& id) {
    if (id.empty()) {
        logError("StopLoopSound: a looping sound needs an id");
        return;
    }
    auto it = soundLoopDic.find(id);
    if (it == soundLoopDic.end()) return;
    // The reference can be empty if the source is already gone; the entry is erased either way, so
    // the id can be used again.
    if (AudioSource* s = it->second.get()) {
        s->stop();  // silent at once, destroyed at the end of the frame
        world().destroy(s);
    }
    soundLoopDic.erase(it);
}

// Null for an unknown id and also for an id whose source no longer exists.
AudioSource* AudioManager::loopSource(const std::string& id) const {
    auto it = soundLoopDic.find(id);
    return it == soundLoopDic.end() ? nullptr : it->second.get();
}

CLAMBER_COMPONENT(AudioManager, "AudioManager") {
    type.field("openBGM", &AudioManager::openBGM)
        .field("menuBGM", &AudioManager::menuBGM)
        .field("coinSFX1", &AudioManager::coinSFX1)
        .field("coinSFX2", &AudioManager::coinSFX2)
        .field("coinSFX3", &AudioManager::coinSFX3)
        .field("energySFX", &AudioManager::energySFX)
        .field("grabSFXs", &AudioManager::grabSFXs)
        .field("flySFXs", &AudioManager::flySFXs)
        .field("fallSFXs", &AudioManager::fallSFXs);
}

}  // namespace clamber
