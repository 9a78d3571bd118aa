// The battle ledger: the feeding calls the rules make as they act, the bookkeeping that tells
// which row caused a loss of hp, the timeline and the readers.
#include "battle/ledger.h"

#include <cstdio>
#include <cstring>

#include "battle/world.h"
#include "battle/state.h"
#include "players/player.h"

// The ledger starts switched on and empty.
static Ledger switched_on() {
    Ledger l{};
    l.enabled = true;
    return l;
}
Ledger ledger = switched_on();

// --- Who is who -------------------------------------------------------------------------------------
// The book (serials, live bits, caster marks) lives in the battle state, so a snapshot carries it.

static LedgerBook& book = battle_state.ledger_book;
static const uint32_t MAX_SERIALS = LEDGER_MAX_SERIALS;

static const CasterMark NO_CASTER = {-1, -1, {0, 0}, 0};

// The pool slot of a unit of side s, or -1 when the unit does not lie in that side's pool.
static int pool_index(int s, const void* unit) {
    const Player& p = s == 0 ? world.player : world.computer;
    const char* a = (const char*)unit;
    const char* begin = (const char*)p.units;
    if (a < begin || a >= begin + sizeof p.units) return -1;
    return (int)((size_t)(a - begin) / sizeof(Unit));
}

static bool serial_alive(int s, uint32_t serial) {
    if (serial == 0 || serial >= MAX_SERIALS) return true;
    return (book.alive_bits[s][serial >> 3] >> (serial & 7)) & 1;
}

static void set_alive(int s, uint32_t serial, bool alive) {
    if (serial == 0 || serial >= MAX_SERIALS) return;
    uint8_t bit = (uint8_t)(1u << (serial & 7));
    if (alive) {
        book.alive_bits[s][serial >> 3] |= bit;
    } else {
        book.alive_bits[s][serial >> 3] &= (uint8_t)~bit;
    }
}

// Gives the unit at pool slot i of side s the next serial, alive.
static void enter_field(int s, int i) {
    uint32_t serial = ++book.next_serial[s];
    if (serial >= MAX_SERIALS) serial = 0;
    book.serial_of[s][i] = serial;
    set_alive(s, serial, true);
    for (CasterMark& m : book.casters[s][i]) m = NO_CASTER;
}

// The unit at pool slot i of side s has died.
static void leave_field(int s, int i) {
    if (i >= 0) set_alive(s, book.serial_of[s][i], false);
}

// --- Readers ----------------------------------------------------------------------------------------

int ledger_side(const Player* p) {
    if (p == &world.player) return 0;
    if (p == &world.computer) return 1;
    return -1;
}

int ledger_row(const Unit& unit) {
    int s = ledger_side(unit.owner);
    if (s >= 0) {
        int i = pool_index(s, &unit);
        if (i == 0) return LEDGER_BASE;
        if (i == 1) return LEDGER_TOWER;
    }
    if (unit.roster_slot >= 0 && unit.roster_slot < MAX_ROSTER) return unit.roster_slot;
    return -1;
}

double ledger_dealt(const LedgerFigures& f) {
    double sum = 0.0;
    for (double d : f.dealt) sum += d;
    return sum;
}

double ledger_sample_seconds(int i) { return (double)i * (double)ledger.sample_every_ns / 1e9; }

bool ledger_last_battle_exists() { return ledger.enabled && ledger.finished; }

bool ledger_slot_summary(int side, int slot, LedgerSlotSummary& out) {
    if (!ledger_last_battle_exists() || side < 0 || side >= LEDGER_SIDES || slot < 0 || slot >= MAX_ROSTER)
        return false;
    const LedgerFigures& f = ledger.sides[side].rows[slot];
    out.damage_dealt = ledger_dealt(f);
    out.kills = f.kills;
    out.deaths = f.deaths;
    out.spawned = f.spawned;
    return true;
}

// --- Feeding ----------------------------------------------------------------------------------------

void ledger_reset() {
    bool enabled = ledger.enabled;
    memset((void*)&ledger, 0, sizeof ledger);
    ledger.enabled = enabled;
    ledger.sample_every_ns = 1000000000ull;
    ledger.next_sample_ns = 0;
    ledger.wave_every = 1;
    memset(book.serial_of, 0, sizeof book.serial_of);
    memset(book.alive_bits, 0, sizeof book.alive_bits);
    memset(book.next_serial, 0, sizeof book.next_serial);
    for (int s = 0; s < LEDGER_SIDES; s++) {
        const Player& p = s == 0 ? world.player : world.computer;
        for (int i = 0; i < 2; i++) {
            enter_field(s, i);
            ledger.sides[s].hp_start += (double)p.units[i].hp;
        }
    }
}

void ledger_spawn(const Unit& unit) {
    if (!ledger.enabled) return;
    int s = ledger_side(unit.owner);
    int i = s >= 0 ? pool_index(s, &unit) : -1;
    if (i < 0) return;
    enter_field(s, i);
    LedgerSide& side = ledger.sides[s];
    side.hp_start += (double)unit.hp;
    int row = ledger_row(unit);
    if (row >= 0) side.rows[row].spawned += 1;
}

void ledger_unit_moved(const Player& side, int from, int to) {
    if (!ledger.enabled || from == to) return;
    int s = ledger_side(&side);
    if (s < 0 || from < 0 || to < 0 || from >= MAX_UNITS || to >= MAX_UNITS) return;
    book.serial_of[s][to] = book.serial_of[s][from];
    book.serial_of[s][from] = 0;
    memcpy(book.casters[s][to], book.casters[s][from], sizeof book.casters[s][to]);
}

// Books hp a unit lost to its own side's doing, from hp_before to its hp now and never more than
// it had: taken by its row, "dealt" by its side's "other".
static void book_own_loss(int s, const Unit& unit, float hp_before) {
    double had = hp_before > 0.0f ? (double)hp_before : 0.0;
    double left = unit.hp > 0.0f ? (double)unit.hp : 0.0;
    double lost = had - left;
    bool killed = hp_before > 0.0f && unit.hp <= 0.0f;
    LedgerSide& side = ledger.sides[s];
    int row = ledger_row(unit);
    LedgerFigures& victim = side.rows[row >= 0 ? row : LEDGER_OTHER];
    LedgerFigures& other = side.rows[LEDGER_OTHER];
    victim.taken += lost;
    other.dealt[LEDGER_UNTYPED] += lost;
    if (killed) {
        victim.deaths += 1;
        other.kills += 1;
        leave_field(s, pool_index(s, &unit));
    }
}

void ledger_damage(const Unit& target, const Unit& source, const Effect* via, DmgType type, float hp_before,
                   float shielded, float armoured) {
    if (!ledger.enabled) return;
    int ts = ledger_side(target.owner);
    if (ts < 0) return;
    // A unit already at or below 0 has nothing left to lose; apply_damage leaves no hp below 0.
    double removed = (hp_before > 0.0f ? (double)hp_before : 0.0) - (double)target.hp;
    bool killed = hp_before > 0.0f && target.hp <= 0.0f;

    // Who caused it: for a tick, the effect's caster (its row while it lives, else "spells");
    // for a blow or blast, the source (its row while it lives; a dead one left a blast behind).
    int cs = -1, cr = -1;
    if (via) {
        for (int s = 0; s < LEDGER_SIDES && cs < 0; s++) {
            int i = pool_index(s, via);
            if (i < 0) continue;
            const Player& bearer_side = s == 0 ? world.player : world.computer;
            int slot = (int)(via - bearer_side.units[i].effects);
            const CasterMark& m = slot >= 0 && slot < MAX_EFFECTS ? book.casters[s][i][slot] : NO_CASTER;
            if (m.side >= 0) {
                cs = m.side;
                cr = serial_alive(m.side, m.serial) ? (int)m.row : (int)LEDGER_SPELLS;
            } else {
                cs = 1 - s;
                cr = LEDGER_SPELLS;
            }
        }
        if (cs < 0) {
            cs = 1 - ts;
            cr = LEDGER_SPELLS;
        }
    } else {
        cs = ledger_side(source.owner);
        if (cs < 0) cs = 1 - ts;
        cr = source.hp > 0.0f ? ledger_row(source) : LEDGER_EXPLOSIONS;
    }
    if (cr < 0) cr = LEDGER_SPELLS;

    int tr = ledger_row(target);
    LedgerFigures& victim = ledger.sides[ts].rows[tr >= 0 ? tr : LEDGER_OTHER];
    victim.shield_absorbed += (double)shielded;
    victim.armour_removed += (double)armoured;
    if (cs == ts) {
        book_own_loss(ts, target, hp_before);
        return;
    }
    victim.taken += removed;
    LedgerFigures& cause = ledger.sides[cs].rows[cr];
    cause.dealt[type >= 0 && type < DMG_COUNT ? (int)type : (int)LEDGER_UNTYPED] += removed;
    if (killed) {
        victim.deaths += 1;
        cause.kills += 1;
        leave_field(ts, pool_index(ts, &target));
    }
}

void ledger_effect(const Unit& bearer, const Effect* effect, const Unit& caster) {
    if (!ledger.enabled || !effect) return;
    int s = ledger_side(bearer.owner);
    int i = s >= 0 ? pool_index(s, &bearer) : -1;
    if (i < 0) return;
    int slot = (int)(effect - bearer.effects);
    if (slot < 0 || slot >= MAX_EFFECTS) return;
    CasterMark m = NO_CASTER;
    int cs = ledger_side(caster.owner);
    if (cs >= 0) {
        int ci = pool_index(cs, &caster);
        m.side = (int8_t)cs;
        m.row = (int8_t)ledger_row(caster);
        m.serial = ci >= 0 ? book.serial_of[cs][ci] : 0;
    }
    book.casters[s][i][slot] = m;
}

// Books a change of the unit's hp that no enemy blow made: a gain to its side's hp gained, a loss
// to its own-cause losses. Returns the hp gained (0 for a loss or no change).
static double book_hp_change(const Unit& unit, float hp_before) {
    int s = ledger_side(unit.owner);
    if (s < 0) return 0.0;
    double delta = (double)unit.hp - (double)hp_before;
    if (delta > 0.0) {
        ledger.sides[s].hp_gained += delta;
        return delta;
    }
    if (delta < 0.0) book_own_loss(s, unit, hp_before);
    return 0.0;
}

void ledger_regeneration(const Unit& unit, float hp_before) {
    if (ledger.enabled) book_hp_change(unit, hp_before);
}

void ledger_heal(const Unit& caster, const Unit& target, float hp_before) {
    if (!ledger.enabled) return;
    double gained = book_hp_change(target, hp_before);
    int cs = ledger_side(caster.owner);
    int cr = ledger_row(caster);
    if (gained > 0.0 && cs >= 0 && cr >= 0) ledger.sides[cs].rows[cr].healing += gained;
}

void ledger_cast(const Unit& caster, int32_t spell_type) {
    if (!ledger.enabled || spell_type <= SPELL_NONE || spell_type >= SPELL_COUNT) return;
    int s = ledger_side(caster.owner);
    int r = ledger_row(caster);
    if (s >= 0 && r >= 0) ledger.sides[s].rows[r].casts[spell_type] += 1;
}

void ledger_attack(const Unit& attacker) {
    if (!ledger.enabled) return;
    int s = ledger_side(attacker.owner);
    int r = ledger_row(attacker);
    if (s >= 0 && r >= 0) ledger.sides[s].rows[r].attacks += 1;
}

void ledger_purchase(const Player& side, int32_t slot, int32_t amount) {
    if (!ledger.enabled) return;
    int s = ledger_side(&side);
    if (s >= 0 && slot >= 0 && slot < MAX_ROSTER) ledger.sides[s].rows[slot].money_spent += amount;
}

void ledger_income(const Player& side, int32_t amount) {
    if (!ledger.enabled) return;
    int s = ledger_side(&side);
    if (s >= 0) ledger.sides[s].income += amount;
}

void ledger_upgrade(const Player& side) {
    if (!ledger.enabled) return;
    int s = ledger_side(&side);
    if (s >= 0) ledger.sides[s].upgrades += 1;
}

void ledger_wave() {
    if (!ledger.enabled) return;
    if (ledger.wave_every < 1) ledger.wave_every = 1; // fed before any reset
    int k = ledger.waves_seen++;
    if (k % ledger.wave_every != 0) return;
    if (ledger.nwaves == MAX_LEDGER_WAVES) {
        for (int j = 0; j < MAX_LEDGER_WAVES / 2; j++) ledger.wave_seconds[j] = ledger.wave_seconds[2 * j];
        ledger.nwaves = MAX_LEDGER_WAVES / 2;
        ledger.wave_every *= 2;
        if (k % ledger.wave_every != 0) return;
    }
    ledger.wave_seconds[ledger.nwaves++] = (float)((double)world.now / 1e9);
}

void ledger_step() {
    if (!ledger.enabled) return;
    const Player* sides[LEDGER_SIDES] = {&world.player, &world.computer};
    int army[LEDGER_SIDES];
    for (int s = 0; s < LEDGER_SIDES; s++) {
        army[s] = sides[s]->nunits - sides[s]->first_army_unit;
        if (army[s] > ledger.sides[s].peak_army) ledger.sides[s].peak_army = army[s];
    }
    if (world.now < ledger.next_sample_ns) return;
    if (ledger.sample_every_ns == 0) ledger.sample_every_ns = 1000000000ull; // fed before any reset
    if (ledger.nsamples == MAX_LEDGER_SAMPLES) {
        for (int j = 0; j < MAX_LEDGER_SAMPLES / 2; j++) ledger.samples[j] = ledger.samples[2 * j];
        ledger.nsamples = MAX_LEDGER_SAMPLES / 2;
        ledger.sample_every_ns *= 2;
    }
    LedgerSample& sample = ledger.samples[ledger.nsamples++];
    for (int s = 0; s < LEDGER_SIDES; s++) {
        const Player& p = *sides[s];
        int live = 0;
        float hp = 0.0f;
        for (int i = p.first_army_unit; i < p.nunits; i++) {
            if (p.units[i].hp <= 0.0f) continue;
            live += 1;
            hp += p.units[i].hp;
        }
        sample.units[s] = live;
        sample.money[s] = p.money;
        sample.army_hp[s] = hp;
    }
    ledger.next_sample_ns = (uint64_t)ledger.nsamples * ledger.sample_every_ns;
}

void ledger_finish(const Player& winner) {
    if (!ledger.enabled) return;
    ledger.finished = true;
    ledger.winner = ledger_side(&winner);
    ledger.end_ns = world.now;
    for (int s = 0; s < LEDGER_SIDES; s++) {
        const Player& p = s == 0 ? world.player : world.computer;
        for (int k = 0; k < MAX_ROSTER; k++) {
            const char* name = k < p.nroster ? p.roster[k].name : "";
            snprintf(ledger.slot_names[s][k], UNIT_NAME_SIZE, "%s", name);
        }
    }
}
