// Tests of the unit info panel's layout: its lines, their order, positions and colours, the spell
// description boxes, the cooldown suffix, effects, the target line and the matchup line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "font_metrics.h"
#include "game/game.h"
#include "ui/kit.h"
#include "ui/unit_info.h"
#include "units/inheritance.h"

namespace {

// Checks what layout_unit_info puts into a UnitInfoLayout by reading its list of fill, icon and
// text items rather than drawn pixels. A test sets up a Unit and the global game state, lays the
// panel out, then looks items up by text prefix or kind and compares wording, rectangle and
// colour. Item order matters, because several tests step from a found item to its neighbours in
// the same array. A second fixture, built on the first, measures text with the real UI font, so it
// can check that lines stay inside their boxes and that source marks sit beside the right lines.
bool same_color(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// GoogleTest builds a new fixture for each test, so unit and layout start zeroed every time, while
// game is global and has to be reset in SetUp. A zeroed spell slot counts as empty, so tests fill
// only the slots they need.
class UnitInfoTest : public ::testing::Test {
protected:
    Unit unit{};
    // Reused by successive layouts within one test. A pointer returned by find points into its
    // items, so it must be looked up again after the next layout, which writes new contents there.
    UnitInfoLayout layout{};

    void SetUp() override {
        reset_game();
        init_dmg_matrix();
        // Nanoseconds, so the clock stands at 60 s. The tests subtract up to 20 s from it for past
        // casts and effects; the value is unsigned, so a clock near zero would wrap round to a
        // huge time.
        game.now = 60000000000ull;
        snprintf(unit.name, sizeof unit.name, "Swift Arrow");
        unit.tier = 2;
        // hp and max_hp differ so that the two forms can be told apart: "Hp: 120" outside battle
        // and "Hp: 80/120" in battle.
        unit.hp = 80;
        unit.max_hp = 120;
        unit.dmg_min = 10;
        unit.dmg_max = 14;
        unit.dmg_type = DMG_PIERCE;
        unit.armor_type = ARMOR_LIGHT;
        unit.armor = 0;
        unit.attack_range = 250;
        // Shown as attacks per second: 1000 / 400 gives "2.5/sec".
        unit.attack_interval_ms = 400;
        unit.cost = 125;
    }

    // With the default position the panel's text column starts at x = 110, and row n of the text
    // sits at y = 200 + 10 + n * 40. Most expected coordinates below are written out in that form.
    void lay_out(UnitInfoCfg cfg, bool shift, Vector2 pos = {100, 200}) {
        layout_unit_info(layout, unit, pos, cfg, shift);
    }

    // Texts of the layout in drawing order.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (int i = 0; i < layout.nitems; i++)
            if (layout.items[i].kind == INFO_TEXT) out.push_back(layout.items[i].text);
        return out;
    }

    // The first text item that starts with `prefix`, or null.
    const InfoItem* find(const char* prefix) const {
        for (int i = 0; i < layout.nitems; i++) {
            const InfoItem& item = layout.items[i];
            if (item.kind == INFO_TEXT && strncmp(item.text, prefix, strlen(prefix)) == 0) return &item;
        }
        return nullptr;
    }

    // Fills of the layout in order (the panel first, then one per spell box).
    std::vector<Rectangle> fills() const {
        std::vector<Rectangle> out;
        for (int i = 0; i < layout.nitems; i++)
            if (layout.items[i].kind == INFO_FILL) out.push_back(layout.items[i].rect);
        return out;
    }

    // Durations and cooldowns are given in milliseconds but shown in seconds. cast_end_time is
    // left alone, so on a fresh unit the spell counts as never cast.
    void give_spell(int slot, SpellType type, float power, float power2, float duration_ms, float cooldown_ms) {
        Spell& s = unit.spells[slot];
        s.type = type;
        s.power = power;
        s.power2 = power2;
        s.duration_ms = duration_ms;
        s.cooldown_ms = cooldown_ms;
    }
};

TEST_F(UnitInfoTest, ArmourLine) {
    struct Case {
        int armor;
        int armor_type;
        const char* text;
    };
    // The minus sign before the percentage is fixed text, so negative armour, whose percentage is
    // itself negative, shows two of them: -5 gives "(--24%)".
    const Case cases[] = {
        {0, ARMOR_LIGHT, "Armor: 0 [Light] (-0%)"},
        {10, ARMOR_HEAVY, "Armor: 10 [Heavy] (-46%)"},
        {-5, ARMOR_MEDIUM, "Armor: -5 [Medium] (--24%)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        unit.armor = c.armor;
        unit.armor_type = c.armor_type;
        lay_out(UnitInfoCfg{false, false}, false);
        const InfoItem* line = find("Armor:");
        ASSERT_NE(line, nullptr);
        EXPECT_STREQ(line->text, c.text);
        // Fourth line (title, hp, damage, armour), after the 46-unit icon column.
        EXPECT_FLOAT_EQ(line->rect.x, 100 + 10 + 46);
        EXPECT_FLOAT_EQ(line->rect.y, 200 + 10 + 3 * 40);
        EXPECT_TRUE(same_color(line->color, WHITE));
        // The armour icon on the same line at the text column: column = armour type, row 0.
        const InfoItem& icon = *(line - 1);
        EXPECT_EQ(icon.kind, INFO_ICON);
        EXPECT_EQ(icon.icon_col, c.armor_type);
        EXPECT_EQ(icon.icon_row, 0);
        EXPECT_FLOAT_EQ(icon.rect.x, 110);
        EXPECT_FLOAT_EQ(icon.rect.y, line->rect.y);
    }
}

TEST_F(UnitInfoTest, RosterUnitLines) {
    lay_out(UnitInfoCfg{false, false}, false);
    // Comparing the whole list also proves what is absent: no mana, range, target or matchup line
    // may slip in.
    EXPECT_EQ(texts(), (std::vector<std::string>{"Swift Arrow | Tier 2", "Hp: 120", "Dmg: 10-14 [Pierce]",
                                                 "Armor: 0 [Light] (-0%)", "Atk. Speed: 2.5/sec", "Cost: $125",
                                                 "Hold [SHIFT] to show more info"}));
    const InfoItem* hp = find("Hp:");
    EXPECT_TRUE(same_color(hp->color, RED));
    EXPECT_TRUE(same_color(find("Cost:")->color, GOLD));
    const InfoItem* hint = find("Hold [SHIFT]");
    EXPECT_FLOAT_EQ(hint->rect.x, 110);
    // The hint is anchored to the panel's bottom edge, one 40-unit row above it, and does not
    // follow the last line. That is why layout.end below ignores it.
    EXPECT_FLOAT_EQ(hint->rect.y, 200 + 400 - 40);
    EXPECT_FLOAT_EQ(hint->size, 30);
    EXPECT_TRUE(same_color(hint->color, GRAY));
    // The line below "Cost" at the text column.
    EXPECT_FLOAT_EQ(layout.end.x, 110);
    // Six lines occupy rows 0 to 5, so the next free row is 6, at y = 450.
    EXPECT_FLOAT_EQ(layout.end.y, 200 + 10 + 6 * 40);
}

TEST_F(UnitInfoTest, ShiftShowsRangeAndHidesTheHint) {
    struct Case {
        float range;
        bool shift;
        const char* range_line;  // null: no range line
    };
    // The third case repeats range 0 without SHIFT, to show that the line depends on the key and
    // not on the range.
    const Case cases[] = {
        {0, true, "Atk. Range: melee"},
        {250, true, "Atk. Range: 250"},
        {0, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shift);
        unit.attack_range = c.range;
        lay_out(UnitInfoCfg{false, false}, c.shift);
        const InfoItem* range = find("Atk. Range");
        if (c.range_line) {
            ASSERT_NE(range, nullptr);
            EXPECT_STREQ(range->text, c.range_line);
            // The range line takes row 4 and pushes attack speed from row 4 to row 5.
            EXPECT_FLOAT_EQ(range->rect.y, 200 + 10 + 4 * 40);
            EXPECT_FLOAT_EQ(find("Atk. Speed")->rect.y, 200 + 10 + 5 * 40);
        } else {
            EXPECT_EQ(range, nullptr);
        }
        // The hint and the held key exclude each other: exactly one of them is present in each
        // case.
        EXPECT_EQ(find("Hold [SHIFT]") != nullptr, !c.shift);
    }
}

TEST_F(UnitInfoTest, BuildingTitleAndClampedTop) {
    snprintf(unit.name, sizeof unit.name, "Tower");
    // Tier 0 drops the " | Tier n" part, leaving the bare name as the title.
    unit.tier = 0;
    lay_out(UnitInfoCfg{false, false}, false, Vector2{3500, 1900});
    EXPECT_STREQ(texts()[0].c_str(), "Tower");
    Rectangle panel = fills()[0];
    EXPECT_FLOAT_EQ(panel.x, 3500);  // x is never clamped
    // Asked for y = 1900, the 400-high panel would end at 2300. It is moved up to 1700 and ends at
    // 2100, and the title moves with it to 1710.
    EXPECT_FLOAT_EQ(panel.y, 1700);
    EXPECT_FLOAT_EQ(panel.width, 500);
    EXPECT_FLOAT_EQ(panel.height, 400);
    EXPECT_FLOAT_EQ(find("Tower")->rect.y, 1710);
}

TEST_F(UnitInfoTest, ManaOnlyWithTheSwitch) {
    unit.max_mana = 50;
    unit.mana = 20;
    // In battle and with max_mana set, the line still needs game.use_mana, so this first layout
    // must be made before the switch is turned on.
    lay_out(UnitInfoCfg{true, false}, false);
    EXPECT_EQ(find("Mana"), nullptr);
    game.use_mana = true;
    lay_out(UnitInfoCfg{true, false}, false);
    ASSERT_NE(find("Mana"), nullptr);
    EXPECT_STREQ(find("Mana")->text, "Mana: 20/50");
    EXPECT_TRUE(same_color(find("Mana")->color, BLUE));
    // Mana goes in at row 2, right after hp, so damage moves down to row 3.
    EXPECT_FLOAT_EQ(find("Dmg:")->rect.y, 200 + 10 + 3 * 40);
}

TEST_F(UnitInfoTest, SpellLinesAndBoxesSkipEmptySlots) {
    give_spell(0, SPELL_HEAL, 50, 0, 0, 8000);
    // Slot 1 stays empty. Neither a blank row in the panel nor a gap between the boxes may result
    // from it.
    give_spell(2, SPELL_MAGIC_SHIELD, 120, 0, 6000, 12000);
    lay_out(UnitInfoCfg{false, false}, false);

    const InfoItem* heal = find("Heal");
    const InfoItem* shield = find("Magic Shield");
    ASSERT_NE(heal, nullptr);
    ASSERT_NE(shield, nullptr);
    EXPECT_FLOAT_EQ(heal->rect.x, 156);
    EXPECT_FLOAT_EQ(heal->rect.y, 200 + 10 + 5 * 40);
    EXPECT_TRUE(same_color(heal->color, PURPLE));
    // Five fixed lines fill rows 0 to 4 and the two spells rows 5 and 6, which leaves row 7 for
    // the cost.
    EXPECT_FLOAT_EQ(find("Cost:")->rect.y, 200 + 10 + 7 * 40);

    // Panel, then one box per drawn spell, the second right after the first.
    std::vector<Rectangle> boxes = fills();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_FLOAT_EQ(boxes[1].x, 100 + 500 + 20);
    // Box positions count drawn spells, not slots: the shield is in slot 2 but gets the second
    // box, at 620 + 620 = 1240.
    EXPECT_FLOAT_EQ(boxes[2].x, 100 + 500 + 20 + 600 + 20);
    EXPECT_FLOAT_EQ(boxes[2].y, 200);
    EXPECT_FLOAT_EQ(boxes[2].width, 600);
    EXPECT_FLOAT_EQ(boxes[2].height, 400);

    // The shield's box: three description lines, then the cooldown with its icon.
    const InfoItem* line1 = find("Protects an ally with a shield");
    ASSERT_NE(line1, nullptr);
    EXPECT_FLOAT_EQ(line1->rect.x, 1240 + 20);
    // Inside a box the padding is 20 and the heading takes row 0, so the description starts at row
    // 1. With three description lines the cooldown lands on row 4.
    EXPECT_FLOAT_EQ(line1->rect.y, 200 + 20 + 40);
    // Indexing from line1 relies on a box's texts being adjacent items, with the cooldown's icon
    // stored just before its text.
    EXPECT_STREQ(line1[1].text, "that absorbs 120 damage");
    EXPECT_STREQ(line1[2].text, "and lasts 6 seconds");
    const InfoItem& cd_icon = line1[3];
    EXPECT_EQ(cd_icon.kind, INFO_ICON);
    EXPECT_EQ(cd_icon.icon_col, 2);
    EXPECT_EQ(cd_icon.icon_row, 2);
    EXPECT_FLOAT_EQ(cd_icon.rect.y, 200 + 20 + 4 * 40);
    EXPECT_STREQ(line1[4].text, "Cooldown: 12 sec");
    EXPECT_FLOAT_EQ(line1[4].rect.x, 1240 + 20 + 46);
    EXPECT_TRUE(same_color(line1[4].color, GRAY));

    // The second config flag removes the spell boxes but keeps the spell names in the panel, so
    // only the panel fill remains.
    lay_out(UnitInfoCfg{false, true}, false);
    EXPECT_EQ(fills().size(), 1u);
    EXPECT_NE(find("Magic Shield"), nullptr);
    EXPECT_EQ(find("Protects"), nullptr);
}

TEST_F(UnitInfoTest, DescriptionTexts) {
    struct Case {
        SpellType type;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {SPELL_HEAL, {"Heals ally for 40hp"}},
        {SPELL_SLOW, {"Slows enemy attack by 40%", "and movement speed by 55%"}},
        {SPELL_LIGHTING_CURSE, {"Deals 40/sec around target"}},
        {SPELL_DISPELL, {"Removes all effects", "(including buffs)"}},
        {SPELL_POISON, {"Deals 40 damage per second", "over 5 secs"}},
        {SPELL_FIREBALL, {"Releases a fireball", "that deals 40 damage in an area"}},
        {SPELL_MAGIC_SHIELD, {"Protects an ally with a shield", "that absorbs 40 damage", "and lasts 5 seconds"}},
        {SPELL_SILENCE, {"Prevents enemy from using spells", "for 5 seconds"}},
        {SPELL_DIRT_NOVA, {"Deals damage 40 in a area", "that also slows enemies"}},
        {SPELL_ARCANE_SHIELD, {"Protects an ally from negative spells", "for 5 seconds"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(spell_info[c.type].name);
        // Starts from a blank unit each round, so nothing from the previous case, such as its
        // spell, can satisfy the search.
        unit = Unit{};
        unit.attack_interval_ms = 1000;
        // The four figures are all different, so a description that reads the wrong field fails:
        // Slow must show power 40 and power2 55, and durations must read 5 while the cooldown
        // reads 7.
        give_spell(0, c.type, 40, 55, 5000, 7000);
        lay_out(UnitInfoCfg{false, false}, false);
        std::vector<std::string> all = texts();
        // Box texts follow the spell line: its heading, the description, the cooldown.
        auto heading = std::find(all.begin(), all.end(), spell_info[c.type].name);
        ASSERT_NE(heading, all.end());
        // The spell's name occurs twice, first as the panel line and then as the box heading.
        // Searching again from the next element skips the panel's one.
        heading = std::find(heading + 1, all.end(), spell_info[c.type].name);
        ASSERT_NE(heading, all.end());
        // Takes the expected number of description lines plus one for the cooldown, so an extra
        // description line pushes the cooldown out of place and the comparison fails.
        std::vector<std::string> box(heading + 1, heading + 1 + c.lines.size() + 1);
        std::vector<std::string> expected = c.lines;
        expected.push_back("Cooldown: 7 sec");
        EXPECT_EQ(box, expected);
    }
}

TEST_F(UnitInfoTest, CooldownSuffix) {
    struct Case {
        const char* name;
        bool in_battle;
        bool shift;
        uint64_t cast_end;  // 0: never cast
        const char* text;
    };
    const uint64_t now = game.now;
    // The wait is the cooldown minus the time since the cast ended: 8 - 3 = 5 s. After 20 s it
    // would be -12 and is shown as 0. A cast_end of 0 is a marker, not a time, and gives
    // "Available" with no wait at all.
    const Case cases[] = {
        {"cast 3 s ago", true, true, now - 3000000000ull, "Heals ally for 50hp | Cooldown 8s | Available in 5s"},
        {"never cast", true, true, 0, "Heals ally for 50hp | Cooldown 8s | Available"},
        {"cooldown over", true, true, now - 20000000000ull, "Heals ally for 50hp | Cooldown 8s | Available in 0s"},
        {"without SHIFT", true, false, now - 3000000000ull, "Heals ally for 50hp"},
        {"not in battle", false, true, now - 3000000000ull, "Heals ally for 50hp"},
    };
    give_spell(1, SPELL_HEAL, 50, 0, 0, 8000);
    give_spell(2, SPELL_DISPELL, 0, 0, 0, 10000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unit.spells[1].cast_end_time = c.cast_end;
        lay_out(UnitInfoCfg{c.in_battle, false}, c.shift);
        ASSERT_NE(find("Heals"), nullptr);
        EXPECT_STREQ(find("Heals")->text, c.text);
        // The never-cast Dispell shows the suffix without a wait under the same conditions.
        bool shown = c.in_battle && c.shift;
        EXPECT_STREQ(find("Removes")->text, shown ? "Removes all effects | Cooldown 10s | Available"
                                                  : "Removes all effects");
    }
}

TEST_F(UnitInfoTest, BattleLinesEffectsAndTarget) {
    Unit enemy{};
    snprintf(enemy.name, sizeof enemy.name, "Bulky Fist");
    Unit ally{};
    snprintf(ally.name, sizeof ally.name, "Zara Hex");
    const uint64_t now = game.now;
    // Slot 1: Poison with 3 s left; slot 4: an expired Slow; slot 6: Magic Shield with 9.6 s left.
    unit.effects[1].spell.type = SPELL_POISON;
    unit.effects[1].spell.duration_ms = 5000;
    unit.effects[1].start_time = now - 2000000000ull;
    unit.effects[4].spell.type = SPELL_SLOW;
    unit.effects[4].spell.duration_ms = 2000;
    unit.effects[4].start_time = now - 2000000000ull;
    unit.effects[6].spell.type = SPELL_MAGIC_SHIELD;
    unit.effects[6].spell.duration_ms = 10000;
    unit.effects[6].start_time = now - 400000000ull;

    struct Case {
        Unit* cast_target;
        Unit* target;
        const char* line;
    };
    // A cast target wins over an attack target when both are set, as in the first case.
    const Case cases[] = {
        {&ally, &enemy, "Cast Target: Zara Hex"},
        {nullptr, &enemy, "Target: Bulky Fist"},
        {nullptr, nullptr, "No target"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        unit.cast_target = c.cast_target;
        unit.target = c.target;
        lay_out(UnitInfoCfg{true, false}, false);
        std::vector<std::string> all = texts();
        auto cost = std::find(all.begin(), all.end(), "Cost: $125");
        ASSERT_NE(cost, all.end());
        // The two live effects come straight after the cost in slot order, with no rows for empty
        // or expired slots, and the target line closes the list.
        EXPECT_EQ(std::vector<std::string>(cost + 1, cost + 4),
                  (std::vector<std::string>{"Effect Poison [3s]", "Effect Magic Shield [10s]", c.line}));
        EXPECT_EQ(all[1], "Hp: 80/120");
        const InfoItem* effect = find("Effect Poison");
        EXPECT_FLOAT_EQ(effect->rect.x, 110);
        EXPECT_FLOAT_EQ(effect->rect.y, 200 + 10 + 6 * 40);
        EXPECT_TRUE(same_color(effect->color, PURPLE));
        // Cost is on row 5, the effects on rows 6 and 7, the target on row 8, and the next free
        // row is 9.
        EXPECT_FLOAT_EQ(find(c.line)->rect.y, 200 + 10 + 8 * 40);
        EXPECT_FLOAT_EQ(layout.end.y, 200 + 10 + 9 * 40);
    }
    // Outside battle no effect and no target line.
    lay_out(UnitInfoCfg{false, false}, false);
    EXPECT_EQ(find("Effect"), nullptr);
    EXPECT_EQ(find("Target"), nullptr);
}

TEST_F(UnitInfoTest, MatchupLine) {
    Unit inspected{};
    inspected.armor_type = ARMOR_LIGHT;
    Unit army{};
    Unit roster{};
    struct Case {
        const char* name;
        int inspected_armor;
        int army_dmg;    // -1: no hovered army unit
        int roster_dmg;  // -1: no hovered roster unit
        const char* text;  // null: no line
        Color color;
    };
    // The percentage takes its damage type from the hovered unit and its armour type from the
    // inspected one, not from the unit whose panel is laid out. Above 100% is green, below is red,
    // and exactly 100% is white.
    const Case cases[] = {
        {"pierce on light", ARMOR_LIGHT, DMG_PIERCE, -1, "Pierce vs Light: 200%", GREEN},
        {"normal on a building", ARMOR_BUILDING, DMG_NORMAL, -1, "Normal vs Building: 40%", RED},
        {"normal on light", ARMOR_LIGHT, DMG_NORMAL, -1, "Normal vs Light: 100%", WHITE},
        {"roster unit when no army unit", ARMOR_HEAVY, -1, DMG_MAGIC, "Magic vs Heavy: 200%", GREEN},
        {"army unit before roster unit", ARMOR_MEDIUM, DMG_SIEGE, DMG_NORMAL, "Siege vs Medium: 50%", RED},
        {"nothing hovered", ARMOR_LIGHT, -1, -1, nullptr, WHITE},
    };
    game.inspected_unit = &inspected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inspected.armor_type = c.inspected_armor;
        army.dmg_type = c.army_dmg;
        roster.dmg_type = c.roster_dmg;
        // A type of -1 never reaches the layout through these pointers, because the matching
        // pointer is null in that case.
        game.hovered_army_unit = c.army_dmg >= 0 ? &army : nullptr;
        game.hovered_roster_unit = c.roster_dmg >= 0 ? &roster : nullptr;
        lay_out(UnitInfoCfg{false, false}, false);
        // Falls back to the first text item, so line is not null when no matchup exists and the
        // strstr check below has a string to search.
        const InfoItem* line = find("");
        for (int i = 0; i < layout.nitems; i++)
            if (layout.items[i].kind == INFO_TEXT && strstr(layout.items[i].text, " vs ")) line = &layout.items[i];
        if (c.text == nullptr) {
            EXPECT_EQ(strstr(line->text, " vs "), nullptr);
            continue;
        }
        EXPECT_STREQ(line->text, c.text);
        EXPECT_TRUE(same_color(line->color, c.color));
        EXPECT_FLOAT_EQ(line->rect.y, 200 + 10 + 6 * 40);
        EXPECT_FLOAT_EQ(layout.end.y, 200 + 10 + 7 * 40);
    }
    // The inspected unit's own panel shows no matchup.
    game.hovered_army_unit = &army;
    army.dmg_type = DMG_PIERCE;
    layout_unit_info(layout, inspected, Vector2{100, 200}, UnitInfoCfg{true, false}, false);
    for (const std::string& text : texts()) EXPECT_EQ(text.find(" vs "), std::string::npos) << text;
}

// --- Boxes sized to their lines, marks of where figures came from ------------------------------------

class UnitInfoBoxTest : public UnitInfoTest {
protected:
    // The base SetUp runs first because it resets game, and use_mana is set afterwards so that it
    // survives. A failed font load is a fatal failure here, which makes GoogleTest skip the test
    // body instead of measuring with the wrong widths.
    void SetUp() override {
        UnitInfoTest::SetUp();
        ASSERT_TRUE(font_metrics::use_ui_font()) << font_metrics::FONT_PATH << " is missing";
        game.use_mana = true;
    }

    // A tier-3 unit with the widest name the generator can make and the widest figures.
    void make_widest_unit() {
        std::string name = font_metrics::widest_unit_name();
        snprintf(unit.name, sizeof unit.name, "%s", name.c_str());
        unit.tier = 3;
        unit.hp = unit.max_hp = 99999;
        unit.mana = unit.max_mana = 9999;
        unit.dmg_min = unit.dmg_max = 9999;
        const std::string dmg = font_metrics::widest({dmg_type_names[DMG_NORMAL], dmg_type_names[DMG_PIERCE],
                                                      dmg_type_names[DMG_MAGIC]});
        // Turns the widest name back into its enum value by comparing text. It relies on the types
        // from DMG_NORMAL to DMG_MAGIC being consecutive; the armour loop below needs the same of
        // its range.
        for (int t = DMG_NORMAL; t <= DMG_MAGIC; t++)
            if (dmg_type_names[t] == dmg) unit.dmg_type = t;
        const std::string armor = font_metrics::widest({armor_type_names[ARMOR_LIGHT], armor_type_names[ARMOR_MEDIUM],
                                                        armor_type_names[ARMOR_HEAVY]});
        for (int t = ARMOR_LIGHT; t <= ARMOR_HEAVY; t++)
            if (armor_type_names[t] == armor) unit.armor_type = t;
        unit.armor = 99;
        unit.attack_range = 600;
        unit.attack_interval_ms = 101;
        unit.cost = 99999;
    }

    // Every text, icon and mark lies inside the panel or the spell box it starts in.
    void expect_everything_inside(const char* what) {
        std::vector<Rectangle> boxes;
        for (int i = 0; i < layout.nitems; i++) {
            const InfoItem& item = layout.items[i];
            // Width tells boxes from mark backgrounds: the panel is at least 500 wide and spell
            // boxes are 600, so narrower fills are treated as marks and must themselves lie inside
            // a box.
            if (item.kind == INFO_FILL && item.rect.width >= 500) boxes.push_back(item.rect);
        }
        ASSERT_FALSE(boxes.empty());
        for (int i = 0; i < layout.nitems; i++) {
            const InfoItem& item = layout.items[i];
            Rectangle r = item.rect;
            // A text item's own rectangle serves only as its position here, so its extent is
            // measured from the string and the font size.
            if (item.kind == INFO_TEXT) r = Rectangle{r.x, r.y, measure_text(item.text, item.size), item.size};
            if (item.kind == INFO_FILL && item.rect.width >= 500) continue;
            bool held = false;
            // One box must hold the whole rectangle. A line that runs out of the panel into the
            // next box fits neither and fails; touching an edge is allowed.
            for (const Rectangle& b : boxes)
                held = held || (r.x >= b.x && r.y >= b.y && r.x + r.width <= b.x + b.width &&
                                r.y + r.height <= b.y + b.height);
            EXPECT_TRUE(held) << what << ": item " << i << " '" << item.text << "' at (" << r.x << ", " << r.y
                              << ", " << r.width << " x " << r.height << ")";
        }
        for (const Rectangle& b : boxes) EXPECT_LE(b.y + b.height, 2160.0f) << what;
    }
};

// With the widest name, figures and spell lines, every mark and every lost spell, in and out of
// battle, with and without SHIFT, next to the canvas's bottom edge: nothing runs past its box, and
// the boxes are nearly opaque.
TEST_F(UnitInfoBoxTest, EveryLineInsideItsBox) {
    make_widest_unit();
    FigureMarks marks{};
    for (int f = 0; f < FIG_COUNT; f++) marks.figure[f] = SOURCE_MUTATION;
    for (int i = 0; i < MAX_SPELLS; i++) marks.spell[i] = SOURCE_B;
    marks.nlost = 3;
    // Slides a window of neighbouring spell types over the list, starting at 1 since type 0 marks
    // an empty slot. The bound first + 2 keeps first + i valid only while MAX_SPELLS is at most 3.
    for (int first = 1; first + 2 < SPELL_COUNT; first++) {
        for (int i = 0; i < MAX_SPELLS; i++) {
            give_spell(i, (SpellType)(first + i), 9999, 99, 99000, 99000);
            // The remainder plus one stays within 1 to SPELL_COUNT - 1, so it never yields the
            // empty type. If SPELL_COUNT were 11, first = 8 would give the unit spells 8, 9 and 10
            // and list 2, 3 and 4 as lost.
            marks.lost[i] = (first + i + 3) % (SPELL_COUNT - 1) + 1;
        }
        for (bool battle : {false, true})
            for (bool shift : {false, true})
                for (const FigureMarks* m : {(const FigureMarks*)nullptr, (const FigureMarks*)&marks})
                    for (float y : {200.0f, 1900.0f}) {
                        std::string what = "spells from " + std::to_string(first) + (battle ? ", battle" : "") +
                                           (shift ? ", shift" : "") + (m ? ", marks" : "") + " at " +
                                           std::to_string((int)y);
                        layout_unit_info(layout, unit, Vector2{100, y}, UnitInfoCfg{battle, false}, shift, m);
                        expect_everything_inside(what.c_str());
                        // The panel may grow to fit its lines, but 500 stays its minimum width.
                        EXPECT_GE(fills()[0].width, 500.0f);
                    }
    }
    layout_unit_info(layout, unit, Vector2{100, 200}, UnitInfoCfg{false, false}, false, &marks);
    for (int i = 0; i < layout.nitems; i++)
        if (layout.items[i].kind == INFO_FILL && layout.items[i].rect.width >= 500) {
            EXPECT_GE(layout.items[i].color.a, 235);
        }
}

// Each figure line ends with its mark: the letter in the colour of its source, on the line, right
// of the line's text; spells gained show "+", lost ones are listed with "-".
TEST_F(UnitInfoBoxTest, MarksFollowTheirLines) {
    // Needed for a "Mana:" line to exist. The fixture has already turned use_mana on.
    unit.max_mana = 300;
    give_spell(0, SPELL_HEAL, 50, 0, 0, 8000);
    give_spell(1, SPELL_SLOW, 30, 20, 3000, 8000);
    FigureMarks marks{};
    marks.figure[FIG_HP] = SOURCE_A;
    marks.figure[FIG_MANA] = SOURCE_B;
    marks.figure[FIG_DMG] = SOURCE_A;
    // Damage and armour lines each carry two figures. Different sources give two letters, "AM",
    // while SOURCE_NONE on the armour type adds nothing and leaves "B".
    marks.figure[FIG_DMG_TYPE] = SOURCE_MUTATION;
    marks.figure[FIG_ARMOR] = SOURCE_B;
    marks.figure[FIG_ARMOR_TYPE] = SOURCE_NONE;
    marks.figure[FIG_ATTACK_SPEED] = SOURCE_B;
    marks.spell[0] = SOURCE_A;
    marks.spell[1] = SOURCE_MUTATION;
    marks.lost[0] = SPELL_FIREBALL;
    marks.nlost = 1;
    // Spell boxes are switched off because letters_after collects any text to the right on the
    // same row, and box texts would be mixed in with the marks.
    layout_unit_info(layout, unit, Vector2{100, 200}, UnitInfoCfg{false, true}, false, &marks);

    // The letters after the line that starts with `prefix`, in order.
    auto letters_after = [&](const char* prefix) {
        std::string out;
        const InfoItem* line = find(prefix);
        // A distinct answer, so a missing line cannot pass for a line that has no marks.
        if (line == nullptr) return std::string("no line");
        float end = line->rect.x + measure_text(line->text, line->size);
        for (int i = 0; i < layout.nitems; i++) {
            const InfoItem& item = layout.items[i];
            if (item.kind != INFO_TEXT || &item == line || item.rect.x < end) continue;
            // Accepts a letter anywhere within the line's 40-unit row, so it need not share the
            // text's exact y.
            if (item.rect.y < line->rect.y || item.rect.y >= line->rect.y + 40) continue;
            out += item.text;
            // A letter's coloured background is the item stored just before it. Index i - 1 is
            // valid because the panel fill comes first.
            const InfoItem& box = layout.items[i - 1];
            EXPECT_EQ(box.kind, INFO_FILL);
            // "M", "+" and "-" all fall through to gold; only the two letters A and B have colours
            // of their own.
            Color expected = item.text[0] == 'A' ? RED : item.text[0] == 'B' ? BLUE : GOLD;
            EXPECT_TRUE(same_color(box.color, expected)) << prefix << " " << item.text;
        }
        return out;
    };
    EXPECT_EQ(letters_after("Hp:"), "A");
    EXPECT_EQ(letters_after("Mana:"), "B");
    EXPECT_EQ(letters_after("Dmg:"), "AM");
    EXPECT_EQ(letters_after("Armor:"), "B");
    EXPECT_EQ(letters_after("Atk. Speed:"), "B");
    EXPECT_EQ(letters_after("Heal"), "A");
    EXPECT_EQ(letters_after("Slow"), "+");
    EXPECT_EQ(letters_after("Fireball (lost)"), "-");
    EXPECT_NE(find("Marks: "), nullptr);

    // Without marks the panel is as it always was: no letters, no legend.
    layout_unit_info(layout, unit, Vector2{100, 200}, UnitInfoCfg{false, true}, false);
    // An empty string here means the line was found but has no letters, since a missing line would
    // return "no line".
    EXPECT_EQ(letters_after("Hp:"), "");
    EXPECT_EQ(find("Marks: "), nullptr);
    EXPECT_EQ(find("Fireball"), nullptr);
}

}  // namespace
