// The family tree of both sides: every generation of the roster, how each unit came to be, what
// mutation and the shop changed, and how it fought; kept in the side file "game.lineage".
#pragma once

#include <cstddef>
#include <cstdint>

#include "units/unit.h"

struct Player;

enum {
    LINEAGE_SIDES = 2,          // 0 the human, 1 the computer
    MAX_GENERATIONS = 256,      // the newest ones are kept
    LINEAGE_SLOTS = 12,         // one per roster slot
    MAX_ENDED_LINES = 5,        // shop exchanges kept per generation (a shop visit allows five buys)
    LINEAGE_NAME_SIZE = 48,
    LINEAGE_CHANGES_SIZE = 240,
    LINEAGE_VERSION = 1,
};

// How a unit came to be.
enum LineageOrigin : int32_t {
    ORIGIN_ROLLED = 0,   // generated: the first roster, a reroll, a newly unlocked tier
    ORIGIN_BRED = 1,     // child of slots parent_a and parent_b of the previous generation
    ORIGIN_KEPT = 2,     // kept unchanged by a save mark; its own slot is both parents
    ORIGIN_CARRIED = 3,  // carried over unchanged without a mark (a locked tier, a tier with no parent)
    ORIGIN_BOUGHT = 4,   // bought in the shop in exchange for the unit whose line it ended
    ORIGIN_COUNT = 5,
};

// Unit kinds as the tree colours them.
enum LineageKind : int32_t {
    KIND_MELEE = 0,
    KIND_RANGED = 1,
    KIND_CASTER = 2,
    KIND_COUNT = 3,
};

// One unit of one generation (560 bytes): its figures as it stood, its descent and its battles.
struct LineageUnit {
    char name[LINEAGE_NAME_SIZE];
    char changes[LINEAGE_CHANGES_SIZE];  // mutation and shop texts, "; " between them
    int32_t slot;                        // roster slot 0..11
    int32_t tier;                        // 1..3
    int32_t kind;                        // LineageKind
    int32_t origin;                      // LineageOrigin
    int32_t parent_a;                    // slot in the previous generation, -1 when none
    int32_t parent_b;
    int32_t dmg_type;                    // DmgType
    int32_t armor_type;                  // ArmorType
    int32_t armor;
    int32_t cost;                        // price in money
    float max_hp;
    float hp_regen;                      // per second
    float max_mana;
    float mana_regen;                    // per second
    float dmg_min;
    float dmg_max;
    float attack_interval_ms;
    float attack_delay_ms;
    float attack_range;                  // 0 for melee
    int32_t battles;                     // battles fought, summed over the unit's life
    int32_t kills;
    int32_t deaths;
    double damage_dealt;
    int32_t ended;                       // 1 when a shop exchange ended the line
    float radius;                        // body radius, world units
    Spell spells[MAX_SPELLS];            // figures only; the cast times are zero
};

// One generation (after a crossover, or the first roster) of one side.
struct LineageGeneration {
    int32_t number;                      // 0 = the first roster, then one per crossover
    int32_t battle;                      // battles fought before it was made
    int32_t nslots;
    int32_t nended;
    LineageUnit slots[LINEAGE_SLOTS];
    LineageUnit ended[MAX_ENDED_LINES];  // units replaced by shop exchanges while this generation stood
};

// The newest MAX_GENERATIONS generations of one side in a ring.
struct LineageSide {
    LineageGeneration generations[MAX_GENERATIONS];
    int32_t first;                       // ring index of the oldest generation kept
    int32_t count;
};

// One roster slot's figures from one battle, as the battle ledger hands them over.
struct LineageBattleFigures {
    double damage_dealt;
    int32_t kills;
    int32_t deaths;
    int32_t fought;                      // 1 when a unit of the slot took part in a wave
    uint8_t pad0[4];
};

static_assert(sizeof(LineageUnit) == 560, "LineageUnit size");
static_assert(offsetof(LineageUnit, slot) == 288 && offsetof(LineageUnit, cost) == 324 &&
                  offsetof(LineageUnit, max_hp) == 328 && offsetof(LineageUnit, battles) == 364 &&
                  offsetof(LineageUnit, damage_dealt) == 376 && offsetof(LineageUnit, ended) == 384 &&
                  offsetof(LineageUnit, spells) == 392,
              "LineageUnit layout");
static_assert(sizeof(LineageGeneration) == 16 + 17 * 560, "LineageGeneration size");
static_assert(sizeof(LineageBattleFigures) == 24, "LineageBattleFigures size");

// Both sides' trees. Read by the tree screen and the simulator; changed only by the functions below.
extern LineageSide lineage[LINEAGE_SIDES];

// Side index of a player: 0 for game.player, 1 otherwise.
int lineage_side(const Player& p);
// Generation i of a side counted from the oldest kept (0..count-1), or null.
const LineageGeneration* lineage_generation(int side, int i);
// The newest generation of a side, or null when the tree is empty.
const LineageGeneration* lineage_newest(int side);

// Starts both trees again with the current rosters as generation 0 (a new roll or reroll).
void lineage_start();
// Brings a side's newest generation up to its roster: figures refreshed, new slots added as rolled.
void lineage_sync(const Player& p);
// Records the mutation of a freshly bred child: `bred` before mutate, `mutated` after.
void lineage_note_mutation(const Unit& bred, const Unit& mutated);
// Adds the generation a crossover of `p` has just made.
void lineage_add_generation(const Player& p);
// A shop purchase applied to roster unit `unit` of `p`: an exchange ends the old line and starts a
// bought one; an upgrade adds what the shop showed ("Rolled: ...", or the changed figures when it
// showed nothing) to the unit's changes and refreshes its figures. Units outside the roster are ignored.
void lineage_note_shop(const Player& p, const Unit* unit, bool exchange, const char* rolled_name,
                       const char* rolled_detail);
// Adds one battle's figures, per roster slot, to the newest generation of `side`.
void lineage_add_battle(int side, const LineageBattleFigures figures[LINEAGE_SLOTS]);
// The figures of the battle just ended that the game itself counts for one side.
void lineage_battle_figures(const Player& p, LineageBattleFigures out[LINEAGE_SLOTS]);
// Adds the battle just ended to both sides' trees, with each side's figures per roster slot
// (indexed by lineage_side).
void lineage_record_battle(const LineageBattleFigures figures[LINEAGE_SIDES][LINEAGE_SLOTS]);

// Puts decoded trees in place of both sides' trees (a side file accepted on load).
void lineage_take(const LineageSide from[LINEAGE_SIDES]);

// The file image: encodes both trees into `out` (at most `size` bytes); returns the bytes used, 0
// when it does not fit.
size_t lineage_encode(uint8_t* out, size_t size, int32_t battles);
// Decodes an image into `into`; null when accepted, else what is wrong with it.
const char* lineage_decode(const uint8_t* data, size_t size, LineageSide into[LINEAGE_SIDES], int32_t* battles);
// Largest file image: a 32-byte header, then per side a generation count and every generation.
constexpr size_t LINEAGE_MAX_FILE_SIZE = 32 + LINEAGE_SIDES * (4 + MAX_GENERATIONS * sizeof(LineageGeneration));
size_t lineage_max_file_size();

// Entries of one generation column: the twelve slots, then the ended lines.
enum { LINEAGE_ENTRIES = LINEAGE_SLOTS + MAX_ENDED_LINES };
// Marks, by generation (counted from the oldest kept) and entry, the ancestry and the descendants of
// entry `entry` of generation `gen`, itself included; everything else is cleared.
void lineage_family(int side, int gen, int entry, bool marks[MAX_GENERATIONS][LINEAGE_ENTRIES]);
// Entry `entry` of a generation (a slot, or LINEAGE_SLOTS + k for ended line k), or null.
const LineageUnit* lineage_entry(const LineageGeneration& g, int entry);

// A unit record with a lineage entry's figures, for drawing its sprite and info panel.
Unit lineage_unit_record(const LineageUnit& entry, const Player* owner);
// The kind of a unit: caster, ranged or melee.
int lineage_kind(const Unit& unit);
// Display name of an origin.
const char* lineage_origin_name(int origin);
