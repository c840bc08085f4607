// What the autoplay bot sees: the game's scene read into the bot's plain
// snapshot (truck, dinosaurs, pens, coins lying out, HUD texts).
#pragma once
#include "bot/bot.h"

namespace pd {
class Runtime;
}

namespace pd::app {

bot::Snapshot Perceive(Runtime& rt);

}  // namespace pd::app
