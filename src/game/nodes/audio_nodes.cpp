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

class PlayLoopSoundNode : public FlowControlNode {
public:
    void registerPorts() override {
        id_ = addValueInput<std::string>("id");
        clip_ = addValueInput<std::shared_ptr<AudioClip>>("AudioClip");
        out_ = &addFlowOutput("Out");
        addFlowInput("In", [this](Flow f) {
            if (AudioManager* m = AudioManager::Instance()) {
                std::string id = id_.value();
                std::shared_ptr<AudioClip> clip = clip_.value();
                // A looping sound without an id is refused; the flow stops here.
                if (id.empty()) {
                    logError(describe() + ": a looping sound needs an id");
                    return;
                }
                m->PlayLoopSound(id, clip);
            }
            out_->call(f);
        });
    }

private:
    ValueIn<std::string> id_;
    ClipIn clip_;
    FlowOutPort* out_ = nullptr;
};

class PlayMusicNode : public FlowControlNode {
public:
    void registerPorts() override {
        clip_ = addValueInput<std::shared_ptr<AudioClip>>("AudioClip");
        fade_ = addValueInput<float>("FadeSeconds");
        out_ = &addFlowOutput("Out");
        addFlowInput("In", [this](Flow f) {
            if (AudioManager* m = AudioManager::Instance()) {
                std::shared_ptr<AudioClip> clip = clip_.value();
                float fade = fade_.value();
                m->PlayMusic(clip, fade);
            }
            out_->call(f);
        });
    }

private:
    ClipIn clip_;
    ValueIn<float> fade_;
    FlowOutPort* out_ = nullptr;
};

class PlaySoundNode : public FlowControlNode {
public:
    void registerPorts() override {
        clip_ = addValueInput<std::shared_ptr<AudioClip>>("AudioClip");
        out_ = &addFlowOutput("Out");
        addFlowInput("In", [this](Flow f) {
            if (AudioManager* m = AudioManager::Instance()) m->PlaySound(clip_.value());
            out_->call(f);
        });
    }

private:
    ClipIn clip_;
    FlowOutPort* out_ = nullptr;
};

class StopLoopSoundNode : public FlowControlNode {
public:
    void registerPorts() override {
        id_ = addValueInput<std::string>("id");
        out_ = &addFlowOutput("Out");
        addFlowInput("In", [this](Flow f) {
            if (AudioManager* m = AudioManager::Instance()) {
                std::string id = id_.value();
                if (id.empty()) {
                    logError(describe() + ": a looping sound needs an id");
                    return;
                }
                m->StopLoopSound(id);
            }
            out_->call(f);
        });
    }

private:
    ValueIn<std::string> id_;
    FlowOutPort* out_ = nullptr;
};

class MuteMusicNode : public FlowControlNode {
public:
    void registerPorts() override {
        mute_ = addValueInput<bool>("Mute");
        out_ = &addFlowOutput("Out");
        addFlowInput("In", [this](Flow f) {
            if (AudioManager* m = AudioManager::Instance()) m->MusicMute(mute_.value());
            out_->call(f);
        });
    }

private:
    ValueIn<bool> mute_;
    FlowOutPort* out_ = nullptr;
};

class MuteSoundNode : public FlowControlNode {
public:
    void registerPorts() override {
        mute_ = addValueInput<bool>("Mute");
        out_ = &addFlowOutput("Out");
        addFlowInput("In", [this](Flow f) {
            if (AudioManager* m = AudioManager::Instance()) m->SoundMute(mute_.value());
            out_->call(f);
        });
    }

private:
    ValueIn<bool> mute_;
    FlowOutPort* out_ = nullptr;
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
