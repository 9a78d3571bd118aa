// What the simulator keeps of one battle: its outcome, its length, the two sides' counts and the
// pool limits it ran into. Shared by the report lines, the CSV file and the chart.
#pragma once

#include <cstdint>
#include <string>

// The side that won, or none when the step cap ended the battle first.
enum SimWinner { WIN_PLAYER, WIN_COMPUTER, WIN_NONE };

struct BattleRecord {
    int index;              // 1-based battle number of the run
    SimWinner winner;
    int waves;              // game.round at the end
    int64_t steps;          // simulation steps run
    double seconds;         // game time, s
    int kills[2];           // [0] the human side ("Player"), [1] the computer
    int losses[2];
    int peak_units[2];      // most pool slots in use at the end of a step (buildings included, of 512)
    int peak_projectiles[2];// most live projectiles at the end of a step (of 2048)
    int64_t explosions;     // explosions recorded during the battle
    int peak_explosions;    // most live explosion records (of 1024)
    int peak_notes;         // most live floating notes (of 1024)
    int units_cut[2];       // army cells that did not spawn because the pool was full
    bool towers_fallen[2];
    bool both_bases_down;   // both bases at 0 when the result was taken (counted as a defeat)
    std::string notes;      // what looked unusual, ";"-separated, "-" when nothing
};
