// Random units: prices, stat ranges per kind and tier, the order of draws, spells, names and the
// repeatability of a seeded roll.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "units/generate.h"
#include "units/random.h"

namespace {

// Builds a unit with the stats that the price depends on, plus the given spells.
Unit priced_unit(float max_hp, float dmg_min, float dmg_max, int armor, float interval, int dmg_type,
                 std::initializer_list<SpellType> spells) {
    Unit u;
    memset(&u, 0, sizeof u);
    u.max_hp = max_hp;
    u.dmg_min = dmg_min;
    u.dmg_max = dmg_max;
    u.armor = armor;
    u.attack_interval_ms = interval;
    u.dmg_type = dmg_type;
    int slot = 0;
    for (SpellType s : spells) u.spells[slot++] = generate_spell(s);
    return u;
}

// Index of `name` in a table of ten names, -1 when absent.
int index_of(const char* const* table, const std::string& name) {
    for (int i = 0; i < 10; i++)
        if (name == table[i]) return i;
    return -1;
}

enum Kind { MELEE, RANGED, CASTER };

Unit generate_kind(Kind kind, int tier) {
    if (kind == CASTER) return generate_caster(tier);
    return kind == RANGED ? generate_ranged(tier) : generate_melee(tier);
}

// The raw draws a seed gives, as r and as u = r / 32767 in single precision.
struct Draws {
    int r[64];
    float u(int i) const { return (float)r[i] / 32767.0f; }
    // floor(n u) in exact integer arithmetic.
    int floor_of(int i, int n) const { return r[i] * n / 32767; }
};

// Seeds spread over the generator's states; neighbouring seeds give close first draws.
uint32_t spread(uint32_t n) { return n * 2654435761u; }

Draws draws_of(uint32_t seed) {
    Draws d;
    game_srand(seed);
    for (int& r : d.r) r = game_rand();
    return d;
}

// a + b u in double precision, rounded to float.
float linear(double a, double b, float u) { return (float)(a + b * (double)u); }

} // namespace

TEST(UnitCost, WorkedExamplesAndPrecisionSteps) {
    struct Case {
        const char* what;
        Unit unit;
        int cost;
    } cases[] = {
        {"tier-1 melee", priced_unit(300, 15, 21, 2, 1100, DMG_NORMAL, {}), 134},
        {"tier-1 ranged (Pierce +50)", priced_unit(150, 17, 27, 1, 1600, DMG_PIERCE, {}), 128},
        {"caster with two 100-mana spells", priced_unit(240, 24, 34, 1, 900, DMG_MAGIC, {SPELL_SLOW, SPELL_HEAL}), 354},
        {"roster example", priced_unit(100, 10, 20, 0, 1000, DMG_NORMAL, {}), 56},
        // Generated stats where computing everything in double, or everything in float, gives one less.
        {"melee near a whole number",
         priced_unit(885.232056f, 37.2986221f, 55.3189468f, 0, 1089.97473f, DMG_NORMAL, {}), 254},
        {"ranged near a whole number",
         priced_unit(273.062836f, 37.5536346f, 50.9234886f, 1, 1563.19165f, DMG_PIERCE, {}), 173},
        {"caster, one spell",
         priced_unit(116.075012f, 14.3235569f, 19.4340343f, 1, 810.687561f, DMG_MAGIC, {SPELL_DISPELL}), 138},
        {"caster, three spells",
         priced_unit(344.539001f, 42.2913284f, 57.0725098f, 1, 977.257629f, DMG_MAGIC,
                     {SPELL_ARCANE_SHIELD, SPELL_FIREBALL, SPELL_MAGIC_SHIELD}),
         604},
        // Each of these depends on one step alone: 0.275 * max_hp + 25 in float, the base summed in double,
        // the final product by 0.8 in float.
        {"hp term in single precision",
         priced_unit(374.456024f, 15.8528395f, 23.021637f, 3, 1159.48975f, DMG_NORMAL, {}), 168},
        {"base summed in double",
         priced_unit(201.348923f, 13.7457809f, 22.9176311f, 1, 1177.70312f, DMG_NORMAL, {}), 96},
        {"final product in single precision",
         priced_unit(195.19455f, 27.6958523f, 30.2600174f, 0, 834.827698f, DMG_MAGIC, {SPELL_SLOW, SPELL_SILENCE}),
         299},
    };
    for (const Case& c : cases) EXPECT_EQ(unit_cost(c.unit), c.cost) << c.what;

    // Only non-empty slots count, wherever they sit.
    Unit gap = priced_unit(240, 24, 34, 1, 900, DMG_MAGIC, {SPELL_NONE, SPELL_SLOW, SPELL_NONE});
    EXPECT_EQ(unit_cost(gap), 234); // trunc(0.8 * (143.333 + 150))

    // An empty roster slot divides by a zero interval; its meaningless price saturates instead of
    // overflowing the conversion to int.
    Unit empty;
    memset(&empty, 0, sizeof empty);
    EXPECT_EQ(unit_cost(empty), INT_MAX);
}

// Every stat of every kind inside its range for tiers 1 to 4 over many seeds, with the fixed values.
TEST(GenerateUnit, StatsStayInsideTheirRanges) {
    struct Range {
        float hp_lo, hp_hi, dmin_lo, dmin_hi, dmax_lo, dmax_hi, interval_lo, interval_hi, delay_lo, delay_hi;
        int armor_hi; // inclusive; reached only by r = 32767
        float radius_add;
        int dmg_type, armor_type;
        const char* const* suffixes;
    };
    const Range ranges[3] = {
        {200, 400, 12, 18, 18, 24, 1000, 1200, 500, 600, 4, 56, DMG_NORMAL, ARMOR_HEAVY, melee_names},
        {125, 200, 15, 20, 25, 30, 1500, 1700, 800, 1000, 4, 36, DMG_PIERCE, ARMOR_MEDIUM, ranged_names},
        {90, 150, 10, 15, 15, 20, 800, 1000, 400, 500, 2, 36, DMG_MAGIC, ARMOR_LIGHT, caster_names},
    };
    bool caster_reach_seen[2] = {false, false};
    for (int kind = MELEE; kind <= CASTER; kind++) {
        const Range& g = ranges[kind];
        for (int tier = 1; tier <= 4; tier++) {
            const float t = (float)tier;
            game_srand(1000 + tier);
            for (int n = 0; n < 1500; n++) {
                Unit u = generate_kind((Kind)kind, tier);
                SCOPED_TRACE(testing::Message() << "kind " << kind << " tier " << tier << " unit " << n << " "
                                                << u.name);
                ASSERT_EQ(u.tier, tier);
                EXPECT_GE(u.max_hp, g.hp_lo * t);
                EXPECT_LE(u.max_hp, g.hp_hi * t);
                EXPECT_GE(u.dmg_min, g.dmin_lo * t);
                EXPECT_LE(u.dmg_min, g.dmin_hi * t);
                EXPECT_GE(u.dmg_max, g.dmax_lo * t);
                EXPECT_LE(u.dmg_max, g.dmax_hi * t);
                EXPECT_GE(u.attack_interval_ms, g.interval_lo);
                EXPECT_LE(u.attack_interval_ms, g.interval_hi);
                EXPECT_GE(u.attack_delay_ms, g.delay_lo);
                EXPECT_LE(u.attack_delay_ms, g.delay_hi);
                EXPECT_GE(u.armor, 0);
                EXPECT_LE(u.armor, g.armor_hi);
                EXPECT_EQ(u.radius, 4 * t + g.radius_add);
                EXPECT_EQ(u.dmg_type, g.dmg_type);
                EXPECT_EQ(u.armor_type, g.armor_type);
                if (kind == CASTER) {
                    EXPECT_GE(u.max_mana, 250.0f);
                    EXPECT_LE(u.max_mana, 400.0f);
                    ASSERT_TRUE(u.attack_range == 500.0f || u.attack_range == 600.0f) << u.attack_range;
                    caster_reach_seen[u.attack_range == 600.0f] = true;
                } else {
                    EXPECT_EQ(u.max_mana, 0.0f);
                    EXPECT_EQ(u.attack_range, kind == RANGED ? 600.0f : 0.0f);
                    for (const Spell& s : u.spells) EXPECT_EQ(s.type, SPELL_NONE);
                }
                EXPECT_EQ(u.sight_range, 900.0f);
                EXPECT_EQ(u.move_speed, 400.0f);
                EXPECT_EQ(u.hp_regen, (float)((double)u.max_hp * 0.005));
                EXPECT_EQ(u.mana_regen, (float)((double)u.max_mana * 0.005));
                EXPECT_EQ(u.hp, 0.0f);
                EXPECT_EQ(u.mana, 0.0f);
                EXPECT_EQ(u.cost, unit_cost(u));
                EXPECT_GT(u.cost, 0);
                // Bookkeeping and effect slots stay zero until the roster code sets them.
                static const Effect no_effects[MAX_EFFECTS] = {};
                EXPECT_EQ(memcmp(u.effects, no_effects, sizeof no_effects), 0);
                EXPECT_EQ(u.id, 0);
                EXPECT_EQ(u.spawn_count + u.roster_slot + u.parent_a + u.parent_b, 0);
                EXPECT_FALSE(u.saved || u.banned);
                EXPECT_EQ(u.owner, nullptr);
            }
        }
    }
    EXPECT_TRUE(caster_reach_seen[0] && caster_reach_seen[1]);
}

namespace {

// The unit's name is the prefix `prefix_index` of armour row `row` and the suffix `suffix_index` of `suffixes`.
void expect_name(const Unit& u, const char* const* suffixes, int row, int suffix_index, int prefix_index) {
    std::string expected = std::string(armor_names[row][prefix_index < 9 ? prefix_index : 9]) + " " +
                           suffixes[suffix_index < 9 ? suffix_index : 9];
    EXPECT_EQ(std::string(u.name), expected);
}

// True when a + b u differs between double-then-float and float-only arithmetic.
bool precision_matters(double a, double b, float u) { return linear(a, b, u) != (float)a + (float)b * u; }

} // namespace

// Each kind consumes its draws in the written order: stats, then spells, then suffix and prefix.
TEST(GenerateUnit, StatsFollowTheDrawsInOrder) {
    int precision_sensitive = 0;
    for (uint32_t n = 1; n <= 300; n++) {
        const uint32_t seed = spread(n);
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        const Draws d = draws_of(seed);
        const int tier = 1 + (int)(seed % 4);
        const float t = (float)tier;

        // Melee and ranged units: hit points, armour, damage range, interval, wind-up, suffix, prefix.
        struct Fighter {
            Unit (*generate)(int);
            float hp_factor;
            double hp[2], dmin[2], dmax[2], interval[2], delay[2];
            const char* const* suffixes;
            int row;
        } fighters[] = {
            {generate_melee, 2, {100, 100}, {12, 6}, {18, 6}, {1000, 200}, {500, 100}, melee_names, 2},
            {generate_ranged, 1, {125, 75}, {15, 5}, {25, 5}, {1500, 200}, {800, 200}, ranged_names, 1},
        };
        for (const Fighter& f : fighters) {
            game_srand(seed);
            Unit m = f.generate(tier);
            EXPECT_EQ(m.max_hp, f.hp_factor * linear(f.hp[0], f.hp[1], d.u(0)) * t);
            EXPECT_EQ(m.armor, d.floor_of(1, 4));
            EXPECT_EQ(m.dmg_min, linear(f.dmin[0], f.dmin[1], d.u(2)) * t);
            EXPECT_EQ(m.dmg_max, linear(f.dmax[0], f.dmax[1], d.u(3)) * t);
            EXPECT_EQ(m.attack_interval_ms, linear(f.interval[0], f.interval[1], d.u(4)));
            EXPECT_EQ(m.attack_delay_ms, linear(f.delay[0], f.delay[1], d.u(5)));
            expect_name(m, f.suffixes, f.row, d.floor_of(6, 10), d.floor_of(7, 10));
            EXPECT_EQ(game_rand(), d.r[8]);
            precision_sensitive += precision_matters(f.hp[0], f.hp[1], d.u(0)) +
                                   precision_matters(f.interval[0], f.interval[1], d.u(4));
        }

        game_srand(seed);
        Unit c = generate_caster(tier);
        EXPECT_EQ(c.max_hp, linear(90, 60, d.u(0)) * t);
        EXPECT_EQ(c.max_mana, linear(250, 150, d.u(1)));
        EXPECT_EQ(c.armor, d.floor_of(2, 2));
        EXPECT_EQ(c.dmg_min, linear(10, 5, d.u(3)) * t);
        EXPECT_EQ(c.dmg_max, linear(15, 5, d.u(4)) * t);
        EXPECT_EQ(c.attack_range, d.r[5] > 16383 ? 600.0f : 500.0f);
        EXPECT_EQ(c.attack_interval_ms, linear(800, 200, d.u(6)));
        EXPECT_EQ(c.attack_delay_ms, linear(400, 100, d.u(7)));
        // Spells: each slot takes the first drawn type allowed at the tier and held by no slot.
        int next = 8;
        int held[MAX_SPELLS] = {0, 0, 0};
        for (int slot = 0; slot < (tier < 3 ? tier : 3); slot++) {
            for (;;) {
                ASSERT_LT(next, 60) << "more draws than the test recorded";
                int s = d.floor_of(next++, 11);
                if (s < SPELL_COUNT && spell_info[s].min_tier <= tier && s != held[0] && s != held[1] && s != held[2]) {
                    held[slot] = s;
                    break;
                }
            }
            EXPECT_EQ(c.spells[slot].type, held[slot]) << "slot " << slot;
        }
        expect_name(c, caster_names, 0, d.floor_of(next, 10), d.floor_of(next + 1, 10));
        EXPECT_EQ(game_rand(), d.r[next + 2]);
        precision_sensitive += precision_matters(250, 150, d.u(1)) + precision_matters(400, 100, d.u(7));
    }
    // The seeds include draws where float-only arithmetic would give other stats.
    EXPECT_GT(precision_sensitive, 0);
}

// The random kind takes one draw (caster above 0.75) and, for the rest, one more (ranged above 0.5).
TEST(GenerateUnit, RandomKindDrawsThenBuildsThatKind) {
    int casters = 0, ranged = 0, melee = 0;
    for (uint32_t n = 1; n <= 4000; n++) {
        const uint32_t seed = spread(n);
        const Draws d = draws_of(seed);
        game_srand(seed);
        Unit random = generate_unit(2);
        game_srand(seed);
        Unit expected;
        if (d.r[0] * 4 > 3 * 32767) {
            game_rand();
            expected = generate_caster(2);
            casters++;
        } else {
            game_rand();
            game_rand();
            expected = d.r[1] > 16383 ? generate_ranged(2) : generate_melee(2);
            (d.r[1] > 16383 ? ranged : melee)++;
        }
        ASSERT_EQ(memcmp(&random, &expected, sizeof random), 0) << "seed " << seed;
    }
    // A caster one time in four, ranged and melee three in eight each.
    EXPECT_NEAR(casters / 4000.0, 0.25, 0.03);
    EXPECT_NEAR(ranged / 4000.0, 0.375, 0.03);
    EXPECT_NEAR(melee / 4000.0, 0.375, 0.03);

    // The shorthands are the flag combinations; the caster flag wins over the ranged flag.
    struct Case {
        Unit (*shorthand)(int);
        bool caster, ranged;
    } cases[] = {{generate_melee, false, false}, {generate_ranged, false, true}, {generate_caster, true, true},
                 {generate_caster, true, false}};
    for (const Case& c : cases) {
        game_srand(21);
        Unit a = c.shorthand(3);
        game_srand(21);
        Unit b = generate_unit(3, c.caster, c.ranged);
        EXPECT_EQ(memcmp(&a, &b, sizeof a), 0) << c.caster << c.ranged;
    }
}

TEST(GenerateSpell, FixedParameters) {
    struct Row {
        SpellType type;
        int target_kind;
        float power, power2, duration_ms, area_radius, mana_cost, cast_time_ms, cooldown_ms;
    } rows[] = {
        {SPELL_NONE, 0, 0, 0, 0, 0, 0, 0, 0},
        {SPELL_HEAL, TARGET_ALLY, 15, 0, 0, 0, 100, 1000, 2000},
        {SPELL_SLOW, TARGET_ENEMY, 25, 55, 5000, 0, 100, 500, 5500},
        {SPELL_LIGHTING_CURSE, TARGET_ENEMY, 40, 0, 5000, 24, 100, 500, 7500},
        {SPELL_DISPELL, TARGET_ALLY, 0, 0, 0, 0, 50, 500, 5500},
        {SPELL_POISON, TARGET_ENEMY, 75, 0, 5000, 0, 75, 500, 7500},
        {SPELL_FIREBALL, TARGET_ENEMY, 100, 0, 0, 0, 175, 1000, 7000},
        {SPELL_MAGIC_SHIELD, TARGET_ALLY, 200, 0, 10000, 0, 75, 500, 8500},
        {SPELL_SILENCE, TARGET_ENEMY, 0, 0, 6000, 0, 75, 500, 5500},
        {SPELL_DIRT_NOVA, TARGET_ENEMY, 200, 0, 0, 0, 225, 1000, 9000},
        {SPELL_ARCANE_SHIELD, TARGET_ALLY, 0, 0, 10000, 0, 125, 500, 8500},
    };
    for (const Row& w : rows) {
        Spell s = generate_spell(w.type);
        Spell expected;
        memset(&expected, 0, sizeof expected);
        expected.type = w.type;
        expected.target_kind = w.target_kind;
        expected.power = w.power;
        expected.power2 = w.power2;
        expected.duration_ms = w.duration_ms;
        expected.area_radius = w.area_radius;
        expected.mana_cost = w.mana_cost;
        expected.cast_time_ms = w.cast_time_ms;
        expected.cooldown_ms = w.cooldown_ms;
        // Whole record, so the padding and both time stamps are zero too.
        EXPECT_EQ(memcmp(&s, &expected, sizeof s), 0) << spell_info[w.type].name;
    }
}

// A fresh caster holds min(tier, 3) distinct spells allowed at its tier, and every allowed spell comes up.
TEST(GenerateSpells, CountMinimumTierAndNoDuplicates) {
    for (int tier = 1; tier <= 5; tier++) {
        SCOPED_TRACE(testing::Message() << "tier " << tier);
        bool seen[SPELL_COUNT] = {};
        const int count = tier < 3 ? tier : 3;
        game_srand(50 + tier);
        for (int n = 0; n < 2000; n++) {
            Unit c = generate_caster(tier);
            for (int slot = 0; slot < MAX_SPELLS; slot++) {
                const Spell& s = c.spells[slot];
                if (slot >= count) {
                    Spell empty;
                    memset(&empty, 0, sizeof empty);
                    ASSERT_EQ(memcmp(&s, &empty, sizeof s), 0) << "slot " << slot << " should stay empty";
                    continue;
                }
                ASSERT_GT(s.type, SPELL_NONE);
                ASSERT_LT(s.type, SPELL_COUNT);
                EXPECT_LE(spell_info[s.type].min_tier, tier) << spell_info[s.type].name;
                Spell fixed = generate_spell((SpellType)s.type);
                EXPECT_EQ(memcmp(&s, &fixed, sizeof s), 0);
                for (int other = 0; other < slot; other++) EXPECT_NE(c.spells[other].type, s.type);
                seen[s.type] = true;
            }
        }
        for (int type = 1; type < SPELL_COUNT; type++)
            EXPECT_EQ(seen[type], spell_info[type].min_tier <= tier) << spell_info[type].name;
    }
}

// A refill gives every refilled slot another spell; only a full set of three can leave one slot empty.
TEST(GenerateSpells, RefillNeverGivesBackTheSameSpell) {
    for (int tier = 1; tier <= 4; tier++) {
        SCOPED_TRACE(testing::Message() << "tier " << tier);
        const int count = tier < 3 ? tier : 3;
        int units_with_an_empty_slot = 0;
        game_srand(70 + tier);
        for (int n = 0; n < 2000; n++) {
            Unit c = generate_caster(tier);
            const Unit before = c;
            generate_spells(c);
            int empty = 0;
            for (int slot = 0; slot < count; slot++) {
                int type = c.spells[slot].type;
                EXPECT_NE(type, before.spells[slot].type) << "slot " << slot;
                if (type == SPELL_NONE) {
                    empty++;
                    continue;
                }
                EXPECT_LE(spell_info[type].min_tier, tier);
                for (int other = 0; other < slot; other++) EXPECT_NE(c.spells[other].type, type);
            }
            EXPECT_LE(empty, tier >= 3 ? 1 : 0);
            units_with_an_empty_slot += empty;
        }
        if (tier >= 3) {
            EXPECT_GT(units_with_an_empty_slot, 0);
        }
    }
}

// Suffix table by kind as the unit-kind tests see it, prefix row by armour type; all ten entries occur.
TEST(PickUnitName, TablesByKindAndArmour) {
    struct Case {
        const char* what;
        float max_mana, attack_range, radius;
        int armor_type;
        const char* const* suffixes;
        int row;
    } cases[] = {
        {"melee", 0, 0, 60, ARMOR_HEAVY, melee_names, 2},
        {"ranged", 0, 600, 40, ARMOR_MEDIUM, ranged_names, 1},
        {"caster", 300, 500, 40, ARMOR_LIGHT, caster_names, 0},
        {"child with mana but no reach", 300, 0, 40, ARMOR_MEDIUM, melee_names, 1},
        {"ranged body with heavy armour", 0, 600, 40, ARMOR_HEAVY, ranged_names, 2},
        {"reach of exactly 1.5 radius", 0, 60, 40, ARMOR_LIGHT, melee_names, 0},
        {"a building's type stays inside the table", 0, 0, 80, ARMOR_BUILDING, melee_names, 0},
    };
    game_srand(9);
    for (const Case& c : cases) {
        Unit u;
        memset(&u, 0, sizeof u);
        u.max_mana = c.max_mana;
        u.attack_range = c.attack_range;
        u.radius = c.radius;
        u.armor_type = c.armor_type;
        bool prefix_seen[10] = {}, suffix_seen[10] = {};
        for (int n = 0; n < 400; n++) {
            pick_unit_name(u);
            std::string name = u.name;
            size_t blank = name.find(' ');
            ASSERT_NE(blank, std::string::npos) << c.what << ": " << name;
            int prefix = index_of(armor_names[c.row], name.substr(0, blank));
            int suffix = index_of(c.suffixes, name.substr(blank + 1));
            ASSERT_GE(prefix, 0) << c.what << ": " << name;
            ASSERT_GE(suffix, 0) << c.what << ": " << name;
            prefix_seen[prefix] = suffix_seen[suffix] = true;
        }
        for (int i = 0; i < 10; i++) EXPECT_TRUE(prefix_seen[i] && suffix_seen[i]) << c.what << " entry " << i;
    }
}

// Reseeding with 3 gives the same rosters and shop offers, byte for byte.
TEST(GenerateUnit, SeedThreeGivesTheSameUnitsEveryTime) {
    static Unit first[24], second[24];
    auto roll = [](Unit* out) {
        game_srand(3);
        int n = 0;
        for (int tier = 1; tier <= 3; tier++) {
            out[n++] = generate_melee(tier);
            out[n++] = generate_ranged(tier);
            out[n++] = generate_caster(tier);
            out[n++] = generate_caster(tier);
        }
        for (int k = 0; k < 12; k++) out[n++] = generate_unit(k / 4 + 1);
    };
    roll(first);
    game_srand(77);
    generate_unit(2);
    roll(second);
    EXPECT_EQ(memcmp(first, second, sizeof first), 0);

    game_srand(4);
    Unit other = generate_melee(1);
    EXPECT_NE(memcmp(&other, &first[0], sizeof other), 0) << "another seed should give another unit";
}
