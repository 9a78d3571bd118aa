// The battle ledger: who dealt, took, healed, cast, bought and earned what in the battle that runs
// or last ended, per side and roster slot, and a once-a-second timeline of both armies. The rules
// feed it one call at the moment they act; it only watches: no random draw, no write to the game
// record or to any unit, nothing allocated, and it is not saved.
#pragma once

#include <cstddef>
#include <cstdint>

#include "players/player.h"
#include "units/unit.h"

// Rows of one side: its twelve roster slots, its two buildings, and three rows for hp lost that no
// single unit caused: "spells" (an effect whose caster has died), "explosions" (a blast whose
// source is gone) and "other" (hp a side lost to its own causes, such as a negative regeneration).
enum LedgerRow : int32_t {
    LEDGER_BASE = 12,
    LEDGER_TOWER = 13,
    LEDGER_SPELLS = 14,
    LEDGER_EXPLOSIONS = 15,
    LEDGER_OTHER = 16,
    LEDGER_ROWS = 17,
};

enum {
    LEDGER_SIDES = 2,          // 0 the human, 1 the computer
    LEDGER_UNTYPED = DMG_COUNT, // dealt[] column of hp lost to a side's own causes (no damage type)
    LEDGER_DMG_KINDS = DMG_COUNT + 1,
    MAX_LEDGER_SAMPLES = 512,  // timeline points; when full, every other one goes and the spacing doubles
    MAX_LEDGER_WAVES = 128,    // wave marks; thinned the same way
};

// What one row did and suffered in the battle (144 bytes). Amounts of hp are the hp actually
// removed or restored, summed in double.
struct LedgerFigures {
    double dealt[LEDGER_DMG_KINDS]; // hp removed from enemies, by the damage type of the blow
    double taken;                   // hp this row's units lost, whatever the cause
    double shield_absorbed;         // damage this row's units' shields soaked up
    double armour_removed;          // damage this row's units' armour stopped
    double healing;                 // hp this row's casters restored
    int32_t spawned;                // units of this row that entered the field
    int32_t kills;                  // enemies (or, in "other", own units) whose last hp this row took
    int32_t deaths;                 // units of this row that died
    int32_t money_spent;            // Zirev paid for this row's units, less refunds
    int32_t casts[SPELL_COUNT];     // spells that landed, by SpellType
    int32_t attacks;                // blows landed and shots fired by this row's units
};

// One side's rows and totals (2,480 bytes).
struct LedgerSide {
    LedgerFigures rows[LEDGER_ROWS];
    double hp_start;    // hp on the field at the start plus the hp of every unit spawned
    double hp_gained;   // hp restored by regeneration and healing
    int32_t income;     // Zirev received (income ticks and the computer's late-battle bonus)
    int32_t upgrades;   // tier and income upgrades bought
    int32_t peak_army;  // most army units on the field at the end of a step
    uint8_t pad0[4];
};

// Both armies at one moment of the timeline (24 bytes).
struct LedgerSample {
    int32_t units[LEDGER_SIDES];  // live army units on the field
    int32_t money[LEDGER_SIDES];
    float army_hp[LEDGER_SIDES];  // total hp of the live army units
};

// The ledger's bookkeeping of who is who: a unit in a side's pool is known by a serial number given
// when it enters the field, which follows it when the clean-up moves it to another slot; a serial's
// bit says whether that unit is still alive. An effect placed on a unit remembers the side, row and
// serial of its caster, so that a tick can be booked to the caster's row while the caster lives
// and to "spells" after.

// Serials per side and battle; a unit spawned beyond this many has serial 0 and counts as alive.
enum : uint32_t { LEDGER_MAX_SERIALS = 1u << 16 };

// The caster behind one effect slot; side -1 when unknown.
struct CasterMark {
    int8_t side;
    int8_t row;
    uint8_t pad0[2];
    uint32_t serial;
};
static_assert(sizeof(CasterMark) == 8, "CasterMark size");

// The serials of both sides' pools, the live bits and the caster marks of every effect slot.
struct LedgerBook {
    uint32_t serial_of[LEDGER_SIDES][MAX_UNITS];
    uint32_t next_serial[LEDGER_SIDES];
    uint8_t alive_bits[LEDGER_SIDES][LEDGER_MAX_SERIALS / 8];
    CasterMark casters[LEDGER_SIDES][MAX_UNITS][MAX_EFFECTS];
};

// The whole ledger of one battle.
struct Ledger {
    bool enabled;               // false: every feeding call returns at once
    bool finished;              // the battle ended since the last prepare_battle
    uint8_t pad0[2];
    int32_t winner;             // side that won, once finished
    uint64_t end_ns;            // game clock at the end
    LedgerSide sides[LEDGER_SIDES];
    LedgerSample samples[MAX_LEDGER_SAMPLES];
    int32_t nsamples;
    int32_t nwaves;
    uint64_t sample_every_ns;   // spacing of the timeline: one second, doubled at each thinning
    uint64_t next_sample_ns;
    float wave_seconds[MAX_LEDGER_WAVES]; // game time of the marked waves
    int32_t wave_every;         // every how many waves one is marked
    int32_t waves_seen;
    char slot_names[LEDGER_SIDES][12][UNIT_NAME_SIZE]; // each roster slot's unit when the battle ended
};

static_assert(sizeof(LedgerFigures) == 144, "LedgerFigures size");
static_assert(offsetof(LedgerFigures, taken) == 48 && offsetof(LedgerFigures, healing) == 72 &&
                  offsetof(LedgerFigures, spawned) == 80 && offsetof(LedgerFigures, money_spent) == 92 &&
                  offsetof(LedgerFigures, casts) == 96 && offsetof(LedgerFigures, attacks) == 140,
              "LedgerFigures layout");
static_assert(sizeof(LedgerSide) == LEDGER_ROWS * 144 + 32, "LedgerSide size");
static_assert(sizeof(LedgerSample) == 24, "LedgerSample size");

extern Ledger ledger;

// --- Feeding: called by the rules at the moment they act ---------------------------------------------

// Empties the ledger for a new battle; both sides' buildings count as the field's starting hp.
void ledger_reset();
// A unit entered the field from the army grid.
void ledger_spawn(const Unit& unit);
// The unit at pool slot `from` moved into slot `to` of its side (the clean-up of the dead).
void ledger_unit_moved(const Player& side, int from, int to);
// apply_damage took `target` from hp_before to its hp now; `shielded` and `armoured` are what its
// shields and armour stopped. `via` is the effect that ticked, else null.
void ledger_damage(const Unit& target, const Unit& source, const Effect* via, DmgType type, float hp_before,
                   float shielded, float armoured);
// An effect was placed on `bearer` by `caster` (null when none was placed).
void ledger_effect(const Unit& bearer, const Effect* effect, const Unit& caster);
// A unit's hp went from hp_before to its hp now by its own regeneration.
void ledger_regeneration(const Unit& unit, float hp_before);
// `caster`'s Heal took `target` from hp_before to its hp now.
void ledger_heal(const Unit& caster, const Unit& target, float hp_before);
// A spell of `caster` landed.
void ledger_cast(const Unit& caster, int32_t spell_type);
// `attacker` landed a blow or fired a shot.
void ledger_attack(const Unit& attacker);
// Zirev paid (positive) or refunded (negative) for a unit of roster slot `slot`.
void ledger_purchase(const Player& side, int32_t slot, int32_t amount);
// Zirev received by a side.
void ledger_income(const Player& side, int32_t amount);
// A tier or income upgrade bought.
void ledger_upgrade(const Player& side);
// A wave spawned at the current game time.
void ledger_wave();
// End of a simulation step: the peak army and, once a second, a timeline sample.
void ledger_step();
// The battle ended: the ledger becomes the last battle's report.
void ledger_finish(const Player& winner);

// --- Reading ---------------------------------------------------------------------------------------

// 0 for the human, 1 for the computer, -1 for anything else.
int ledger_side(const Player* p);
// The row a unit books to: its roster slot, LEDGER_BASE, LEDGER_TOWER, or -1 when it has none.
int ledger_row(const Unit& unit);
// Sum of a row's dealt[] columns.
double ledger_dealt(const LedgerFigures& f);
// Game seconds of timeline sample i.
double ledger_sample_seconds(int i);

// True when a finished battle's ledger is at hand: false after start-up or loading a saved game
// until the next battle ends, and while a battle runs.
bool ledger_last_battle_exists();

// The last battle's figures of one roster slot, for screens that only need the headline.
struct LedgerSlotSummary {
    double damage_dealt; // all damage types
    int32_t kills;
    int32_t deaths;
    int32_t spawned;
};
// Fills `out` for side (0 the human, 1 the computer) and roster slot 0..11; false, leaving `out`
// untouched, when there is no finished ledger or the arguments are out of range.
bool ledger_slot_summary(int side, int slot, LedgerSlotSummary& out);
