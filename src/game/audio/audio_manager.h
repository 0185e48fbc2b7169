// The one long-lived service that plays every sound of the game: one-shot
// sounds with a per-clip guard, music with or without a cross-fade between
// two sources, looping sounds by id, volumes and the two mutes that the
// preference store keeps under "Sound" and "Music".
//
// Two more layers sit over what the game's code sets, neither of which
// writes "Music" or "Sound":
// - the scene transitions hold the music silent (HoldMusic) while the
//   screen is masked; letting go gives back exactly the player's music
//   mute, so a level never unmutes music the player turned off;
// - the player's volume levels from the settings (0..1) scale every source:
//   a music source plays at factor * MusicVolume * musicLevel, the sound
//   source and each new looping sound at SoundVolume * soundLevel.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/scene/world.h"

namespace clamber {

class AudioManager : public Component {
public:
    // The live manager, or null.
    static AudioManager* Instance() { return instance_.get(); }

    std::shared_ptr<AudioClip> openBGM;
    std::shared_ptr<AudioClip> menuBGM;
    std::shared_ptr<AudioClip> coinSFX1;
    std::shared_ptr<AudioClip> coinSFX2;
    std::shared_ptr<AudioClip> coinSFX3;
    std::shared_ptr<AudioClip> energySFX;
    std::vector<std::shared_ptr<AudioClip>> grabSFXs;
    std::vector<std::shared_ptr<AudioClip>> flySFXs;
    std::vector<std::shared_ptr<AudioClip>> fallSFXs;

    void PlaySound(const std::shared_ptr<AudioClip>& clip);
    void PlayMusic(const std::shared_ptr<AudioClip>& clip, float fadeSeconds);
    void PlayMusic(const std::shared_ptr<AudioClip>& clip);
    void PlayLoopSound(const std::string& id, const std::shared_ptr<AudioClip>& clip);
    void StopLoopSound(const std::string& id);

    bool SoundMute() const;
    void SoundMute(bool mute);
    // The player's music mute (what "Music" stores); the sources are also
    // silent while a transition holds them.
    bool MusicMute() const { return m_MusicMuted; }
    void MusicMute(bool mute);
    // Silences both music sources (true) or gives them back the player's
    // mute (false); stores nothing.
    void HoldMusic(bool hold);
    bool musicHeld() const { return m_MusicHeld; }
    // The player's volume levels, 0..1 (clamped); store nothing.
    void MusicLevel(float level);
    float MusicLevel() const { return m_MusicLevel; }
    void SoundLevel(float level);
    float SoundLevel() const { return m_SoundLevel; }
    float SoundVolume() const { return m_SoundVolume; }
    void SoundVolume(float v);
    float MusicVolume() const { return m_MusicVolume; }
    void MusicVolume(float v);

    // For tests and the graph nodes: the manager's sources.
    AudioSource* music1() const { return m_Music1.get(); }
    AudioSource* music2() const { return m_Music2.get(); }
    AudioSource* soundSource() const { return m_Sound.get(); }
    bool musicFlag() const { return m_MusicFlag; }
    float musicFactor1() const { return m_MusicFactor1; }
    float musicFactor2() const { return m_MusicFactor2; }
    AudioSource* loopSource(const std::string& id) const;
    size_t loopCount() const { return soundLoopDic.size(); }

    void onCreate() override;
    void onDestroy() override;

private:
    void ChangeMusicVolume();
    void applyMusicMute();
    void CrossMusic(const std::shared_ptr<AudioClip>& clip, float fadeSeconds);
    Routine crossFade(std::shared_ptr<AudioClip> clip, float seconds);

    static Ref<AudioManager> instance_;
    bool duplicate_ = false;
    Ref<AudioSource> m_Music1, m_Music2, m_Sound;
    std::shared_ptr<AudioClip> m_CurrentMusicClip;
    bool m_MusicFlag = false;
    std::map<int, double> soundPlayingDic;
    std::map<std::string, Ref<AudioSource>> soundLoopDic;
    float m_SoundVolume = 0;
    float m_MusicVolume = 0;
    float m_MusicFactor1 = 1;
    float m_MusicFactor2 = 1;
    bool m_MusicMuted = false;
    bool m_MusicHeld = false;
    float m_MusicLevel = 1;
    float m_SoundLevel = 1;
};

}  // namespace clamber
