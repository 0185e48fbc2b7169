// Graph nodes that reach the audio manager: sounds, music, looping sounds
// and the two mutes. Without a live manager an action does nothing and its
// flow still goes on through "Out"; the value nodes then read false.
#include "engine/graph/graph.h"
#include "engine/services/log.h"
#include "game/audio/audio_manager.h"

namespace clamber {

using ClipIn = ValueIn<std::shared_ptr<AudioClip>>;

// Graphs name clips by content path.
static const bool kClipAssets = [] {
    registerAssetType<AudioClip>("AudioClip");
    return true;
}();

// The action shape: value inputs, then "Out" and "In". When "In" fires and a
// manager is live the action runs; it returns false to stop the flow there.
class AudioActionNode : public FlowControlNode {
protected:
    void addAction(std::function<bool(AudioManager&)> act) {
        out_ = &addFlowOutput("Out");
        addFlowInput("In", [this, act = std::move(act)](Flow f) {
            if (AudioManager* m = AudioManager::Instance(); m && !act(*m)) return;
            out_->call(f);
        });
    }

    // A looping sound without an id is refused.
    bool hasLoopId(const std::string& id) const {
        if (id.empty()) logError(describe() + ": a looping sound needs an id");
        return !id.empty();
    }

private:
    FlowOutPort* out_ = nullptr;
};

class PlayLoopSoundNode : public AudioActionNode {
public:
    void registerPorts() override {
        id_ = addValueInput<std::string>("id");
        clip_ = addValueInput<std::shared_ptr<AudioClip>>("AudioClip");
        addAction([this](AudioManager& m) {
            std::string id = id_.value();
            std::shared_ptr<AudioClip> clip = clip_.value();
            if (!hasLoopId(id)) return false;
            m.PlayLoopSound(id, clip);
            return true;
        });
    }

private:
    ValueIn<std::string> id_;
    ClipIn clip_;
};

class PlayMusicNode : public AudioActionNode {
public:
    void registerPorts() override {
        clip_ = addValueInput<std::shared_ptr<AudioClip>>("AudioClip");
        fade_ = addValueInput<float>("FadeSeconds");
        addAction([this](AudioManager& m) {
            std::shared_ptr<AudioClip> clip = clip_.value();
            float fade = fade_.value();
            m.PlayMusic(clip, fade);
            return true;
        });
    }

private:
    ClipIn clip_;
    ValueIn<float> fade_;
};

class PlaySoundNode : public AudioActionNode {
public:
    void registerPorts() override {
        clip_ = addValueInput<std::shared_ptr<AudioClip>>("AudioClip");
        addAction([this](AudioManager& m) {
            m.PlaySound(clip_.value());
            return true;
        });
    }

private:
    ClipIn clip_;
};

class StopLoopSoundNode : public AudioActionNode {
public:
    void registerPorts() override {
        id_ = addValueInput<std::string>("id");
        addAction([this](AudioManager& m) {
            std::string id = id_.value();
            if (!hasLoopId(id)) return false;
            m.StopLoopSound(id);
            return true;
        });
    }

private:
    ValueIn<std::string> id_;
};

class MuteMusicNode : public AudioActionNode {
public:
    void registerPorts() override {
        mute_ = addValueInput<bool>("Mute");
        addAction([this](AudioManager& m) {
            m.MusicMute(mute_.value());
            return true;
        });
    }

private:
    ValueIn<bool> mute_;
};

class MuteSoundNode : public AudioActionNode {
public:
    void registerPorts() override {
        mute_ = addValueInput<bool>("Mute");
        addAction([this](AudioManager& m) {
            m.SoundMute(mute_.value());
            return true;
        });
    }

private:
    ValueIn<bool> mute_;
};

// Reads the music sources' mute, as its name says.
class IsMusicMuteNode : public FlowControlNode {
public:
    void registerPorts() override {
        addValueOutput<bool>("IsMusicMute", [] {
            AudioManager* m = AudioManager::Instance();
            return m ? m->MusicMute() : false;
        });
    }
};

class IsSoundMuteNode : public FlowControlNode {
public:
    void registerPorts() override {
        addValueOutput<bool>("IsMuteSound", [] {
            AudioManager* m = AudioManager::Instance();
            return m ? m->SoundMute() : false;
        });
    }
};

CLAMBER_NODE(PlayLoopSoundNode, "Game/Audio", "Play Loop Sound", "Starts a looping sound under an id");
CLAMBER_NODE(PlayMusicNode, "Game/Audio", "Play Music", "Plays music, cross-fading above 0.1 s");
CLAMBER_NODE(PlaySoundNode, "Game/Audio", "Play Sound", "Plays a sound once");
CLAMBER_NODE(StopLoopSoundNode, "Game/Audio", "Stop Loop Sound", "Stops the looping sound of an id");
CLAMBER_NODE(MuteMusicNode, "Game/Audio", "Mute Music", "Mutes or unmutes the music (kept in the preferences)");
CLAMBER_NODE(MuteSoundNode, "Game/Audio", "Mute Sound", "Mutes or unmutes the sounds (kept in the preferences)");
CLAMBER_NODE(IsMusicMuteNode, "Game/Audio", "Is Music Mute", "Whether the music is muted");
CLAMBER_NODE(IsSoundMuteNode, "Game/Audio", "Is Sound Mute", "Whether the sounds are muted");

}  // namespace clamber
