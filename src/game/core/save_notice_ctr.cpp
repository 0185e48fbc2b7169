/*
 * Chooses one message per frame, a current save problem before a timed note about the load, and
 * touches the banner when the choice changes.
 */
#include "game/core/save_notice_ctr.h"

#include <cctype>

#include "engine/scene/content.h"
#include "engine/scene/world.h"
#include "game/core/game_data_manager.h"

namespace clamber {

void SaveNoticeCtr::onUpdate() {
    const double now = world().time().realtimeSinceStartup;
    std::string message;
    if (GameDataManager* gd = GameDataManager::S()) {
        if (gd->loadNote() != note_) {
            note_ = gd->loadNote();
            // The note's time starts when the note is first seen and runs on behind a save
            // problem, so a long problem can use it up.
            noteUntil_ = now + noteSeconds;
        }
        if (std::string why = gd->saveProblem(); !why.empty()) {
            why[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(why[0])));
            message = "Progress is not being saved\n" + why + ".";
        } else if (!note_.empty() && now < noteUntil_) {
            message = note_;
        }
    }
    // An empty message equals the initial shown_, so nothing is set until there is something to
    // say.
    if (message == shown_) return;
    shown_ = message;
    if (label) label->setText(message);
    if (Object* p = panel.get()) p->setActive(!message.empty());
}

CLAMBER_COMPONENT(SaveNoticeCtr, "SaveNoticeCtr") {
    type.field("panel", &SaveNoticeCtr::panel)
        .field("label", &SaveNoticeCtr::label)
        .field("noteSeconds", &SaveNoticeCtr::noteSeconds);
}

}  // namespace clamber
