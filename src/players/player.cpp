// One side's buildings, roster, tier unlocks, waves, dead-unit removal, income and progress unlocks,
// and the free-cell search the computer opponent places its units with.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "battle/ledger.h"
#include "battle/world.h"
#include "players/economy.h"
#include "units/generate.h"

const char* const battle_hints[12] = {
    nullptr,
    "Next Income Upgrade",
    "Next Tier",
    "Next Income Upgrade",
    "Cutscene",
    "Next Income Upgrade",
    "Next Tier",
    "Next Income Upgrade",
    nullptr,
    "Finale",
    nullptr,
    nullptr,
};

// Side length of one army cell on the battlefield, and how far the grid block reaches from the base.
static constexpr int CELL_SIZE = 128;
static constexpr float GRID_REACH = 768;

// Fills a cleared building record with the stats shared by bases and towers.
static void make_building(Unit& u, Player& p, const char* name, float radius, float interval_ms, float hp,
                          float dmg_min, float dmg_max, float hp_regen) {
    memset(&u, 0, sizeof(u));
    snprintf(u.name, sizeof(u.name), "%s", name);
    u.radius = radius;
    u.sight_range = 1200;
    u.attack_range = 700;
    u.attack_interval_ms = interval_ms;
    u.hp = hp;
    u.max_hp = hp;
    u.dmg_min = dmg_min;
    u.dmg_max = dmg_max;
    u.hp_regen = hp_regen;
    u.dmg_type = DMG_SPELL;
    u.armor_type = ARMOR_BUILDING;
    u.owner = &p;
}

// Empties the battle pool and creates the base in slot 0 and the tower in slot 1.
void setup_base(Player& p) {
    p.nunits = 1;
    p.first_army_unit = 1;
    p.base = &p.units[0];
    make_building(p.units[0], p, "Base", 140, 300, 5000, 30, 50, 0);
    p.nunits = 2;
    p.first_army_unit = 2;
    p.tower = &p.units[1];
    make_building(p.units[1], p, "Tower", 76, 400, 1500, 15, 25, 1.5f);
}

// Stamps owner, slot and id on every roster slot, filled or not, and reprices the units.
void prepare_roster(Player& p) {
    for (int s = 0; s < MAX_ROSTER; s++) {
        Unit& u = p.roster[s];
        u.roster_slot = s;
        u.id = s + 1;
        u.owner = &p;
        // An empty slot has no attack interval; its price would divide by zero and is never read.
        u.cost = u.attack_interval_ms > 0 ? unit_cost(u) : 0;
    }
}

// Stops the program when a tier unlock does not fit the roster (it must hold exactly the lower tiers).
// The check stays active in every build and prints the failed-assertion line of the C library.
static void check_roster_before_unlock(const Player& player, int tier) {
    if (tier >= 1 && tier * 4 <= MAX_ROSTER && player.nroster == (tier - 1) * 4) return;
#ifdef __GLIBC__
    const char* program = program_invocation_short_name;
#else
    const char* program = "kelvo";
#endif
    fprintf(stderr, "%s: kelvo:532: unlock_tier: Assertion `player.nroster == tier*4' failed.\n", program);
    fflush(stderr);
    abort();
}

// Raises max_tier and appends a melee unit, a ranged unit and two casters of the new tier.
void unlock_tier(Player& p, int tier) {
    // Checked before the four units are appended, so a misuse can never write past the roster.
    check_roster_before_unlock(p, tier);
    p.max_tier = tier;
    p.roster[p.nroster++] = generate_unit(tier, false, false);
    p.roster[p.nroster++] = generate_unit(tier, false, true);
    p.roster[p.nroster++] = generate_unit(tier, true, true);
    p.roster[p.nroster++] = generate_unit(tier, true, true);
    prepare_roster(p);
}

// Base, tower and the first roster: one of each kind plus a second caster, or four random tier-1 units.
void generate_units(Player& p, bool random) {
    setup_base(p);
    if (random) {
        p.nroster = 4;
        for (int s = 0; s < 4; s++) p.roster[s] = generate_unit(s / 4 + 1);
        prepare_roster(p);
    } else {
        p.nroster = 0;
        unlock_tier(p, 1);
    }
}

// Where a reference goes after the unit at `hole` died and the unit at `last` moved into the hole.
static inline Unit* relink(Unit* ref, Unit* hole, Unit* last) {
    if (ref == hole) return nullptr;
    return ref == last ? hole : ref;
}

// Re-points the unit and projectile references of one side; a cast aimed at the dead unit is abandoned.
static void relink_side(Player& side, Unit* hole, Unit* last) {
    for (int i = 0; i < side.nunits; i++) {
        Unit& u = side.units[i];
        u.target = relink(u.target, hole, last);
        if (u.cast_target == hole) {
            u.cast_target = nullptr;
            u.casting_spell = nullptr;
        } else if (u.cast_target == last) {
            u.cast_target = hole;
        }
    }
    for (int i = 0; i < side.nprojectiles; i++) {
        Projectile& shot = side.projectiles[i];
        shot.target = relink(shot.target, hole, last);
        shot.source = relink(shot.source, hole, last);
    }
}

// The moved unit's pointers into itself (its spell being cast, its effects' bearer) follow it.
static void relink_self(Unit& moved, const Unit* old_address) {
    uintptr_t spell = (uintptr_t)moved.casting_spell;
    uintptr_t old_spells = (uintptr_t)old_address->spells;
    if (spell >= old_spells && spell < old_spells + sizeof(old_address->spells))
        moved.casting_spell = moved.spells + (spell - old_spells) / sizeof(Spell);
    for (Effect& e : moved.effects)
        if (e.bearer == old_address) e.bearer = &moved;
}

// Removes the dead army units: the last unit fills each hole, and every reference to the dead unit is
// cleared while every reference to the moved one follows it to its new slot.
void cleanup_units(Player& p) {
    int i = p.first_army_unit;
    while (i < p.nunits) {
        if (p.units[i].hp > 0) {
            i++;
            continue;
        }
        Unit* hole = &p.units[i];
        p.nunits--;
        Unit* last = &p.units[p.nunits];
        if (last != hole) memcpy(hole, last, sizeof(Unit));
        ledger_unit_moved(p, p.nunits, i);
        memset(last, 0, sizeof(Unit));
        if (last != hole) relink_self(*hole, last);
        relink_side(p, hole, last);
        if (p.enemy) relink_side(*p.enemy, hole, last);
        world.inspected_unit = relink(world.inspected_unit, hole, last);
        world.hovered_unit = relink(world.hovered_unit, hole, last);
    }
}

// One wave: every occupied army cell, row by row, is copied onto the field beside the base.
void spawn_units(Player& p) {
    const Vector2 base_pos = p.units[0].pos;
    float x0 = base_pos.x < world.field_size.x * 0.5 ? base_pos.x - GRID_REACH : base_pos.x;
    float y0 = base_pos.y - GRID_REACH;
    cleanup_units(p);
    for (int r = 0; r < ARMY_ROWS; r++) {
        for (int c = 0; c < ARMY_COLS; c++) {
            Unit& cell = p.army[r][c];
            if (cell.id == 0) continue;
            // A full pool ends the wave; the cells left over neither spawn nor count the wave.
            if (p.nunits >= MAX_UNITS) return;
            cell.spawn_count += 1;
            int k = p.nunits++;
            Unit& u = p.units[k];
            u = cell;
            u.id = k + 1;
            u.last_healed_time = 0;
            u.last_dispelled_time = 0;
            u.pos.x = x0 + (c + 0.5) * CELL_SIZE;
            u.pos.y = y0 + (r + 0.5) * CELL_SIZE;
            u.hp = u.max_hp;
            u.mana = u.max_mana;
            ledger_spawn(u);
        }
    }
}

// Pays one second of income on every 60th simulation step.
void update_income(Player& p) {
    if (world.ticks % 60 != 0) return;
    p.money += p.income;
    p.total_income += p.income;
    ledger_income(p, p.income);
}

// Raises the income-upgrade allowance, never lowering one already granted.
static void allow_income_upgrades(Player& p, int n) {
    if (p.max_income_upgrades < n) p.max_income_upgrades = n;
}

// Unlocks a tier unless it is already unlocked.
static void allow_tier(Player& p, int tier) {
    if (p.max_tier < tier) unlock_tier(p, tier);
}

// The progress schedule: after `battles` battles fought, a side may buy up to `income_upgrades`
// income upgrades per battle (0: unchanged) and tier `tier` is unlocked (0: none).
struct ProgressUnlock {
    int32_t battles;
    int32_t income_upgrades;
    int32_t tier;
};
static const ProgressUnlock progress_schedule[] = {
    {1, 1, 0}, {2, 0, 2}, {3, 2, 0}, {4, 3, 0}, {5, 0, 3}, {6, 4, 0},
};

// Applies the unlock earned by the battles fought so far. Once the battle counter wraps round, the
// schedule repeats harmlessly: tiers already unlocked stay as they are and allowances never shrink.
void unlock_features(Player& p) {
    for (const ProgressUnlock& u : progress_schedule) {
        if (u.battles != world.battles) continue;
        if (u.income_upgrades > 0) allow_income_upgrades(p, u.income_upgrades);
        if (u.tier > 0) allow_tier(p, u.tier);
    }
}

int battles_to_unlock_tier(int tier) {
    for (const ProgressUnlock& u : progress_schedule)
        if (u.tier >= tier) return u.battles;
    return -1;
}

int battles_to_unlock_income_upgrade(int n) {
    for (const ProgressUnlock& u : progress_schedule)
        if (u.income_upgrades >= n) return u.battles;
    return -1;
}

// A free cell of the grid column `column` counted from the side's own base, or of the next column
// outwards when that one is full; rows are tried from the middle of the field outwards.
Spot find_spot(Player& p, int column) {
    static const int row_order[ARMY_ROWS] = {6, 5, 7, 4, 8, 3, 9, 2, 10, 1, 11, 0};
    const Spot none = {false, 0, 0};
    if (column < 0 || column >= ARMY_COLS) return none;
    bool human = &p == &world.player;
    int c = human ? ARMY_COLS - 1 - column : column;
    bool full = true;
    for (int r = 0; r < ARMY_ROWS; r++)
        if (p.army[r][c].id == 0) full = false;
    if (full) {
        c += human ? -1 : 1;
        if (c < 0 || c >= ARMY_COLS) return none;
    }
    for (int r : row_order)
        if (p.army[r][c].id == 0) return {true, r, c};
    return none;
}
