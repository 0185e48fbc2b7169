// The one long-lived service that plays every sound of the game: one-shot
// sounds with a per-clip guard, music with or without a cross-fade between
// two sources, looping sounds by id, volumes and the two mutes that the
// preference store keeps under "Sound" and "Music".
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
    bool MusicMute() const;
    void MusicMute(bool mute);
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
};

}  // namespace clamber
