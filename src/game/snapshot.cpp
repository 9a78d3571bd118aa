// Taking and restoring a snapshot: three plain copies.
#include "game/snapshot.h"

#include <cstring>

// Copies the three records into the snapshot.
void take_snapshot(Snapshot& s) {
    memcpy((void*)&s.game, (const void*)&game, sizeof game);
    memcpy((void*)&s.battle, (const void*)&battle_state, sizeof battle_state);
    memcpy((void*)&s.ledger, (const void*)&ledger, sizeof ledger);
}

// Copies the three records back.
void restore_snapshot(const Snapshot& s) {
    memcpy((void*)&game, (const void*)&s.game, sizeof game);
    memcpy((void*)&battle_state, (const void*)&s.battle, sizeof battle_state);
    memcpy((void*)&ledger, (const void*)&s.ledger, sizeof ledger);
}
