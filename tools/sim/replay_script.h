// The player's hand in the recorded battle of `kelvo-sim --record-replay` and of the replay tests.
#pragma once

#include "battle/sounds.h"
#include "game/commands.h"

namespace replay_script {

// A command naming army cells.
inline Command cell_command(CommandKind kind, int slot, int row, int col, int to_row = 0, int to_col = 0) {
    Command c = make_command(kind);
    c.slot = (int8_t)slot;
    c.row = (int8_t)row;
    c.col = (int8_t)col;
    c.to_row = (int8_t)to_row;
    c.to_col = (int8_t)to_col;
    return c;
}

// The player's hand in the recorded battle, by frame: buys, a move, a sale, purchases the money
// does not cover, an upgrade, speed changes, a pause and clicks whose sound draws from the generator.
inline void scripted_hand(int frame) {
    switch (frame) {
    case 0: issue_command(cell_command(CMD_BUY, 0, 0, 0)); break;
    case 10: issue_command(cell_command(CMD_BUY, 1, 1, 0)); break;
    case 30: queue_sound(SOUND_CLICK, 1.0f, 0.025f); break;
    case 200: issue_command(make_command(CMD_SPEED, 4)); break;
    case 400: issue_command(cell_command(CMD_MOVE, 0, 0, 0, 5, 3)); break;
    case 500:
    case 505: issue_command(make_command(CMD_PAUSE)); break;
    case 600: issue_command(cell_command(CMD_SELL, 0, 1, 0)); break;
    case 700:
        for (int i = 0; i < 40; i++) issue_command(cell_command(CMD_BUY, 2, i / 6, i % 6));
        break;
    case 900: issue_command(make_command(CMD_INCOME_UPGRADE)); break;
    case 1000: issue_command(make_command(CMD_SPEED, 1)); break;
    case 1200: queue_sound(SOUND_CLICK, 1.0f, 0.025f); break;
    default: break;
    }
}

} // namespace replay_script
