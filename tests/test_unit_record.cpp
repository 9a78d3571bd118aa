// The armour formula, the damage matrix and the unit-kind tests.
#include <gtest/gtest.h>

#include <cmath>

#include "units/unit.h"

// Pins down the combat rules of a unit with fixed tables: armour reduction, damage multipliers,
// ranged and caster classification, timed intervals and display names. Cases sit on or just beside
// thresholds, so a change from a strict to an inclusive comparison fails here. Apart from the
// damage matrix, which is filled before it is read, the tests need no setup and do not depend on
// one another.
TEST(UnitRecord, ArmorReduction) {
    struct Case {
        int armor;
        float reduction;
        const char* shown; // as the info panel prints it
    } cases[] = {
        {0, 0.0f, "-0"},         {1, 0.04996f, "-5"},      {2, 0.0997f, "-10"},  {4, 0.1974f, "-20"},
        {10, 0.4621f, "-46"},    {20, 0.7616f, "-76"},     {-5, -0.2449f, "--24"},
    };
    for (const Case& c : cases) {
        float r = armor_reduction(c.armor);
        EXPECT_NEAR(r, c.reduction, 1e-4) << "armor " << c.armor;
        EXPECT_NEAR(r, std::tanh(c.armor / 20.0), 1e-6) << "armor " << c.armor;
        char text[16];
        // The minus sign is literal, so a negative reduction prints two: armour -5 gives r * 100 =
        // -24.49, shown as "--24".
        snprintf(text, sizeof text, "-%.f", r * 100);
        EXPECT_STREQ(text, c.shown) << "armor " << c.armor;
    }
    EXPECT_LT(armor_reduction(1000), 1.0f + 1e-6f);
}

TEST(UnitRecord, DamageMatrixAndCriticals) {
    init_dmg_matrix();
    const float expected[DMG_COUNT][ARMOR_COUNT] = {
        {0.4f, 1.0f, 2.0f, 1.0f}, {0.6f, 2.0f, 1.0f, 1.0f}, {0.4f, 1.0f, 1.0f, 2.0f},
        {1.5f, 1.0f, 0.5f, 1.0f}, {0.4f, 1.0f, 1.0f, 1.0f},
    };
    int criticals = 0;
    for (int d = 0; d < DMG_COUNT; d++)
        for (int a = 0; a < ARMOR_COUNT; a++) {
            // Compared exactly, without tolerance, so entries must hold these very float values.
            EXPECT_EQ(dmg_matrix[d][a], expected[d][a]) << dmg_type_names[d] << " vs " << armor_type_names[a];
            if (dmg_matrix[d][a] >= 2.0f) criticals++;
        }
    // Normal vs Medium, Pierce vs Light, Magic vs Heavy are the only critical pairings.
    EXPECT_EQ(criticals, 3);
    // With the count fixed at three, these three checks rule out a critical pairing anywhere else.
    EXPECT_GE(dmg_matrix[DMG_NORMAL][ARMOR_MEDIUM], 2.0f);
    EXPECT_GE(dmg_matrix[DMG_PIERCE][ARMOR_LIGHT], 2.0f);
    EXPECT_GE(dmg_matrix[DMG_MAGIC][ARMOR_HEAVY], 2.0f);
}

TEST(UnitRecord, KindTestsAtTheirBoundaries) {
    Unit u{};
    u.radius = 40;
    struct Case {
        float attack_range;
        float max_mana;
        bool ranged;
        bool caster;
    } cases[] = {
        {0, 0, false, false},      // melee whatever the radius
        {60, 0, false, false},     // exactly 1.5 x radius is not range
        {60.001f, 0, true, false}, // just beyond it is
        {500, 0, true, false},     {600, 1, true, true}, {0, 0.001f, false, true},
    };
    for (const Case& c : cases) {
        u.attack_range = c.attack_range;
        u.max_mana = c.max_mana;
        EXPECT_EQ(attacks_at_range(u), c.ranged) << c.attack_range;
        EXPECT_EQ(is_caster(u), c.caster) << c.max_mana;
    }
    // The threshold becomes 1.5 x 68 = 102, well under 500.
    u.radius = 68; // the largest generated radius still counts 500 as range
    u.attack_range = 500;
    EXPECT_TRUE(attacks_at_range(u));
}

TEST(UnitRecord, IntervalRunsUntilItsLength) {
    // Times are in microseconds and the end is exclusive: 2.0 s stops running at exactly 2000000.
    EXPECT_TRUE(interval_running(1999999, 0, 2.0f));
    EXPECT_FALSE(interval_running(2000000, 0, 2.0f));
    // A float cannot hold 499999999 and rounds it to 500000000, so comparing elapsed time in
    // single precision would end this interval early.
    EXPECT_TRUE(interval_running(10 + 499999999ull, 10, 500.0f));
    EXPECT_FALSE(interval_running(10 + 500000000ull, 10, 500.0f));
}

TEST(UnitRecord, NameTables) {
    EXPECT_STREQ(spell_info[SPELL_DISPELL].name, "Dispell");
    EXPECT_STREQ(spell_info[SPELL_LIGHTING_CURSE].name, "Lighting Curse");
    EXPECT_EQ(spell_info[SPELL_DIRT_NOVA].min_tier, 3);
    // Rows start at armour type 1, hence the minus one.
    EXPECT_STREQ(armor_names[ARMOR_MEDIUM - 1][4], "Stalwart");
    EXPECT_STREQ(armor_names[ARMOR_HEAVY - 1][2], "Stalwart");
    EXPECT_STREQ(armor_names[ARMOR_HEAVY - 1][9], "Shielded");
}
