// A snapshot of a running game: the game record, the battle state outside it and the ledger,
// copied whole. Restored in the same program (the same binary at the same addresses), the battle
// goes on from it exactly as it would have gone on from the moment it was taken.
#pragma once

#include "battle/ledger.h"
#include "battle/state.h"
#include "game/game.h"

struct Snapshot {
    Game game;
    BattleState battle;
    Ledger ledger;
};

// Copies the running game into `s`.
void take_snapshot(Snapshot& s);
// Puts the game back to `s`.
void restore_snapshot(const Snapshot& s);
