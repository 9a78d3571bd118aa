// Breeding a roster (parents, crossover, mutation), the single-stat operators and the shop's random upgrade.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/game.h"
#include "units/generate.h"
#include "units/genetics.h"
#include "ui/between_battles.h"
#include "units/inheritance.h"
#include "units/lineage.h"
#include "units/random.h"

namespace {

// The raw draws a seed gives; r > 16383 is exactly u > 0.5.
struct Draws {
    int r[32];
    float u(int i) const { return (float)r[i] / 32767.0f; }
    bool above_half(int i) const { return r[i] > 16383; }
};

// Seeds spread over the generator's states; neighbouring seeds give close first draws.
uint32_t spread(uint32_t n) { return n * 2654435761u; }

Draws draws_of(uint32_t seed) {
    Draws d;
    game_srand(seed);
    for (int& r : d.r) r = game_rand();
    return d;
}

bool same_bytes(const Unit& a, const Unit& b) { return memcmp(&a, &b, sizeof a) == 0; }

bool spells_empty(const Unit& u) {
    static const Spell none[MAX_SPELLS] = {};
    return memcmp(u.spells, none, sizeof none) == 0;
}

class Breeding : public testing::Test {
protected:
    Player& p = game.player;

    void SetUp() override {
        reset_game();
        init_dmg_matrix();
    }

    // A roster of `tiers` tiers as newly unlocked tiers give it (melee, ranged, caster, caster), stamped
    // with owner, slot and id as the roster code does.
    void fill_roster(uint32_t seed, int tiers) {
        game_srand(seed);
        p.nroster = 0;
        for (int tier = 1; tier <= tiers; tier++) {
            p.roster[p.nroster++] = generate_melee(tier);
            p.roster[p.nroster++] = generate_ranged(tier);
            p.roster[p.nroster++] = generate_caster(tier);
            p.roster[p.nroster++] = generate_caster(tier);
        }
        for (int s = 0; s < MAX_ROSTER; s++) {
            p.roster[s].roster_slot = s;
            p.roster[s].id = s + 1;
            p.roster[s].owner = &p;
        }
        p.max_tier = tiers;
    }

    void mark(std::initializer_list<int> saved, std::initializer_list<int> banned) {
        for (int s : saved) p.roster[s].saved = true;
        for (int s : banned) p.roster[s].banned = true;
        p.nsaved = (int)saved.size();
        p.nbanned = (int)banned.size();
    }
};

} // namespace

// Saved units and units above the unlocked tiers come through unchanged with their own slot as both
// parents; `parents` is the old roster with its marks; the counters and marks are cleared.
TEST_F(Breeding, KeptUnitsSurviveUnchanged) {
    fill_roster(5, 3);
    mark({0, 5, 11}, {2});
    p.max_tier = 2; // slots 8 to 11 hold tier-3 units above it
    static Unit before[MAX_ROSTER];
    memcpy(before, p.roster, sizeof before);
    game_srand(6);
    crossover_units(p);

    EXPECT_EQ(memcmp(p.parents, before, sizeof before), 0);
    EXPECT_EQ(p.nsaved, 0);
    EXPECT_EQ(p.nbanned, 0);
    for (int s : {0, 5, 8, 9, 10, 11}) {
        Unit expected = before[s];
        expected.saved = false;
        expected.parent_a = expected.parent_b = s;
        EXPECT_TRUE(same_bytes(p.roster[s], expected)) << "slot " << s;
    }
    for (int s = 0; s < MAX_ROSTER; s++) EXPECT_FALSE(p.roster[s].saved || p.roster[s].banned) << "slot " << s;
    // The bred ones did change.
    for (int s : {1, 2, 3, 4, 6, 7}) EXPECT_FALSE(same_bytes(p.roster[s], before[s])) << "slot " << s;
}

// Both parents come from the unit's own tier, are never banned and differ; the child keeps its slot and
// parent A's body; the walk takes the first candidate about 8 times in 15.
TEST_F(Breeding, ParentsComeFromTheTierAndAreNeverBanned) {
    int first_taken = 0, walks = 0;
    for (uint32_t n = 1; n <= 300; n++) {
        const uint32_t seed = spread(n);
        fill_roster(seed, 3);
        // Every other seed bans one unit per tier, at a position that moves with the seed.
        if (seed % 2) mark({}, {(int)(seed % 4), 4 + (int)(seed / 2 % 4), 8 + (int)(seed / 3 % 4)});
        game_srand(seed * 7);
        crossover_units(p);
        for (int i = 0; i < p.nroster; i++) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " slot " << i);
            const Unit& u = p.roster[i];
            const int lo = 4 * (i / 4);
            ASSERT_GE(u.parent_a, lo);
            ASSERT_LT(u.parent_a, lo + 4);
            ASSERT_GE(u.parent_b, lo);
            ASSERT_LT(u.parent_b, lo + 4);
            EXPECT_NE(u.parent_a, u.parent_b);
            EXPECT_FALSE(p.parents[u.parent_a].banned);
            EXPECT_FALSE(p.parents[u.parent_b].banned);
            EXPECT_EQ(u.tier, i / 4 + 1);
            EXPECT_EQ(u.roster_slot, i);
            EXPECT_EQ(u.radius, p.parents[u.parent_a].radius);
            EXPECT_FALSE(u.saved);
            if (seed % 2 == 0) {
                walks++;
                first_taken += u.parent_a == lo;
            }
        }
    }
    EXPECT_NEAR(first_taken / (double)walks, 8.0 / 15.0, 0.04);
}

// Both walks start at the tier's first slot and take one draw per unbanned candidate in slot order,
// parent A's walk first; parent B's walk also passes over A's slot without a draw.
TEST_F(Breeding, ParentWalksDrawInSlotOrder) {
    const struct {
        const char* what;
        std::initializer_list<int> banned;
    } cases[] = {
        {"none banned", {}},
        {"first slot banned", {4}},
        {"two banned", {5, 7}},
        {"only the middle two left", {4, 7}},
    };
    for (const auto& c : cases) {
        for (uint32_t n = 1; n <= 200; n++) {
            const uint32_t seed = spread(n);
            SCOPED_TRACE(testing::Message() << c.what << ", seed " << seed);
            fill_roster(9, 2);
            mark({}, c.banned);
            memcpy(p.parents, p.roster, sizeof p.parents);
            const Draws d = draws_of(seed);
            int next = 0;
            auto walk = [&](int skip) {
                for (int k = 0;; k = (k + 1) % 4) {
                    const int slot = 4 + k;
                    if (p.parents[slot].banned || slot == skip) continue;
                    if (next >= 32) return -1; // more draws than recorded
                    if (d.above_half(next++)) return slot;
                }
            };
            const int a = walk(-1);
            const int b = walk(a);
            ASSERT_GE(b, 0);
            game_srand(seed);
            recombine_unit(p.roster[6]);
            EXPECT_EQ(p.roster[6].parent_a, a);
            EXPECT_EQ(p.roster[6].parent_b, b);
        }
    }
}

// With one unbanned unit left in a tier it is both parents; with none the units are kept as they are.
// Either way the walk ends.
TEST_F(Breeding, TierWithoutASecondParentTerminates) {
    struct Case {
        const char* what;
        std::initializer_list<int> banned;
        int parent; // of every tier-2 slot; -1: each its own slot, unchanged
    } cases[] = {
        {"three of four banned", {4, 5, 6}, 7},
        {"three banned, the first left", {5, 6, 7}, 4},
        {"all four banned", {4, 5, 6, 7}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fill_roster(12, 3);
        mark({}, c.banned);
        static Unit before[MAX_ROSTER];
        memcpy(before, p.roster, sizeof before);
        game_srand(13);
        crossover_units(p);
        for (int s = 4; s < 8; s++) {
            const Unit& u = p.roster[s];
            if (c.parent >= 0) {
                EXPECT_EQ(u.parent_a, c.parent) << "slot " << s;
                EXPECT_EQ(u.parent_b, c.parent) << "slot " << s;
                EXPECT_EQ(u.radius, before[c.parent].radius);
            } else {
                Unit expected = before[s];
                expected.banned = false;
                expected.parent_a = expected.parent_b = s;
                EXPECT_TRUE(same_bytes(u, expected)) << "slot " << s;
            }
        }
        // The other tiers still breed normally.
        for (int s : {0, 9}) EXPECT_NE(p.roster[s].parent_a, p.roster[s].parent_b);
    }

    // A unit without an owner has no previous generation to draw from and is carried over.
    Unit orphan = p.roster[2];
    orphan.owner = nullptr;
    Unit expected = orphan;
    expected.parent_a = expected.parent_b = orphan.roster_slot;
    recombine_unit(orphan);
    EXPECT_TRUE(same_bytes(orphan, expected));
}

// The same seed breeds the same generation.
TEST_F(Breeding, SameSeedSameGeneration) {
    static Unit start[MAX_ROSTER], bred[MAX_ROSTER];
    fill_roster(31, 3);
    mark({3}, {6});
    memcpy(start, p.roster, sizeof start);
    game_srand(3);
    crossover_units(p);
    memcpy(bred, p.roster, sizeof bred);
    memcpy(p.roster, start, sizeof start);
    p.nsaved = 1;
    p.nbanned = 1;
    game_srand(3);
    crossover_units(p);
    EXPECT_EQ(memcmp(bred, p.roster, sizeof bred), 0);
}

// Eleven gene draws (paired genes move together), the price with a's spells, two name draws, then one
// draw per spell slot.
TEST(Crossover, GenesFollowTheirDraws) {
    game_srand(40);
    Unit a = generate_ranged(2);
    Unit b = generate_caster(3);
    a.hp = 11;
    a.mana = 12;
    b.hp = 21;
    b.mana = 22;
    b.radius = 99;
    b.attack_range = 500;
    a.armor = 1;
    b.armor = 3;
    b.spells[1] = generate_spell(SPELL_NONE);
    b.spells[2] = generate_spell(SPELL_DIRT_NOVA);
    int from_b[11] = {};
    for (uint32_t n = 1; n <= 400; n++) {
        const uint32_t seed = spread(n);
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        const Draws d = draws_of(seed);
        game_srand(seed);
        Unit child = crossover(a, b);
        struct Gene {
            const void* field;
            size_t size;
        };
        // Each gene with the fields it moves, in draw order.
        const Gene genes[11][2] = {
            {{&child.hp, 4}, {&child.max_hp, 4}},
            {{&child.hp_regen, 4}, {nullptr, 0}},
            {{&child.mana, 4}, {&child.max_mana, 4}},
            {{&child.mana_regen, 4}, {nullptr, 0}},
            {{&child.dmg_min, 4}, {&child.dmg_max, 4}},
            {{&child.dmg_type, 4}, {nullptr, 0}},
            {{&child.armor, 4}, {nullptr, 0}},
            {{&child.armor_type, 4}, {nullptr, 0}},
            {{&child.attack_interval_ms, 4}, {nullptr, 0}},
            {{&child.attack_range, 4}, {nullptr, 0}},
            {{&child.attack_delay_ms, 4}, {nullptr, 0}},
        };
        for (int g = 0; g < 11; g++) {
            const Unit& source = d.above_half(g) ? b : a;
            from_b[g] += d.above_half(g);
            for (const Gene& f : genes[g]) {
                if (!f.field) continue;
                size_t offset = (const char*)f.field - (const char*)&child;
                EXPECT_EQ(memcmp(f.field, (const char*)&source + offset, f.size), 0) << "gene " << g;
            }
        }
        // Everything else of the body stays a's.
        EXPECT_EQ(child.radius, a.radius);
        EXPECT_EQ(child.tier, a.tier);
        EXPECT_EQ(child.sight_range, a.sight_range);
        EXPECT_EQ(child.move_speed, a.move_speed);
        // Priced with its own genes and spells.
        EXPECT_EQ(child.cost, unit_cost(child));
        for (int s = 0; s < MAX_SPELLS; s++) {
            const Spell& expected = d.above_half(13 + s) ? a.spells[s] : b.spells[s];
            EXPECT_EQ(memcmp(&child.spells[s], &expected, sizeof expected), 0) << "spell slot " << s;
        }
        EXPECT_EQ(game_rand(), d.r[16]);
    }
    for (int g = 0; g < 11; g++) {
        EXPECT_GT(from_b[g], 120) << "gene " << g;
        EXPECT_LT(from_b[g], 280) << "gene " << g;
    }
}

// A child of a ranged unit and a caster becomes a caster with fresh spells when it takes the mana genes,
// and loses every spell when it does not.
TEST(Crossover, MutationFitsSpellsToMana) {
    game_srand(41);
    Unit a = generate_ranged(2);
    Unit b = generate_caster(2);
    bool seen[2] = {false, false};
    for (uint32_t n = 1; n <= 300; n++) {
        const uint32_t seed = spread(n);
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        game_srand(seed);
        Unit child = crossover(a, b);
        mutate(child);
        EXPECT_EQ(child.radius, a.radius);
        EXPECT_EQ(child.tier, 2);
        if (child.max_mana > 0) {
            seen[1] = true;
            EXPECT_NE(child.spells[0].type, SPELL_NONE);
            EXPECT_NE(child.spells[1].type, SPELL_NONE);
            EXPECT_NE(child.spells[0].type, child.spells[1].type);
            EXPECT_EQ(child.spells[2].type, SPELL_NONE);
        } else {
            seen[0] = true;
            EXPECT_TRUE(spells_empty(child));
        }
    }
    EXPECT_TRUE(seen[0] && seen[1]);
}

// mutate reprices the unit, keeps its name, hp and mana, and moves each stat only within its roll.
TEST(Mutate, ChangesStayWithinTheirRolls) {
    int dmg_type_changes = 0, reach_toggles = 0, hp_rerolls = 0;
    const int N = 3000;
    game_srand(77);
    for (int n = 0; n < N; n++) {
        SCOPED_TRACE(testing::Message() << "unit " << n);
        const int tier = 1 + n % 3;
        Unit u = n % 3 == 0 ? generate_melee(tier) : n % 3 == 1 ? generate_ranged(tier) : generate_caster(tier);
        u.hp = 5;
        u.mana = 6;
        u.armor = 8;
        Unit m = u;
        mutate(m);
        EXPECT_EQ(m.cost, unit_cost(m));
        EXPECT_STREQ(m.name, u.name);
        EXPECT_EQ(m.hp, 5.0f);
        EXPECT_EQ(m.mana, 6.0f);
        EXPECT_EQ(m.radius, u.radius);
        EXPECT_TRUE(m.dmg_type == DMG_NORMAL || m.dmg_type == DMG_PIERCE || m.dmg_type == DMG_MAGIC);
        dmg_type_changes += m.dmg_type != u.dmg_type;
        EXPECT_GE(m.armor_type, ARMOR_LIGHT);
        EXPECT_LE(m.armor_type, ARMOR_HEAVY);
        // Ranged units and casters roll 0.8 to 1.3 on armour, melee 0.9 to 1.5.
        EXPECT_GE(m.armor, attacks_at_range(u) ? 6 : 7);
        EXPECT_LE(m.armor, attacks_at_range(u) ? 10 : 12);
        EXPECT_GE(m.attack_interval_ms, u.attack_interval_ms * 0.799f);
        EXPECT_LE(m.attack_interval_ms, u.attack_interval_ms * 1.301f);
        EXPECT_GE(m.attack_delay_ms, u.attack_delay_ms * 0.799f);
        EXPECT_LE(m.attack_delay_ms, u.attack_delay_ms * 1.301f);
        const float dmg_factor = m.dmg_min / u.dmg_min;
        EXPECT_NEAR(m.dmg_max / u.dmg_max, dmg_factor, 1e-5f) << "one roll for both ends";
        EXPECT_GE(dmg_factor, 0.799f);
        EXPECT_LE(dmg_factor, 1.301f);
        EXPECT_EQ(m.max_mana == 0, u.max_mana == 0);
        if (u.max_mana > 0) {
            EXPECT_GE(m.max_mana, u.max_mana * 0.799f);
            EXPECT_LE(m.max_mana, u.max_mana * 1.301f);
            for (int s = 0; s < MAX_SPELLS && s < tier; s++) EXPECT_NE(m.spells[s].type, u.spells[s].type);
        } else {
            EXPECT_TRUE(spells_empty(m));
        }
        if (m.attack_range != u.attack_range) {
            reach_toggles++;
            if (u.attack_range == 0) {
                EXPECT_TRUE(m.attack_range == 500 || m.attack_range == 600);
            } else {
                EXPECT_EQ(m.attack_range, 0.0f);
            }
        }
        const float hp_factor = m.max_hp / u.max_hp;
        if (hp_factor < 0.799f || hp_factor > 1.301f) {
            // Only a ranged non-caster, by the reach after the toggle, is rolled afresh as a caster.
            hp_rerolls++;
            EXPECT_TRUE(attacks_at_range(m) && !is_caster(m));
            EXPECT_GE(m.max_hp, 90.0f * tier);
            EXPECT_LE(m.max_hp, 150.0f * tier);
        }
    }
    // Each rare change comes about one time in ten.
    EXPECT_NEAR(dmg_type_changes / (double)N, 0.1, 0.025);
    EXPECT_NEAR(reach_toggles / (double)N, 0.1, 0.025);
    EXPECT_GT(hp_rerolls, 0);
}

// mutate draws in its written order: the two type chances, armour, the interval and wind-up rolls, the
// reach chance, the hp and regeneration rolls, mana, mana regeneration and one damage roll.
TEST(Mutate, DrawsInOrder) {
    game_srand(5);
    Unit melee = generate_melee(2);
    melee.armor = 9;
    melee.mana_regen = 2; // without mana, as a crossover child can be; its roll still shows
    int exact = 0, dmg_first = 0, armor_first = 0;
    for (uint32_t n = 1; n <= 3000; n++) {
        const uint32_t seed = spread(n);
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        const Draws d = draws_of(seed);
        game_srand(seed);
        Unit m = melee;
        mutate(m);
        const bool dmg_chance = (double)d.u(0) > 0.9, armor_chance = (double)d.u(1) > 0.9;
        if (dmg_chance) {
            dmg_first++;
            EXPECT_NE(m.dmg_type, melee.dmg_type);
            continue;
        }
        if (armor_chance) {
            armor_first++;
            EXPECT_EQ(m.dmg_type, melee.dmg_type);
            EXPECT_NE(m.armor_type, melee.armor_type);
            continue;
        }
        EXPECT_EQ(m.dmg_type, melee.dmg_type);
        EXPECT_EQ(m.armor_type, melee.armor_type);
        if ((double)d.u(7) > 0.9) continue; // the reach toggle takes a draw of its own
        exact++;
        auto normal = [&](int i) { return (float)(0.8 + 0.4 * (double)d.u(i)) + (float)(0.1 * (double)d.u(i + 1)); };
        EXPECT_EQ(m.armor, (int)((float)(0.9 + 0.6 * (double)d.u(2)) * 9.0f));
        EXPECT_EQ(m.attack_interval_ms, melee.attack_interval_ms * normal(3));
        EXPECT_EQ(m.attack_delay_ms, melee.attack_delay_ms * normal(5));
        EXPECT_EQ(m.attack_range, 0.0f);
        EXPECT_EQ(m.max_hp, melee.max_hp * normal(8));
        EXPECT_EQ(m.hp_regen, melee.hp_regen * normal(10));
        EXPECT_EQ(m.mana_regen, melee.mana_regen * normal(14));
        EXPECT_EQ(m.dmg_min, melee.dmg_min * normal(16));
        EXPECT_EQ(m.dmg_max, melee.dmg_max * normal(16));
        EXPECT_EQ(game_rand(), d.r[18]);
    }
    EXPECT_GT(exact, 1000);
    EXPECT_GT(dmg_first, 100);
    EXPECT_GT(armor_first, 100);
}

// Strong: one draw, 1.05 + 0.25 u. Normal: two draws, each term rounded to float, then added.
TEST(CharacteristicRoll, RangesAndDraws) {
    double sum = 0;
    for (uint32_t n = 1; n <= 3000; n++) {
        const uint32_t seed = spread(n);
        const Draws d = draws_of(seed);
        game_srand(seed);
        float strong = characteristic_roll(true);
        EXPECT_EQ(strong, (float)(1.05 + 0.25 * (double)d.u(0)));
        EXPECT_EQ(game_rand(), d.r[1]);
        EXPECT_GE(strong, 1.05f);
        EXPECT_LE(strong, 1.30f);
        game_srand(seed);
        float normal = characteristic_roll(false);
        EXPECT_EQ(normal, (float)(0.8 + 0.4 * (double)d.u(0)) + (float)(0.1 * (double)d.u(1)));
        EXPECT_EQ(game_rand(), d.r[2]);
        EXPECT_GE(normal, 0.8f);
        EXPECT_LE(normal, 1.3f);
        sum += normal;
    }
    EXPECT_NEAR(sum / 3000, 1.05, 0.01);
}

// Damage and armour types: always a new value among the three allowed ones; every other value comes up.
TEST(SingleStatOperators, TypeRerollsAlwaysChange) {
    struct Case {
        void (*op)(Unit&);
        int32_t Unit::*field;
        int old;
        int lo, hi;       // the allowed results
        int expected_kinds; // how many distinct results must occur
    } cases[] = {
        {randomize_dmg_type, &Unit::dmg_type, DMG_NORMAL, DMG_NORMAL, DMG_MAGIC, 2},
        {randomize_dmg_type, &Unit::dmg_type, DMG_PIERCE, DMG_NORMAL, DMG_MAGIC, 2},
        {randomize_dmg_type, &Unit::dmg_type, DMG_MAGIC, DMG_NORMAL, DMG_MAGIC, 2},
        {randomize_dmg_type, &Unit::dmg_type, DMG_SIEGE, DMG_NORMAL, DMG_MAGIC, 3},
        {randomize_dmg_type, &Unit::dmg_type, DMG_SPELL, DMG_NORMAL, DMG_MAGIC, 3},
        {randomize_armor_type, &Unit::armor_type, ARMOR_LIGHT, ARMOR_LIGHT, ARMOR_HEAVY, 2},
        {randomize_armor_type, &Unit::armor_type, ARMOR_MEDIUM, ARMOR_LIGHT, ARMOR_HEAVY, 2},
        {randomize_armor_type, &Unit::armor_type, ARMOR_HEAVY, ARMOR_LIGHT, ARMOR_HEAVY, 2},
        {randomize_armor_type, &Unit::armor_type, ARMOR_BUILDING, ARMOR_LIGHT, ARMOR_HEAVY, 3},
    };
    game_srand(17);
    for (const Case& c : cases) {
        bool seen[8] = {};
        for (int n = 0; n < 300; n++) {
            Unit u;
            memset(&u, 0, sizeof u);
            u.*c.field = c.old;
            c.op(u);
            int v = u.*c.field;
            ASSERT_NE(v, c.old);
            ASSERT_GE(v, c.lo);
            ASSERT_LE(v, c.hi);
            seen[v] = true;
        }
        int kinds = 0;
        for (bool s : seen) kinds += s;
        EXPECT_EQ(kinds, c.expected_kinds) << "old value " << c.old;
    }
}

// Armour factors by reach and strength; 0 stays 0 and 1 can only stay or fall to 0 on a normal roll.
TEST(SingleStatOperators, ArmorRolls) {
    struct Case {
        float attack_range;
        int armor;
        bool big;
        int lo, hi;
    } cases[] = {
        {0, 0, false, 0, 0},     {600, 0, true, 0, 0},     {0, 1, false, 0, 1},   {600, 1, false, 0, 1},
        {0, 10, true, 11, 15},   {0, 10, false, 9, 15},    {600, 10, true, 10, 13}, {600, 10, false, 8, 13},
        {500, 20, true, 21, 26}, {0, 20, false, 18, 30},
    };
    game_srand(18);
    for (const Case& c : cases) {
        int lowest = 1 << 30, highest = -1;
        for (int n = 0; n < 2000; n++) {
            Unit u;
            memset(&u, 0, sizeof u);
            u.radius = 40;
            u.attack_range = c.attack_range;
            u.armor = c.armor;
            randomize_armor(u, c.big);
            lowest = std::min(lowest, u.armor);
            highest = std::max(highest, u.armor);
        }
        SCOPED_TRACE(testing::Message() << "reach " << c.attack_range << " armor " << c.armor << " big " << c.big);
        EXPECT_GE(lowest, c.lo);
        EXPECT_LE(highest, c.hi);
        // Wide enough that both ends of the range are reached.
        EXPECT_LE(lowest, c.lo + 1);
        EXPECT_GE(highest, c.hi - 1);
    }
}

// Reach toggles, hp rolls with the ranged re-roll, and spells by kind.
TEST(SingleStatOperators, ReachHpAndSpells) {
    game_srand(19);
    bool reach_seen[2] = {false, false};
    for (int n = 0; n < 200; n++) {
        for (float reach : {500.0f, 600.0f, 0.0f}) {
            Unit u;
            memset(&u, 0, sizeof u);
            u.attack_range = reach;
            randomize_attack_radius(u);
            if (reach != 0) {
                EXPECT_EQ(u.attack_range, 0.0f);
            } else {
                ASSERT_TRUE(u.attack_range == 500.0f || u.attack_range == 600.0f);
                reach_seen[u.attack_range == 600.0f] = true;
            }
        }
    }
    EXPECT_TRUE(reach_seen[0] && reach_seen[1]);

    struct HpCase {
        const char* what;
        float max_mana, attack_range;
        bool big;
        bool may_reroll;
    } hp_cases[] = {
        {"ranged, normal", 0, 600, false, true},  {"ranged, strong", 0, 600, true, false},
        {"melee, normal", 0, 0, false, false},    {"caster, normal", 300, 500, false, false},
    };
    for (const HpCase& c : hp_cases) {
        int rerolls = 0;
        const int N = 2000;
        for (int n = 0; n < N; n++) {
            Unit u;
            memset(&u, 0, sizeof u);
            u.tier = 2;
            u.radius = 44;
            u.max_mana = c.max_mana;
            u.attack_range = c.attack_range;
            u.max_hp = 10000;
            u.hp_regen = 50;
            randomize_hp(u, c.big);
            const float lo = c.big ? 1.05f : 0.8f, hi = 1.3f;
            EXPECT_GE(u.hp_regen, 50 * lo * 0.9999f) << c.what;
            EXPECT_LE(u.hp_regen, 50 * hi * 1.0001f) << c.what;
            if (u.max_hp < 1000) {
                rerolls++;
                EXPECT_GE(u.max_hp, 180.0f) << c.what;
                EXPECT_LE(u.max_hp, 300.0f) << c.what;
            } else {
                EXPECT_GE(u.max_hp, 10000 * lo * 0.9999f) << c.what;
                EXPECT_LE(u.max_hp, 10000 * hi * 1.0001f) << c.what;
            }
        }
        if (c.may_reroll) {
            EXPECT_NEAR(rerolls / (double)N, 0.3, 0.04) << c.what;
        } else {
            EXPECT_EQ(rerolls, 0) << c.what;
        }
    }

    Unit melee = generate_melee(2);
    melee.spells[0] = generate_spell(SPELL_SLOW);
    randomize_spells(melee);
    EXPECT_TRUE(spells_empty(melee));
    Unit caster = generate_caster(2);
    const Unit before = caster;
    randomize_spells(caster);
    for (int s = 0; s < 2; s++) {
        EXPECT_NE(caster.spells[s].type, SPELL_NONE);
        EXPECT_NE(caster.spells[s].type, before.spells[s].type);
    }
}

// The shop's random upgrade: each of the four kinds with its effect and its text. The kind takes the
// first draw; the strong hp and damage rolls and the two attack-speed factors follow in that order.
TEST(RandomizeCharacteristic, EffectsAndTexts) {
    reset_game();
    static const char* const kinds[4] = {"hp", "damage", "attack speed", "armor"};
    bool seen[4] = {};
    for (uint32_t n = 1; n <= 200; n++) {
        const uint32_t seed = spread(n);
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        game_srand(seed);
        Unit u = generate_melee(1);
        u.armor = 3;
        u.attack_interval_ms = 1000;
        const Unit before = u;
        const Draws d = draws_of(seed + 1);
        game_srand(seed + 1);
        randomize_characteristic(u);
        ASSERT_NE(game.shop_rolled_name, nullptr);
        const std::string name = game.shop_rolled_name;
        const std::string detail = game.shop_rolled_detail;
        EXPECT_EQ(u.cost, before.cost);
        EXPECT_EQ(name, kinds[std::min(d.r[0] * 4 / 32767, 3)]);
        // a + b u in double precision, rounded to float, for draw i.
        auto factor = [&](double a, double b, int i) { return (float)(a + b * (double)d.u(i)); };
        // Draws per kind, the kind's own included; a melee unit gets no hp re-roll draw.
        static const int draws_used[4] = {3, 2, 3, 1};
        for (int k = 0; k < 4; k++) {
            if (name == kinds[k]) {
                EXPECT_EQ(game_rand(), d.r[draws_used[k]]);
            }
        }
        if (name == "hp") {
            seen[0] = true;
            EXPECT_EQ(u.max_hp, before.max_hp * factor(1.05, 0.25, 1));
            EXPECT_EQ(u.hp_regen, before.hp_regen * factor(1.05, 0.25, 2));
            char expected[64];
            snprintf(expected, sizeof expected, "%+.fhp", (double)(u.max_hp - before.max_hp));
            EXPECT_EQ(detail, expected);
            EXPECT_EQ(detail[0], '+');
            EXPECT_GE(u.max_hp / before.max_hp, 1.05f * 0.9999f);
            EXPECT_LE(u.max_hp / before.max_hp, 1.30f * 1.0001f);
        } else if (name == "damage") {
            seen[1] = true;
            int percent = -1;
            char tail[8] = "";
            ASSERT_EQ(sscanf(detail.c_str(), "+%d%7s", &percent, tail), 2) << detail;
            EXPECT_STREQ(tail, "%");
            EXPECT_GE(percent, 5);
            EXPECT_LE(percent, 30);
            const float f = factor(1.05, 0.25, 1);
            EXPECT_EQ(u.dmg_min, before.dmg_min * f);
            EXPECT_EQ(u.dmg_max, before.dmg_max * f);
            EXPECT_NEAR((f - 1) * 100, percent, 0.5001f);
        } else if (name == "attack speed") {
            seen[2] = true;
            double after = 0;
            ASSERT_EQ(detail.compare(0, 7, "1.0 -> "), 0) << detail;
            ASSERT_EQ(sscanf(detail.c_str() + 7, "%lf", &after), 1) << detail;
            EXPECT_GE(after, 1.1);
            EXPECT_LE(after, 1.4);
            EXPECT_GE(u.attack_interval_ms, 700.0f);
            EXPECT_LE(u.attack_interval_ms, 900.0f);
            EXPECT_EQ(u.attack_interval_ms, 1000.0f * factor(0.7, 0.2, 1));
            EXPECT_EQ(u.attack_delay_ms, before.attack_delay_ms * factor(0.7, 0.2, 2));
        } else {
            ASSERT_EQ(name, "armor");
            seen[3] = true;
            EXPECT_EQ(u.armor, 4);
            EXPECT_EQ(detail, "+1");
        }
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2] && seen[3]);
}

namespace {

// The values behind each figure the marks speak of, read field by field.
std::vector<float> figure_values(const Unit& u, int f) {
    switch (f) {
    case FIG_HP: return {u.max_hp};
    case FIG_HP_REGEN: return {u.hp_regen};
    case FIG_MANA: return {u.max_mana};
    case FIG_MANA_REGEN: return {u.mana_regen};
    case FIG_DMG: return {u.dmg_min, u.dmg_max};
    case FIG_DMG_TYPE: return {(float)u.dmg_type};
    case FIG_ARMOR: return {(float)u.armor};
    case FIG_ARMOR_TYPE: return {(float)u.armor_type};
    case FIG_ATTACK_SPEED: return {u.attack_interval_ms};
    case FIG_RANGE: return {u.attack_range};
    default: return {u.attack_delay_ms};
    }
}

bool has_spell(const Unit& u, int32_t type) {
    for (const Spell& s : u.spells)
        if (s.type == type) return true;
    return false;
}

} // namespace

// Noting the marks draws nothing more and changes nothing: the child and the next draw are the
// same with and without them, and each gene's mark is the parent its own draw chose.
TEST(Crossover, MarksFollowTheDrawsAndDrawNothingMore) {
    game_srand(9);
    Unit a = generate_caster(2);
    Unit b = generate_ranged(2);
    for (uint32_t n = 1; n <= 100; n++) {
        const uint32_t seed = spread(n);
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        const Draws d = draws_of(seed);
        game_srand(seed);
        Unit plain = crossover(a, b);
        int next_plain = game_rand();
        game_srand(seed);
        FigureMarks marks{};
        Unit marked = crossover(a, b, &marks);
        EXPECT_EQ(game_rand(), next_plain);
        EXPECT_TRUE(same_bytes(plain, marked));
        for (int f = 0; f < FIG_COUNT; f++)
            EXPECT_EQ(marks.figure[f], d.above_half(f) ? SOURCE_B : SOURCE_A) << "figure " << f;
        for (int s = 0; s < MAX_SPELLS; s++)
            EXPECT_EQ(marks.spell[s], d.above_half(13 + s) ? SOURCE_A : SOURCE_B) << "spell slot " << s;
    }
}

// After a whole roster is bred, every figure of every child carries the parent whose value it
// holds, or the mutation when it holds neither parent's. Every spell is marked against the parents
// shown beside it: A when parent A has it, else B when parent B has it, else gained ("+"); every
// spell a parent had and the child lacks is listed as lost, once. A unit kept by Save has no marks
// and is said to be kept, not bred from itself.
TEST_F(Breeding, MarksNameTheParentOrTheMutationOfEveryFigure) {
    int seen[4] = {0, 0, 0, 0};
    int gained = 0, lost = 0;
    for (uint32_t seed = 1; seed <= 40; seed++) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        fill_roster(seed, 3);
        lineage_start();
        mark({1}, {});
        crossover_units(p);
        FigureMarks m;
        EXPECT_FALSE(inheritance_marks(p.roster[1], m)) << "a kept unit";
        EXPECT_STREQ(descent_word(p.roster[1]), "kept");
        for (int s = 0; s < p.nroster; s++) {
            if (s == 1) continue;
            SCOPED_TRACE(testing::Message() << "slot " << s);
            const Unit& child = p.roster[s];
            EXPECT_EQ(descent_word(child), nullptr) << "a bred unit shows its parents";
            ASSERT_TRUE(inheritance_marks(child, m));
            const Unit& pa = p.parents[child.parent_a];
            const Unit& pb = p.parents[child.parent_b];
            for (int f = 0; f < FIG_COUNT; f++) {
                SCOPED_TRACE(testing::Message() << "figure " << f);
                std::vector<float> v = figure_values(child, f);
                bool as_a = v == figure_values(pa, f), as_b = v == figure_values(pb, f);
                ASSERT_NE(m.figure[f], SOURCE_NONE);
                seen[m.figure[f]]++;
                EXPECT_TRUE(m.figure[f] != SOURCE_A || as_a);
                EXPECT_TRUE(m.figure[f] != SOURCE_B || as_b);
                EXPECT_TRUE(as_a || as_b || m.figure[f] == SOURCE_MUTATION);
            }
            for (int i = 0; i < MAX_SPELLS; i++) {
                int32_t type = child.spells[i].type;
                int32_t expected = type == SPELL_NONE      ? SOURCE_NONE
                                   : has_spell(pa, type) ? SOURCE_A
                                   : has_spell(pb, type) ? SOURCE_B
                                                         : SOURCE_MUTATION;
                EXPECT_EQ(m.spell[i], expected) << "spell slot " << i << " type " << type;
                gained += expected == SOURCE_MUTATION;
            }
            std::vector<int32_t> expected_lost;
            for (const Unit* parent : {&pa, &pb}) {
                for (const Spell& sp : parent->spells) {
                    if (sp.type == SPELL_NONE || has_spell(child, sp.type)) continue;
                    if (std::find(expected_lost.begin(), expected_lost.end(), sp.type) == expected_lost.end())
                        expected_lost.push_back(sp.type);
                }
            }
            std::vector<int32_t> marked_lost(m.lost, m.lost + m.nlost);
            std::sort(expected_lost.begin(), expected_lost.end());
            std::sort(marked_lost.begin(), marked_lost.end());
            EXPECT_EQ(marked_lost, expected_lost);
            lost += (int)expected_lost.size();
        }
    }
    EXPECT_GT(seen[SOURCE_A], 0);
    EXPECT_GT(seen[SOURCE_B], 0);
    EXPECT_GT(seen[SOURCE_MUTATION], 0);
    EXPECT_GT(gained, 0);
    EXPECT_GT(lost, 0);
}

// Hand-made parents whose spells are known: the fresh spells the mutation gives a caster are read
// against them, whichever slot the crossover took them from.
TEST_F(Breeding, SpellMarksOfHandMadeParents) {
    struct Case {
        const char* name;
        SpellType a[MAX_SPELLS], b[MAX_SPELLS], child[MAX_SPELLS];
        int32_t marks[MAX_SPELLS];
        std::vector<int32_t> lost;
    };
    const Case cases[] = {
        {"a spell of A in B's slot is A's",
         {SPELL_HEAL, SPELL_SLOW, SPELL_NONE},
         {SPELL_POISON, SPELL_NONE, SPELL_NONE},
         {SPELL_POISON, SPELL_HEAL, SPELL_NONE},
         {SOURCE_B, SOURCE_A, SOURCE_NONE},
         {SPELL_SLOW}},
        {"new spells are gained, every parent spell gone is lost once",
         {SPELL_HEAL, SPELL_SLOW, SPELL_NONE},
         {SPELL_SLOW, SPELL_POISON, SPELL_NONE},
         {SPELL_FIREBALL, SPELL_NONE, SPELL_NONE},
         {SOURCE_MUTATION, SOURCE_NONE, SOURCE_NONE},
         {SPELL_HEAL, SPELL_POISON, SPELL_SLOW}},
        {"a spell both parents have is A's",
         {SPELL_MAGIC_SHIELD, SPELL_NONE, SPELL_NONE},
         {SPELL_HEAL, SPELL_MAGIC_SHIELD, SPELL_NONE},
         {SPELL_NONE, SPELL_MAGIC_SHIELD, SPELL_HEAL},
         {SOURCE_NONE, SOURCE_A, SOURCE_B},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Slots 0 and 1 banned: slot 2 is bred from slots 2 and 3; the first seed that draws 2 as
        // parent A is taken.
        bool bred = false;
        for (uint32_t seed = 1; seed <= 20 && !bred; seed++) {
            fill_roster(seed, 1);
            for (int i = 0; i < MAX_SPELLS; i++) {
                p.roster[2].spells[i] = c.a[i] == SPELL_NONE ? Spell{} : generate_spell(c.a[i]);
                p.roster[3].spells[i] = c.b[i] == SPELL_NONE ? Spell{} : generate_spell(c.b[i]);
            }
            lineage_start();
            mark({}, {0, 1});
            crossover_units(p);
            bred = p.roster[2].parent_a == 2 && p.roster[2].parent_b == 3;
        }
        ASSERT_TRUE(bred) << "no seed bred slot 2 from slots 2 and 3";
        // The child's spells as the case gives them, recorded as bred that way (the mutation gives a
        // caster fresh spells, so any set can come out of it).
        Unit& child = p.roster[2];
        for (int i = 0; i < MAX_SPELLS; i++)
            child.spells[i] = c.child[i] == SPELL_NONE ? Spell{} : generate_spell(c.child[i]);
        record_inheritance(FigureMarks{}, child, child);
        FigureMarks m;
        ASSERT_TRUE(inheritance_marks(child, m));
        for (int i = 0; i < MAX_SPELLS; i++) EXPECT_EQ(m.spell[i], c.marks[i]) << "spell slot " << i;
        std::vector<int32_t> marked_lost(m.lost, m.lost + m.nlost);
        std::vector<int32_t> expected_lost = c.lost;
        std::sort(marked_lost.begin(), marked_lost.end());
        std::sort(expected_lost.begin(), expected_lost.end());
        EXPECT_EQ(marked_lost, expected_lost);
    }
}

// A figure changed after breeding (a shop purchase) loses its mark; the others keep theirs, and new
// spells take every spell mark away.
TEST_F(Breeding, AChangedFigureLosesItsMark) {
    fill_roster(3, 1);
    crossover_units(p);
    Unit& child = p.roster[2];
    FigureMarks before, after;
    ASSERT_TRUE(inheritance_marks(child, before));
    child.armor += 1;
    ASSERT_TRUE(inheritance_marks(child, after));
    for (int f = 0; f < FIG_COUNT; f++)
        EXPECT_EQ(after.figure[f], f == FIG_ARMOR ? SOURCE_NONE : before.figure[f]) << "figure " << f;
    EXPECT_EQ(memcmp(after.spell, before.spell, sizeof after.spell), 0);
    child.spells[0].type = child.spells[0].type == SPELL_HEAL ? SPELL_SLOW : SPELL_HEAL;
    ASSERT_TRUE(inheritance_marks(child, after));
    for (int i = 0; i < MAX_SPELLS; i++) EXPECT_EQ(after.spell[i], SOURCE_NONE);
    EXPECT_EQ(after.nlost, 0);

    // A unit put in the slot in exchange shares no figure with the child: no marks at all.
    Unit offer = generate_caster(1);
    offer.max_hp = child.max_hp + 1;
    offer.owner = child.owner;
    offer.roster_slot = child.roster_slot;
    offer.armor = child.armor + 1;
    offer.dmg_type = child.dmg_type == DMG_NORMAL ? DMG_MAGIC : DMG_NORMAL;
    offer.armor_type = child.armor_type == ARMOR_LIGHT ? ARMOR_HEAVY : ARMOR_LIGHT;
    offer.attack_range = child.attack_range == 0.0f ? 500.0f : 0.0f;
    child = offer;
    EXPECT_FALSE(inheritance_marks(child, after));
    EXPECT_EQ(after.figure[FIG_HP], SOURCE_NONE);
}
