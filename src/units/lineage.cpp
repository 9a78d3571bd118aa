// The family tree of both sides and the image of its side file "game.lineage": generations recorded
// at the roll, at every crossover and at every shop purchase, battle figures added at the end of
// every battle. The image is a header (magic, version, battle count, payload size, checksum) and the
// payload of both sides, refused whole when anything is off; game/lineage_file.cpp reads and writes
// the file.
#include "units/lineage.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "battle/world.h"
#include "players/player.h"

LineageSide lineage[LINEAGE_SIDES];

// A freshly bred child's mutation, held until its generation is added.
struct PendingChild {
    bool bred;
    char changes[LINEAGE_CHANGES_SIZE];
};
static PendingChild pending[LINEAGE_SIDES][LINEAGE_SLOTS];

// The file's opening.
struct LineageHeader {
    char magic[8];          // "KLVLINEA"
    int32_t version;        // LINEAGE_VERSION
    int32_t battles;        // the game's battle count when written; binds the file to its save
    uint64_t payload_size;  // bytes after the header
    uint64_t checksum;      // FNV-1a 64 of the payload
};
static_assert(sizeof(LineageHeader) == 32, "lineage header size");
static const char LINEAGE_MAGIC[8] = {'K', 'L', 'V', 'L', 'I', 'N', 'E', 'A'};

// The payload's record of one generation before its units.
struct GenerationHead {
    int32_t number;
    int32_t battle;
    int32_t nslots;
    int32_t nended;
};
static_assert(sizeof(GenerationHead) == 16, "generation head size");

static_assert(LINEAGE_MAX_FILE_SIZE == sizeof(LineageHeader) + LINEAGE_SIDES * (4 + MAX_GENERATIONS * sizeof(LineageGeneration)),
              "largest lineage file");

// --- Reading the tree ------------------------------------------------------------------------------

int lineage_side(const Player& p) { return &p == &world.player ? 0 : 1; }

const LineageGeneration* lineage_generation(int side, int i) {
    if (side < 0 || side >= LINEAGE_SIDES) return nullptr;
    const LineageSide& s = lineage[side];
    if (i < 0 || i >= s.count) return nullptr;
    return &s.generations[(s.first + i) % MAX_GENERATIONS];
}

const LineageGeneration* lineage_newest(int side) {
    if (side < 0 || side >= LINEAGE_SIDES) return nullptr;
    return lineage_generation(side, lineage[side].count - 1);
}

static LineageGeneration* newest_mutable(int side) { return const_cast<LineageGeneration*>(lineage_newest(side)); }

int lineage_kind(const Unit& unit) {
    if (is_caster(unit)) return KIND_CASTER;
    return attacks_at_range(unit) ? KIND_RANGED : KIND_MELEE;
}

const char* lineage_origin_name(int origin) {
    static const char* const names[ORIGIN_COUNT] = {"rolled", "bred", "kept by a save mark", "carried over",
                                                    "bought in the shop"};
    return origin >= 0 && origin < ORIGIN_COUNT ? names[origin] : "?";
}

// --- Building the tree -----------------------------------------------------------------------------

// Copies a unit's figures into an entry; descent, changes and battle figures stay as they are.
static void take_figures(LineageUnit& e, const Unit& u) {
    snprintf(e.name, sizeof e.name, "%.47s", u.name);
    e.tier = u.tier;
    e.kind = lineage_kind(u);
    e.dmg_type = u.dmg_type;
    e.armor_type = u.armor_type;
    e.armor = u.armor;
    e.cost = u.cost;
    e.max_hp = u.max_hp;
    e.hp_regen = u.hp_regen;
    e.max_mana = u.max_mana;
    e.mana_regen = u.mana_regen;
    e.dmg_min = u.dmg_min;
    e.dmg_max = u.dmg_max;
    e.attack_interval_ms = u.attack_interval_ms;
    e.attack_delay_ms = u.attack_delay_ms;
    e.attack_range = u.attack_range;
    e.radius = u.radius;
    for (int i = 0; i < MAX_SPELLS; i++) {
        e.spells[i] = u.spells[i];
        e.spells[i].cast_start_time = 0;
        e.spells[i].cast_end_time = 0;
    }
}

// A fresh entry for roster slot `slot`.
static LineageUnit new_entry(const Unit& u, int slot, int origin, int parent_a, int parent_b) {
    LineageUnit e;
    memset(&e, 0, sizeof e);
    take_figures(e, u);
    e.slot = slot;
    e.origin = origin;
    e.parent_a = parent_a;
    e.parent_b = parent_b;
    return e;
}

// Appends a generation to a side's ring, dropping the oldest when it is full; returns it cleared.
static LineageGeneration& push_generation(int side, int battle) {
    LineageSide& s = lineage[side];
    const LineageGeneration* prev = lineage_newest(side);
    int number = prev ? prev->number + 1 : 0;
    int index;
    if (s.count < MAX_GENERATIONS) {
        index = (s.first + s.count) % MAX_GENERATIONS;
        s.count += 1;
    } else {
        index = s.first;
        s.first = (s.first + 1) % MAX_GENERATIONS;
    }
    LineageGeneration& g = s.generations[index];
    memset(&g, 0, sizeof g);
    g.number = number;
    g.battle = battle;
    return g;
}

// Generation 0 of one side from its roster.
static void start_side(int side, const Player& p) {
    lineage[side].first = 0;
    lineage[side].count = 0;
    memset(pending[side], 0, sizeof pending[side]);
    LineageGeneration& g = push_generation(side, world.battles);
    int n = p.nroster < 0 ? 0 : p.nroster > LINEAGE_SLOTS ? LINEAGE_SLOTS : p.nroster;
    for (int i = 0; i < n; i++) g.slots[i] = new_entry(p.roster[i], i, ORIGIN_ROLLED, -1, -1);
    g.nslots = n;
}

void lineage_start() {
    start_side(0, world.player);
    start_side(1, world.computer);
}

// Refreshes a generation's figures from `units` and appends the slots it lacks as rolled units.
static void sync_generation(LineageGeneration& g, const Unit* units, int count) {
    int n = count < 0 ? 0 : count > LINEAGE_SLOTS ? LINEAGE_SLOTS : count;
    for (int i = 0; i < n; i++) {
        if (i < g.nslots) {
            take_figures(g.slots[i], units[i]);
        } else {
            g.slots[i] = new_entry(units[i], i, ORIGIN_ROLLED, -1, -1);
        }
    }
    if (n > g.nslots) g.nslots = n;
}

void lineage_sync(const Player& p) {
    LineageGeneration* g = newest_mutable(lineage_side(p));
    if (g) sync_generation(*g, p.roster, p.nroster);
}

// Appends "; " and the formatted text to `out` (of `size` bytes), cut to fit.
static void append_text(char* out, size_t size, const char* text) {
    size_t used = strlen(out);
    const char* separator = used > 0 ? "; " : "";
    for (const char* c = separator; *c && used + 1 < size; c++) out[used++] = *c;
    for (const char* c = text; *c && used + 1 < size; c++) out[used++] = *c;
    out[used] = 0;
}

// Names of a unit's spells joined by ", ", or "none".
static void spell_names(char* out, size_t size, const Spell* spells) {
    out[0] = 0;
    for (int i = 0; i < MAX_SPELLS; i++) {
        int t = spells[i].type;
        if (t <= SPELL_NONE || t >= SPELL_COUNT) continue;
        size_t used = strlen(out);
        snprintf(out + used, size - used, "%s%s", used > 0 ? ", " : "", spell_info[t].name);
    }
    if (out[0] == 0) snprintf(out, size, "none");
}

// Table-safe name of a damage or armour type.
static const char* dmg_name(int t) { return t >= 0 && t < DMG_COUNT ? dmg_type_names[t] : "?"; }
static const char* armor_name(int t) { return t >= 0 && t < ARMOR_COUNT ? armor_type_names[t] : "?"; }

// The figures that differ between two states of a unit, in the info panel's words, appended to `out`.
static void describe_changes(char* out, size_t size, const LineageUnit& was, const LineageUnit& now) {
    char line[256];
    if (was.max_hp != now.max_hp) {
        snprintf(line, sizeof line, "Hp: %.f -> %.f", (double)was.max_hp, (double)now.max_hp);
        append_text(out, size, line);
    }
    if (was.dmg_min != now.dmg_min || was.dmg_max != now.dmg_max) {
        snprintf(line, sizeof line, "Dmg: %.f-%.f -> %.f-%.f", (double)was.dmg_min, (double)was.dmg_max,
                 (double)now.dmg_min, (double)now.dmg_max);
        append_text(out, size, line);
    }
    if (was.dmg_type != now.dmg_type) {
        snprintf(line, sizeof line, "Dmg type: %s -> %s", dmg_name(was.dmg_type), dmg_name(now.dmg_type));
        append_text(out, size, line);
    }
    if (was.armor != now.armor || was.armor_type != now.armor_type) {
        snprintf(line, sizeof line, "Armor: %d [%s] -> %d [%s]", was.armor, armor_name(was.armor_type), now.armor,
                 armor_name(now.armor_type));
        append_text(out, size, line);
    }
    if (was.attack_interval_ms != now.attack_interval_ms && was.attack_interval_ms > 0 && now.attack_interval_ms > 0) {
        snprintf(line, sizeof line, "Atk. Speed: %.1f -> %.1f/sec", (double)(1000.0f / was.attack_interval_ms),
                 (double)(1000.0f / now.attack_interval_ms));
        append_text(out, size, line);
    }
    if (was.attack_range != now.attack_range) {
        snprintf(line, sizeof line, "Atk. Range: %.f -> %.f", (double)was.attack_range, (double)now.attack_range);
        append_text(out, size, line);
    }
    if (was.max_mana != now.max_mana) {
        snprintf(line, sizeof line, "Mana: %.f -> %.f", (double)was.max_mana, (double)now.max_mana);
        append_text(out, size, line);
    }
    char a[96], b[96];
    spell_names(a, sizeof a, was.spells);
    spell_names(b, sizeof b, now.spells);
    if (strcmp(a, b) != 0) {
        snprintf(line, sizeof line, "Spells: %s -> %s", a, b);
        append_text(out, size, line);
    }
}

void lineage_note_mutation(const Unit& bred, const Unit& mutated) {
    int slot = mutated.roster_slot;
    if (slot < 0 || slot >= LINEAGE_SLOTS || mutated.owner == nullptr) return;
    PendingChild& child = pending[lineage_side(*mutated.owner)][slot];
    child.bred = true;
    snprintf(child.changes, sizeof child.changes, "Mutation");
    LineageUnit was = new_entry(bred, slot, ORIGIN_BRED, -1, -1);
    LineageUnit now = new_entry(mutated, slot, ORIGIN_BRED, -1, -1);
    size_t mark = strlen(child.changes);
    describe_changes(child.changes, sizeof child.changes, was, now);
    // The first change follows "Mutation" after a colon rather than the "; " between changes.
    if (child.changes[mark] == ';') child.changes[mark] = ':';
    else if (child.changes[mark] == 0) snprintf(child.changes, sizeof child.changes, "Mutation: none");
}

void lineage_add_generation(const Player& p) {
    int side = lineage_side(p);
    int n = p.nroster < 0 ? 0 : p.nroster > LINEAGE_SLOTS ? LINEAGE_SLOTS : p.nroster;
    // The previous generation is what the crossover bred from: bring it up to the copied roster.
    LineageGeneration* prev = newest_mutable(side);
    if (prev) sync_generation(*prev, p.parents, n);
    LineageGeneration& g = push_generation(side, world.battles);
    // push_generation may have reused the oldest slot of the ring, which is never the previous one.
    prev = lineage[side].count > 1 ? const_cast<LineageGeneration*>(lineage_generation(side, lineage[side].count - 2))
                                   : nullptr;
    for (int i = 0; i < n; i++) {
        const Unit& u = p.roster[i];
        PendingChild& child = pending[side][i];
        if (child.bred) {
            g.slots[i] = new_entry(u, i, ORIGIN_BRED, u.parent_a, u.parent_b);
            snprintf(g.slots[i].changes, sizeof g.slots[i].changes, "%s", child.changes);
        } else {
            int origin = p.parents[i].saved ? ORIGIN_KEPT : ORIGIN_CARRIED;
            g.slots[i] = new_entry(u, i, origin, i, i);
            // The same unit goes on: its battles stay with it.
            if (prev && i < prev->nslots) {
                g.slots[i].battles = prev->slots[i].battles;
                g.slots[i].kills = prev->slots[i].kills;
                g.slots[i].deaths = prev->slots[i].deaths;
                g.slots[i].damage_dealt = prev->slots[i].damage_dealt;
            }
        }
    }
    g.nslots = n;
    memset(pending[side], 0, sizeof pending[side]);
}

void lineage_note_shop(const Player& p, const Unit* unit, bool exchange, const char* rolled_name,
                       const char* rolled_detail) {
    uintptr_t at = (uintptr_t)unit, begin = (uintptr_t)p.roster;
    if (at < begin || at >= begin + sizeof p.roster || (at - begin) % sizeof(Unit) != 0) return;
    int slot = (int)((at - begin) / sizeof(Unit));
    LineageGeneration* g = newest_mutable(lineage_side(p));
    if (g == nullptr) return;
    if (slot >= g->nslots) lineage_sync(p);
    if (slot >= g->nslots) return;
    LineageUnit& e = g->slots[slot];
    if (exchange) {
        // The old unit stays in the record as an ended line; when the list is full its oldest entry goes.
        if (g->nended == MAX_ENDED_LINES) {
            memmove(&g->ended[0], &g->ended[1], (MAX_ENDED_LINES - 1) * sizeof(LineageUnit));
            g->nended -= 1;
        }
        g->ended[g->nended] = e;
        g->ended[g->nended].ended = 1;
        g->nended += 1;
        e = new_entry(*unit, slot, ORIGIN_BOUGHT, -1, -1);
        snprintf(e.changes, sizeof e.changes, "Bought in the shop");
        return;
    }
    char text[LINEAGE_CHANGES_SIZE];
    if (rolled_name != nullptr) {
        snprintf(text, sizeof text, "Shop: Rolled: %s %s", rolled_name, rolled_detail ? rolled_detail : "");
    } else {
        snprintf(text, sizeof text, "Shop");
        LineageUnit now = new_entry(*unit, slot, e.origin, -1, -1);
        size_t mark = strlen(text);
        describe_changes(text, sizeof text, e, now);
        if (text[mark] == ';') text[mark] = ':';
    }
    append_text(e.changes, sizeof e.changes, text);
    take_figures(e, *unit);
}

void lineage_add_battle(int side, const LineageBattleFigures figures[LINEAGE_SLOTS]) {
    LineageGeneration* g = newest_mutable(side);
    if (g == nullptr) return;
    for (int i = 0; i < g->nslots; i++) {
        const LineageBattleFigures& f = figures[i];
        if (!f.fought) continue;
        LineageUnit& e = g->slots[i];
        e.battles += 1;
        e.kills += f.kills;
        e.deaths += f.deaths;
        e.damage_dealt += f.damage_dealt;
    }
}

void lineage_battle_figures(const Player& p, LineageBattleFigures out[LINEAGE_SLOTS]) {
    memset(out, 0, LINEAGE_SLOTS * sizeof(LineageBattleFigures));
    int spawned[LINEAGE_SLOTS] = {};
    for (const auto& row : p.army) {
        for (const Unit& cell : row) {
            if (cell.id != 0 && cell.roster_slot >= 0 && cell.roster_slot < LINEAGE_SLOTS)
                spawned[cell.roster_slot] += cell.spawn_count;
        }
    }
    int alive[LINEAGE_SLOTS] = {};
    for (int i = p.first_army_unit; i < p.nunits && i < MAX_UNITS; i++) {
        const Unit& u = p.units[i];
        if (u.hp > 0 && u.roster_slot >= 0 && u.roster_slot < LINEAGE_SLOTS) alive[u.roster_slot] += 1;
    }
    for (int s = 0; s < LINEAGE_SLOTS; s++) {
        out[s].fought = spawned[s] > 0;
        out[s].deaths = spawned[s] > alive[s] ? spawned[s] - alive[s] : 0;
        // Damage dealt and kills per slot are not counted by the battle itself; the battle ledger
        // supplies them (with its own deaths) once it is in the game, and then replaces this count.
    }
}

void lineage_record_battle(const LineageBattleFigures figures[LINEAGE_SIDES][LINEAGE_SLOTS]) {
    for (const Player* p : {&world.player, &world.computer}) {
        lineage_sync(*p);
        lineage_add_battle(lineage_side(*p), figures[lineage_side(*p)]);
    }
}

const LineageUnit* lineage_entry(const LineageGeneration& g, int entry) {
    if (entry >= 0 && entry < g.nslots) return &g.slots[entry];
    int k = entry - LINEAGE_SLOTS;
    if (k >= 0 && k < g.nended) return &g.ended[k];
    return nullptr;
}

// True when an entry names parents in the previous generation.
static bool has_parents(const LineageUnit& e) {
    return e.origin == ORIGIN_BRED || e.origin == ORIGIN_KEPT || e.origin == ORIGIN_CARRIED;
}

// A parent slot that names an entry of generation g.
static bool parent_in(const LineageGeneration& g, int slot) { return slot >= 0 && slot < g.nslots; }

void lineage_family(int side, int gen, int entry, bool marks[MAX_GENERATIONS][LINEAGE_ENTRIES]) {
    memset(marks, 0, sizeof(bool) * MAX_GENERATIONS * LINEAGE_ENTRIES);
    const LineageGeneration* g = lineage_generation(side, gen);
    if (g == nullptr || lineage_entry(*g, entry) == nullptr) return;
    marks[gen][entry] = true;
    // Ancestry: each marked unit marks its parents one generation back.
    for (int j = gen; j > 0; j--) {
        const LineageGeneration& now = *lineage_generation(side, j);
        const LineageGeneration& before = *lineage_generation(side, j - 1);
        for (int e = 0; e < LINEAGE_ENTRIES; e++) {
            const LineageUnit* u = lineage_entry(now, e);
            if (!marks[j][e] || u == nullptr || !has_parents(*u)) continue;
            if (parent_in(before, u->parent_a)) marks[j - 1][u->parent_a] = true;
            if (parent_in(before, u->parent_b)) marks[j - 1][u->parent_b] = true;
        }
    }
    // Descendants: a unit is marked when a parent of it is the chosen unit or one of its descendants;
    // they are gathered apart so that the ancestors' other children are not taken in.
    static bool line[2][LINEAGE_ENTRIES];
    memset(line, 0, sizeof line);
    line[gen % 2][entry] = true;
    int count = lineage[side].count;
    for (int j = gen + 1; j < count; j++) {
        const LineageGeneration& now = *lineage_generation(side, j);
        bool* prev = line[(j - 1) % 2];
        bool* cur = line[j % 2];
        memset(cur, 0, sizeof line[0]);
        bool any = false;
        for (int e = 0; e < LINEAGE_ENTRIES; e++) {
            const LineageUnit* u = lineage_entry(now, e);
            if (u == nullptr || !has_parents(*u)) continue;
            bool a = u->parent_a >= 0 && u->parent_a < LINEAGE_SLOTS && prev[u->parent_a];
            bool b = u->parent_b >= 0 && u->parent_b < LINEAGE_SLOTS && prev[u->parent_b];
            if (a || b) {
                cur[e] = true;
                marks[j][e] = true;
                any = true;
            }
        }
        if (!any) break;
    }
}

Unit lineage_unit_record(const LineageUnit& e, const Player* owner) {
    Unit u;
    memset((void*)&u, 0, sizeof u);
    snprintf(u.name, sizeof u.name, "%s", e.name);
    u.tier = e.tier;
    u.cost = e.cost;
    u.radius = e.radius;
    u.hp = u.max_hp = e.max_hp;
    u.hp_regen = e.hp_regen;
    u.mana = u.max_mana = e.max_mana;
    u.mana_regen = e.mana_regen;
    u.dmg_min = e.dmg_min;
    u.dmg_max = e.dmg_max;
    u.dmg_type = e.dmg_type;
    u.armor_type = e.armor_type;
    u.armor = e.armor;
    u.attack_interval_ms = e.attack_interval_ms;
    u.attack_delay_ms = e.attack_delay_ms;
    u.attack_range = e.attack_range;
    for (int i = 0; i < MAX_SPELLS; i++) u.spells[i] = e.spells[i];
    u.roster_slot = e.slot;
    u.id = e.slot + 1;
    u.owner = const_cast<Player*>(owner);
    return u;
}

// --- The side file ---------------------------------------------------------------------------------

// FNV-1a, 64 bits.
static uint64_t checksum(const uint8_t* data, size_t size) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size; i++) {
        h ^= data[i];
        h *= 1099511628211ull;
    }
    return h;
}

size_t lineage_max_file_size() { return LINEAGE_MAX_FILE_SIZE; }

// Appends `size` bytes at `at`; false when they do not fit.
static bool put(uint8_t* out, size_t cap, size_t& at, const void* data, size_t size) {
    if (size > cap - at) return false;
    memcpy(out + at, data, size);
    at += size;
    return true;
}

size_t lineage_encode(uint8_t* out, size_t size, int32_t battles) {
    size_t at = sizeof(LineageHeader);
    if (size < at) return 0;
    for (int side = 0; side < LINEAGE_SIDES; side++) {
        int32_t count = lineage[side].count;
        if (!put(out, size, at, &count, sizeof count)) return 0;
        for (int i = 0; i < count; i++) {
            const LineageGeneration& g = *lineage_generation(side, i);
            GenerationHead head = {g.number, g.battle, g.nslots, g.nended};
            if (!put(out, size, at, &head, sizeof head) ||
                !put(out, size, at, g.slots, (size_t)g.nslots * sizeof(LineageUnit)) ||
                !put(out, size, at, g.ended, (size_t)g.nended * sizeof(LineageUnit)))
                return 0;
        }
    }
    LineageHeader header;
    memset(&header, 0, sizeof header);
    memcpy(header.magic, LINEAGE_MAGIC, sizeof header.magic);
    header.version = LINEAGE_VERSION;
    header.battles = battles;
    header.payload_size = at - sizeof header;
    header.checksum = checksum(out + sizeof header, at - sizeof header);
    memcpy(out, &header, sizeof header);
    return at;
}

// Takes `size` bytes from `at`; false when the data ends first.
static bool take(const uint8_t* data, size_t size, size_t& at, void* out, size_t n) {
    if (n > size - at) return false;
    memcpy(out, data + at, n);
    at += n;
    return true;
}

static bool in_range(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// A terminated text of `size` bytes.
static bool terminated(const char* text, size_t size) { return memchr(text, 0, size) != nullptr; }

// What is wrong with one decoded unit entry at slot `slot`, or null.
static const char* entry_fault(const LineageUnit& e, int slot, bool ended) {
    if (!terminated(e.name, sizeof e.name) || !terminated(e.changes, sizeof e.changes)) return "unit text";
    if ((!ended && e.slot != slot) || !in_range(e.slot, 0, LINEAGE_SLOTS - 1)) return "unit slot";
    if (!in_range(e.tier, 1, 3) || !in_range(e.kind, 0, KIND_COUNT - 1) || !in_range(e.origin, 0, ORIGIN_COUNT - 1) ||
        !in_range(e.dmg_type, 0, DMG_COUNT - 1) || !in_range(e.armor_type, 0, ARMOR_COUNT - 1) ||
        !in_range(e.ended, 0, 1) || e.ended != (ended ? 1 : 0))
        return "unit kind";
    if (!in_range(e.parent_a, -1, LINEAGE_SLOTS - 1) || !in_range(e.parent_b, -1, LINEAGE_SLOTS - 1))
        return "parent slot";
    if (e.battles < 0 || e.kills < 0 || e.deaths < 0 || !std::isfinite(e.damage_dealt) || e.damage_dealt < 0)
        return "battle figures";
    const float figures[] = {e.max_hp,  e.hp_regen, e.max_mana,           e.mana_regen,      e.dmg_min,
                             e.dmg_max, e.radius,   e.attack_interval_ms, e.attack_delay_ms, e.attack_range};
    for (float v : figures) {
        if (!std::isfinite(v)) return "unit figures";
    }
    for (const Spell& s : e.spells) {
        if (!in_range(s.type, 0, SPELL_COUNT - 1) || !std::isfinite(s.power) || !std::isfinite(s.power2) ||
            !std::isfinite(s.duration_ms) || !std::isfinite(s.cooldown_ms))
            return "spell";
    }
    return nullptr;
}

const char* lineage_decode(const uint8_t* data, size_t size, LineageSide into[LINEAGE_SIDES], int32_t* battles) {
    LineageHeader header;
    if (size < sizeof header) return "truncated";
    memcpy(&header, data, sizeof header);
    if (memcmp(header.magic, LINEAGE_MAGIC, sizeof header.magic) != 0) return "not a lineage file";
    if (header.version != LINEAGE_VERSION) return "wrong version";
    if (header.payload_size != size - sizeof header) return "wrong size";
    if (header.checksum != checksum(data + sizeof header, size - sizeof header)) return "bad checksum";
    size_t at = sizeof header;
    for (int side = 0; side < LINEAGE_SIDES; side++) {
        LineageSide& s = into[side];
        s.first = 0;
        if (!take(data, size, at, &s.count, sizeof s.count)) return "truncated";
        if (!in_range(s.count, 0, MAX_GENERATIONS)) return "generation count";
        for (int i = 0; i < s.count; i++) {
            LineageGeneration& g = s.generations[i];
            GenerationHead head;
            if (!take(data, size, at, &head, sizeof head)) return "truncated";
            if (!in_range(head.nslots, 0, LINEAGE_SLOTS) || !in_range(head.nended, 0, MAX_ENDED_LINES))
                return "unit count";
            if (head.number < 0 || head.battle < 0 || (i > 0 && head.number != s.generations[i - 1].number + 1))
                return "generation number";
            g.number = head.number;
            g.battle = head.battle;
            g.nslots = head.nslots;
            g.nended = head.nended;
            if (!take(data, size, at, g.slots, (size_t)g.nslots * sizeof(LineageUnit)) ||
                !take(data, size, at, g.ended, (size_t)g.nended * sizeof(LineageUnit)))
                return "truncated";
            for (int k = 0; k < g.nslots; k++) {
                if (const char* fault = entry_fault(g.slots[k], k, false)) return fault;
            }
            for (int k = 0; k < g.nended; k++) {
                if (const char* fault = entry_fault(g.ended[k], -1, true)) return fault;
            }
        }
    }
    if (at != size) return "trailing bytes";
    if (battles) *battles = header.battles;
    return nullptr;
}

void lineage_take(const LineageSide from[LINEAGE_SIDES]) {
    memcpy((void*)lineage, (const void*)from, sizeof lineage);
    memset(pending, 0, sizeof pending);
}
