/*
 * Turns saved game state into what a screen shows: text through a format string, or one child
 * picture out of several. Both labels build their string each frame in text_, through fillFormat
 * for a value and NextEnergyClock for a time, and hand it to the Text beside them when it differs.
 * The data is read anew from GameDataManager each time, so there is no subscription to keep up.
 */
#include "game/core/player_data_text.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/text.h"
#include "game/core/game_data_manager.h"

namespace clamber {

void fillFormat(const std::string& format, const std::string& value, std::string& out) {
    out = format;
    // Later "{0}" marks stay as they are, and a format without the mark is shown unchanged.
    if (size_t at = out.find("{0}"); at != std::string::npos) out.replace(at, 3, value);
}

std::string NextEnergyClock(float seconds) {
    return seconds < 0 ? std::string() : GameDataManager::ConvertTimes(static_cast<int>(std::ceil(seconds)));
}

void PlayerDataText::onUpdate() {
    Text* label = object().getComponent<Text>();
    if (!label) return;
    GameDataManager* gd = GameDataManager::S();
    Blackboard* bb = gd ? gd->blackboard.get() : nullptr;
    const Blackboard::Variable* v = bb ? bb->find(variable) : nullptr;
    fillFormat(format, v ? v->value.toText() : std::string(), text_);
    // The comparison spares the Text a new string on frames where the value stood still.
    if (label->text() != text_) label->setText(text_);
}

void PlayerDataChild::onUpdate() {
    GameDataManager* gd = GameDataManager::S();
    Blackboard* bb = gd ? gd->blackboard.get() : nullptr;
    Transform& t = transform();
    // With three children, -1 becomes 0 here and 7 becomes 0 on the next line; without a
    // blackboard child 0 shows too.
    size_t shown = bb ? static_cast<size_t>(std::max(0, bb->get<int>(variable))) : 0;
    if (shown >= t.childCount()) shown = 0;
    for (size_t i = 0; i < t.childCount(); ++i) {
        Object& child = t.child(i)->object();
        if (child.activeSelf() != (i == shown)) child.setActive(i == shown);
    }
}

void NextEnergyText::onUpdate() {
    Text* label = object().getComponent<Text>();
    GameDataManager* gd = GameDataManager::S();
    if (!label || !gd) return;
    const float left = gd->NextEnergySeconds();
    if (left < 0) text_ = fullText;
    else fillFormat(format, NextEnergyClock(left), text_);
    if (label->text() != text_) label->setText(text_);
}

CLAMBER_COMPONENT(NextEnergyText, "NextEnergyText") {
    type.field("format", &NextEnergyText::format).field("fullText", &NextEnergyText::fullText);
}

CLAMBER_COMPONENT(PlayerDataChild, "PlayerDataChild") { type.field("variable", &PlayerDataChild::variable); }

CLAMBER_COMPONENT(PlayerDataText, "PlayerDataText") {
    type.field("variable", &PlayerDataText::variable).field("format", &PlayerDataText::format);
}

}  // namespace clamber
