// The battle ledger: hand-counted bookings of a staged fight, conservation over whole seeded
// battles, and proof that keeping the ledger changes nothing in the battle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "battle/damage.h"
#include "battle/ledger.h"
#include "battle/spells.h"
#include "battle_fixture.h"
#include "game/stages.h"
#include "game_start.h"
#include "sim_hash.h"
#include "ui/charts.h"
#include "ui/kit.h"
#include "ui/report.h"
#include "units/lineage.h"
#include "ui_font.h"

namespace {

using namespace battle_fixture;

// One booked figure: side, row, which column, the amount.
enum Column { DEALT_NORMAL, DEALT_SPELL, TAKEN, SHIELD, ARMOUR, KILLS, DEATHS, CASTS_CURSE };
struct Booked {
    int side, row;
    Column column;
    double amount;
};

double figure(const Booked& b) {
    const LedgerFigures& f = ledger.sides[b.side].rows[b.row];
    switch (b.column) {
    case DEALT_NORMAL: return f.dealt[DMG_NORMAL];
    case DEALT_SPELL: return f.dealt[DMG_SPELL];
    case TAKEN: return f.taken;
    case SHIELD: return f.shield_absorbed;
    case ARMOUR: return f.armour_removed;
    case KILLS: return f.kills;
    case DEATHS: return f.deaths;
    case CASTS_CURSE: return f.casts[SPELL_LIGHTING_CURSE];
    }
    return 0;
}

// Total of one column over every row of both sides.
double column_total(Column c) {
    double sum = 0;
    for (int s = 0; s < LEDGER_SIDES; s++)
        for (int r = 0; r < LEDGER_ROWS; r++) sum += figure(Booked{s, r, c, 0});
    return sum;
}

// A fixture battle with an empty ledger; army units get their roster slot and enter the field.
Unit& fielded(Player& p, Kind kind, Vector2 pos, int slot) {
    Unit& u = add_unit(p, kind, pos);
    u.roster_slot = slot;
    ledger_spawn(u);
    return u;
}

struct StagedCase {
    const char* name;
    std::function<void()> act;
    std::vector<Booked> expected;
};

// tanh(20 / 20): what armour 20 stops.
const double ARMOUR_20 = 0.7615941559557649;

TEST(Ledger, StagedFightBooksEachLossToTheRowThatCausedIt) {
    const std::vector<StagedCase> cases = {
        {"melee blow on the tower (normal vs building: 0.4)",
         [] {
             Unit& blade = fielded(game.player, MELEE, {4100, 800}, 2);
             apply_damage(game.computer.units[1], 25.0f, DMG_NORMAL, blade, nullptr);
         },
         {{0, 2, DEALT_NORMAL, 10.0}, {1, LEDGER_TOWER, TAKEN, 10.0}}},
        {"magic shield of 30 soaks the first 30 of a 50 blow",
         [] {
             Unit& blade = fielded(game.player, MELEE, {3000, 800}, 1);
             Unit& target = fielded(game.computer, MELEE, {3050, 800}, 5);
             Unit& seer = fielded(game.computer, CASTER, {3200, 800}, 9);
             Spell shield = spell_of(SPELL_MAGIC_SHIELD);
             shield.power = 30.0f;
             ledger_effect(target, add_spell_effect(target, shield), seer);
             apply_damage(target, 50.0f, DMG_NORMAL, blade, nullptr);
         },
         {{0, 1, DEALT_NORMAL, 20.0}, {1, 5, TAKEN, 20.0}, {1, 5, SHIELD, 30.0}}},
        {"armour 20 stops tanh(1) of a 50 blow",
         [] {
             Unit& blade = fielded(game.player, MELEE, {3000, 800}, 0);
             Unit& target = fielded(game.computer, MELEE, {3050, 800}, 6);
             target.armor = 20;
             apply_damage(target, 50.0f, DMG_NORMAL, blade, nullptr);
         },
         {{0, 0, DEALT_NORMAL, 50.0 * (1 - ARMOUR_20)},
          {1, 6, TAKEN, 50.0 * (1 - ARMOUR_20)},
          {1, 6, ARMOUR, 50.0 * ARMOUR_20}}},
        {"a killing blow books only the hp the target had",
         [] {
             Unit& blade = fielded(game.player, MELEE, {3000, 800}, 3);
             Unit& target = fielded(game.computer, MELEE, {3050, 800}, 4);
             target.hp = 5.0f;
             apply_damage(target, 25.0f, DMG_NORMAL, blade, nullptr);
         },
         {{0, 3, DEALT_NORMAL, 5.0}, {0, 3, KILLS, 1}, {1, 4, TAKEN, 5.0}, {1, 4, DEATHS, 1}}},
        {"a curse tick hurts the bearer and its comrade, booked to the curse's caster",
         [] {
             Unit& bearer = fielded(game.player, MELEE, {2000, 800}, 1);
             Unit& comrade = fielded(game.player, MELEE, {2060, 800}, 3);
             Unit& seer = fielded(game.computer, CASTER, {2150, 800}, 9);
             Spell curse = spell_of(SPELL_LIGHTING_CURSE);
             curse.power = 40.0f;
             curse.area_radius = 200.0f;
             curse.cast_time_ms = 100.0f;
             curse.mana_cost = 0.0f;
             seer.spells[0] = curse;
             // The real cast: started, then landed once its cast time is over.
             for (int i = 0; i < 30 && !has_effect(bearer, SPELL_LIGHTING_CURSE); i++) {
                 cast_spell_maybe(seer);
                 game.now += 16666668;
             }
             ASSERT_TRUE(has_effect(bearer, SPELL_LIGHTING_CURSE));
             bearer.attack_interval_ms = comrade.attack_interval_ms = 1e9f; // no blows to muddy the figures
             seer.pos = {5800, 100};                                         // out of everyone's sight
             game.now += 300000000;
             update_unit(bearer, 1.0f / 60.0f);
         },
         {{1, 9, DEALT_SPELL, 20.0}, {1, 9, CASTS_CURSE, 1}, {0, 1, TAKEN, 10.0}, {0, 3, TAKEN, 10.0}}},
        {"a tick after the caster died goes to the caster side's spells row",
         [] {
             Unit& bearer = fielded(game.player, MELEE, {2000, 800}, 1);
             Unit& seer = fielded(game.computer, CASTER, {5800, 100}, 9);
             Spell poison = spell_of(SPELL_POISON);
             poison.power = 40.0f;
             ledger_effect(bearer, add_spell_effect(bearer, poison), seer);
             Unit& blade = fielded(game.player, MELEE, {5800, 150}, 0);
             apply_damage(seer, 1000.0f, DMG_NORMAL, blade, nullptr); // the caster dies
             bearer.attack_interval_ms = 1e9f;
             game.now += 300000000;
             update_unit(bearer, 1.0f / 60.0f);
         },
         {{1, LEDGER_SPELLS, DEALT_SPELL, 10.0},
          {1, 9, DEALT_SPELL, 0.0},
          {0, 1, TAKEN, 10.0},
          {0, 0, DEALT_NORMAL, 100.0},
          {0, 0, KILLS, 1},
          {1, 9, TAKEN, 100.0},
          {1, 9, DEATHS, 1}}},
        {"an explosion whose source is dead goes to the explosions row",
         [] {
             Unit& target = fielded(game.player, MELEE, {2000, 800}, 7);
             Unit& gone = fielded(game.computer, CASTER, {2000, 800}, 8);
             gone.hp = 0.0f;
             explode(gone, target.pos, 256.0f, 40.0f, WHITE, Spell{});
         },
         {{1, LEDGER_EXPLOSIONS, DEALT_SPELL, 40.0}, {1, 8, DEALT_SPELL, 0.0}, {0, 7, TAKEN, 40.0}}},
    };
    for (const StagedCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_battle();
        ledger_reset();
        c.act();
        double dealt = 0, taken = 0;
        for (const Booked& b : c.expected) {
            EXPECT_NEAR(figure(b), b.amount, 1e-4) << "side " << b.side << " row " << b.row << " column " << b.column;
            if (b.column == DEALT_NORMAL || b.column == DEALT_SPELL) dealt += b.amount;
            if (b.column == TAKEN) taken += b.amount;
        }
        // Nothing booked anywhere else.
        EXPECT_NEAR(column_total(DEALT_NORMAL) + column_total(DEALT_SPELL), dealt, 1e-4);
        EXPECT_NEAR(column_total(TAKEN), taken, 1e-4);
    }
}

TEST(Ledger, NegativeRegenerationIsTheSidesOwnLoss) {
    reset_battle();
    ledger_reset();
    Unit& u = fielded(game.player, MELEE, {1000, 300}, 4);
    u.hp = 0.5f;
    u.hp_regen = -60.0f; // one hp per step
    update_unit(u, 1.0f / 60.0f);
    const LedgerSide& me = ledger.sides[0];
    EXPECT_NEAR(me.rows[4].taken, 0.5, 1e-6);
    EXPECT_EQ(me.rows[4].deaths, 1);
    EXPECT_NEAR(me.rows[LEDGER_OTHER].dealt[LEDGER_UNTYPED], 0.5, 1e-6);
    EXPECT_EQ(me.rows[LEDGER_OTHER].kills, 1);
    for (int r = 0; r < LEDGER_ROWS; r++) EXPECT_EQ(ledger_dealt(ledger.sides[1].rows[r]), 0.0);
}

// --- Whole battles ---------------------------------------------------------------------------------

struct BattleSetup {
    uint32_t seed;
    bool normal;
};

// A new game's rosters from `seed`, both sides autoplayed, the first battle prepared.
void start_battle(BattleSetup b, bool ledger_on) {
    game_start::new_game();
    ledger.enabled = ledger_on;
    if (b.seed != 3) {
        roll_units((int)b.seed, false);
        prepare_battle(false);
    }
    game.autoplay = true;
    game.normal_mode = b.normal;
    game.stage = STAGE_BATTLE;
}

const int STEP_CAP = 60 * 60 * 25;

// The hash of the battle state after every wave and at the end.
std::vector<uint64_t> hashed_battle(BattleSetup b, bool ledger_on) {
    start_battle(b, ledger_on);
    std::vector<uint64_t> hashes;
    int round = game.round;
    for (int i = 0; i < STEP_CAP && battle_step(); i++) {
        if (game.round != round) hashes.push_back(sim_hash::battle_state());
        round = game.round;
    }
    hashes.push_back(sim_hash::battle_state());
    return hashes;
}

const BattleSetup SETUPS[] = {{3, false}, {3, true}, {11, false}, {29, true}, {404, false}};

TEST(Ledger, KeepingTheLedgerChangesNoBattle) {
    for (BattleSetup b : SETUPS) {
        SCOPED_TRACE(testing::Message() << "seed " << b.seed << (b.normal ? " normal" : " easy"));
        std::vector<uint64_t> off = hashed_battle(b, false);
        std::vector<uint64_t> on = hashed_battle(b, true);
        EXPECT_EQ(on, off);
        EXPECT_TRUE(ledger.finished);
    }
    ledger.enabled = true;
}

TEST(Ledger, WholeBattlesConserveHpKillsAndSpawns) {
    for (BattleSetup b : SETUPS) {
        SCOPED_TRACE(testing::Message() << "seed " << b.seed << (b.normal ? " normal" : " easy"));
        start_battle(b, true);
        for (int i = 0; i < STEP_CAP && battle_step(); i++) {
        }
        ASSERT_TRUE(ledger_last_battle_exists());
        const Player* sides[2] = {&game.player, &game.computer};
        for (int s = 0; s < 2; s++) {
            SCOPED_TRACE(sides[s]->name);
            const LedgerSide& me = ledger.sides[s];
            const LedgerSide& foe = ledger.sides[1 - s];
            double lost = 0, foe_dealt = 0;
            int deaths = 0, foe_kills = 0;
            for (int r = 0; r < LEDGER_ROWS; r++) {
                lost += me.rows[r].taken;
                deaths += me.rows[r].deaths;
                if (r != LEDGER_OTHER) foe_dealt += ledger_dealt(foe.rows[r]), foe_kills += foe.rows[r].kills;
            }
            double own = me.rows[LEDGER_OTHER].dealt[LEDGER_UNTYPED];
            EXPECT_GT(lost, 0.0);
            EXPECT_NEAR(lost, foe_dealt + own, 1e-9 * lost);
            EXPECT_EQ(deaths, foe_kills + me.rows[LEDGER_OTHER].kills);
            EXPECT_EQ(deaths - me.rows[LEDGER_OTHER].kills, sides[s]->losses);

            // The hp the side had and won, less what the ledger says it lost, is what stands.
            double standing = 0;
            for (int i = 0; i < sides[s]->nunits; i++) standing += sides[s]->units[i].hp;
            EXPECT_NEAR(me.hp_start + me.hp_gained - lost, standing, 1e-6 * me.hp_start);

            // Every wave's spawns counted against the grid cells' own spawn counters.
            int spawned[MAX_ROSTER] = {};
            for (const auto& row : sides[s]->army)
                for (const Unit& cell : row)
                    if (cell.id != 0) spawned[cell.roster_slot] += cell.spawn_count;
            for (int k = 0; k < MAX_ROSTER; k++) EXPECT_EQ(me.rows[k].spawned, spawned[k]) << "slot " << k;
        }
    }
}

// The family tree books each roster slot's battle from the ledger: the damage and kills it shows
// for a unit are the ones the report shows for the same slot.
TEST(Ledger, FamilyTreeTakesEachSlotsBattleFromTheLedger) {
    for (BattleSetup b : {SETUPS[0], SETUPS[3]}) {
        SCOPED_TRACE(testing::Message() << "seed " << b.seed << (b.normal ? " normal" : " easy"));
        start_battle(b, true);
        for (int i = 0; i < STEP_CAP && battle_step(); i++) {
        }
        ASSERT_TRUE(ledger_last_battle_exists());
        for (int side = 0; side < LINEAGE_SIDES; side++) {
            const LineageGeneration* g = lineage_generation(side, lineage[side].count - 1);
            ASSERT_NE(g, nullptr);
            double dealt = 0;
            int kills = 0;
            for (int slot = 0; slot < g->nslots; slot++) {
                SCOPED_TRACE(testing::Message() << "side " << side << " slot " << slot);
                LedgerSlotSummary sum;
                ASSERT_TRUE(ledger_slot_summary(side, slot, sum));
                const LineageUnit& e = g->slots[slot];
                EXPECT_EQ(e.damage_dealt, sum.damage_dealt);
                EXPECT_EQ(e.kills, sum.kills);
                EXPECT_EQ(e.deaths, sum.deaths);
                EXPECT_EQ(e.battles, sum.spawned > 0 ? 1 : 0);
                dealt += e.damage_dealt;
                kills += e.kills;
            }
            // Both sides fought: a tree that kept zeros would pass the comparisons above only if
            // the ledger were empty too.
            EXPECT_GT(dealt, 0.0);
            EXPECT_GT(kills, 0);
        }
    }
}

TEST(Ledger, NoReportBeforeABattleEndsAndAfterANewStart) {
    game_start::new_game();
    LedgerSlotSummary f{-1.0, -1, -1, -1};
    EXPECT_FALSE(ledger_last_battle_exists());
    EXPECT_FALSE(ledger_slot_summary(0, 0, f));
    EXPECT_EQ(f.kills, -1) << "left untouched";
    game.autoplay = true;
    game.stage = STAGE_BATTLE;
    for (int i = 0; i < STEP_CAP && battle_step(); i++) {
    }
    EXPECT_TRUE(ledger_last_battle_exists());
    EXPECT_TRUE(ledger_slot_summary(0, 0, f));
    EXPECT_FALSE(ledger_slot_summary(0, 12, f));
    EXPECT_FALSE(ledger_slot_summary(2, 0, f));
    // A slot that now holds another unit shows nothing.
    EXPECT_TRUE(last_battle_figures(game.player, 0, f));
    snprintf(game.player.roster[0].name, UNIT_NAME_SIZE, "Someone Else");
    EXPECT_FALSE(last_battle_figures(game.player, 0, f));
    prepare_battle(false);
    EXPECT_FALSE(ledger_last_battle_exists());
}

TEST(Ledger, LongBattleTimelineHalvesAndStillSpansTheBattle) {
    game_start::new_game();
    ledger_reset();
    // 20 minutes of steps of an empty field: one sample a second would need 1200 points.
    for (int i = 0; i < 60 * 60 * 20; i++) {
        game.now += 16666668;
        ledger_step();
    }
    EXPECT_LE(ledger.nsamples, MAX_LEDGER_SAMPLES);
    EXPECT_GT(ledger.nsamples, MAX_LEDGER_SAMPLES / 4);
    double last = ledger_sample_seconds(ledger.nsamples - 1);
    EXPECT_GT(last, 1200.0 - ledger_sample_seconds(1));
    EXPECT_LE(last, 1200.5);
    EXPECT_EQ(ledger.sample_every_ns, 4000000000ull);
}

TEST(Report, TopUnitsAreTheThreeBiggestDealersLowerSlotFirstOnATie) {
    game_start::new_game();
    ledger_reset();
    const double dealt[MAX_ROSTER] = {5, 0, 90, 40, 90, 0, 7, 0, 0, 0, 0, 60};
    for (int k = 0; k < MAX_ROSTER; k++) {
        ledger.sides[0].rows[k].dealt[DMG_PIERCE] = dealt[k];
        ledger.sides[0].rows[k].money_spent = 30;
    }
    ledger.sides[0].rows[LEDGER_BASE].dealt[DMG_NORMAL] = 1000; // buildings are not units
    ledger.finished = true;
    ReportTopUnit top[3];
    ASSERT_EQ(report_top_units(0, top), 3);
    EXPECT_EQ(top[0].slot, 2);
    EXPECT_EQ(top[1].slot, 4);
    EXPECT_EQ(top[2].slot, 11);
    EXPECT_DOUBLE_EQ(top[2].per_zirev, 2.0);
    EXPECT_EQ(report_top_units(1, top), 0);
}

// A caster whose wind-up outlasts its attack interval never lands a blow: it only casts. The ledger
// counts its blows, and the report says in words that it never attacked and what it cast instead;
// the same caster with a short wind-up attacks and gets no such words.
TEST(Report, AUnitThatNeverAttackedIsSaidSoWithItsCasts) {
    const struct {
        float wind_up_ms;
        bool attacks;
    } cases[] = {{1124.0f, false}, {1000.0f, false}, {300.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wind_up_ms);
        reset_battle();
        ledger.enabled = true;
        ledger_reset();
        Unit& wisp = fielded(game.player, CASTER, {3000, 800}, 3);
        wisp.attack_delay_ms = c.wind_up_ms; // the interval is 1000 ms
        wisp.spells[0] = spell_of(SPELL_MAGIC_SHIELD);
        // Comrades to shield and an enemy in reach, all too sturdy to die.
        for (int i = 0; i < 4; i++) fielded(game.player, MELEE, {2900.0f, 700.0f + 60.0f * (float)i}, 0).hp = 1e9f;
        Unit& foe = fielded(game.computer, MELEE, {3300, 800}, 0);
        foe.hp = foe.max_hp = 1e6f;
        wisp.target = &foe;
        for (int k = 0; k < 60 * 60; k++) { // a minute of battle
            game.now = T0 + (uint64_t)k * 16666668ull;
            update_unit(wisp, 1.0f / 60.0f);
            for (Player* p : {&game.player, &game.computer}) update_projectiles(*p, 1.0f / 60.0f);
        }
        ledger.finished = true;
        const LedgerFigures& f = ledger.sides[0].rows[3];
        EXPECT_GT(f.casts[SPELL_MAGIC_SHIELD], 3);
        EXPECT_EQ(f.attacks > 0, c.attacks);
        EXPECT_EQ(ledger_dealt(f) > 0.0, c.attacks);
        char words[160] = "";
        EXPECT_EQ(report_never_attacked(0, 3, words, sizeof words), !c.attacks);
        if (!c.attacks) {
            std::string expected = std::string("never attacked: cast Magic Shield ") +
                                   report_count(f.casts[SPELL_MAGIC_SHIELD]) + " times";
            EXPECT_EQ(std::string(words), expected);
        }
    }
    // A slot that never entered the field did not "never attack".
    char words[160];
    EXPECT_FALSE(report_never_attacked(0, 7, words, sizeof words));
}

TEST(Report, CountsAreWrittenWithCommasBetweenThousands) {
    const struct {
        int32_t n;
        const char* text;
    } cases[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {5522, "5,522"}, {1234567, "1,234,567"}, {-4200, "-4,200"}};
    for (const auto& c : cases) EXPECT_STREQ(report_count(c.n), c.text);
}

// The result screen's sentence from hand-set ledgers: the armies' sizes, each side's best dealer
// with its share of its side's damage, and a win by "I am a pot" + X said first.
TEST(Report, TheSentenceSaysWhyTheBattleWentAsItDid) {
    struct Row {
        int side, slot, spawned;
        double dealt;
    };
    const struct {
        const char* name;
        std::vector<Row> rows;
        bool base_fell; // the computer's base died to a blow (else X knocked it down)
        int winner;
        const char* sentence;
    } cases[] = {
        {"twice the army",
         {{0, 0, 40, 610}, {0, 1, 20, 390}, {1, 2, 30, 500}},
         true,
         0,
         "You fielded twice its army (60 units to 30); your Agile Bow dealt 61% of your damage; the computer's "
         "Bulky Claw dealt 100% of its damage."},
        {"the computer's bigger army",
         {{0, 0, 10, 100}, {1, 2, 25, 300}, {1, 3, 5, 100}},
         true,
         1,
         "The computer fielded 3.0 times your army (30 units to 10); your Agile Bow dealt 100% of your damage; "
         "the computer's Bulky Claw dealt 75% of its damage."},
        {"an X win with no blow struck",
         {{0, 0, 12, 0}, {1, 2, 11, 0}},
         false,
         0,
         "Won at once with \"I am a pot\" + X; both armies were about as large (12 units to 11); your units dealt "
         "no damage; the computer's units dealt no damage."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game_start::new_game();
        ledger.enabled = true;
        ledger_reset();
        snprintf(ledger.slot_names[0][0], UNIT_NAME_SIZE, "Agile Bow");
        snprintf(ledger.slot_names[0][1], UNIT_NAME_SIZE, "Swift Blade");
        snprintf(ledger.slot_names[1][2], UNIT_NAME_SIZE, "Bulky Claw");
        snprintf(ledger.slot_names[1][3], UNIT_NAME_SIZE, "Bright Seer");
        for (const Row& r : c.rows) {
            ledger.sides[r.side].rows[r.slot].spawned = r.spawned;
            ledger.sides[r.side].rows[r.slot].dealt[DMG_PIERCE] = r.dealt;
        }
        ledger.sides[1].rows[LEDGER_BASE].deaths = c.base_fell ? 1 : 0;
        ledger.winner = c.winner;
        ledger.finished = true;
        EXPECT_EQ(report_won_with_x(), !c.base_fell && c.winner == 0);
        char sentence[600];
        report_battle_sentence(sentence, sizeof sentence);
        EXPECT_STREQ(sentence, c.sentence);
    }
    ledger.finished = false;
    char sentence[600] = "x";
    report_battle_sentence(sentence, sizeof sentence);
    EXPECT_STREQ(sentence, "") << "no sentence without a finished battle";
}

// In every window shape the result screen meets (16:9 at 1920 x 1080, 1366 x 768 and 1280 x 720, the
// narrower 1024 x 600, 4:3 and 21:9), every panel stays inside the visible canvas and off the
// result label, its button, the corner buttons and the buttons along the foot; the full tables, as
// drawn at their scale with a full roster (17 rows), fit their rectangles.
TEST(Report, PanelsFitTheWindowAndStayOffTheResultLabelAndEveryButton) {
    // The corner buttons are measured with the game's font.
    Font saved_font = game.font;
    game.font = ui_font::load_metrics();
    ASSERT_NE(game.font.glyphs, nullptr) << "assets/DejaVuSerif.ttf is missing";
    const Vector2 windows[] = {{1920, 1080}, {1366, 768}, {1280, 720}, {1024, 600}, {1440, 1080}, {2560, 1080}};
    for (Vector2 window : windows) {
        float visible = visible_canvas_width(window);
        SCOPED_TRACE(testing::Message() << window.x << " x " << window.y);
        for (int roster : {4, 8, 12}) {
            SCOPED_TRACE(testing::Message() << roster << " roster units");
            Player p = {};
            p.nroster = roster;
            int rows[2] = {report_table_rows(p), report_table_rows(p)};
            ASSERT_EQ(rows[0], roster + 5);
            ReportLayout l = report_layout(Vector2{3840, 2160}, visible, rows);
            // The label is drawn from the middle of the canvas; the button four lines under it.
            Rectangle label = {1920 - 200, 1080, 400, 80};
            Rectangle button = {1920 - 150, 1080 + 160, 300, 60};
            // Along the foot: "Lineage", the camera mode and "Info" on the left, Quit on the right.
            const Rectangle buttons[] = {volume_controls_layout(1.0f, visible).volume,
                                         volume_controls_layout(0.0f, visible).volume,
                                         volume_controls_layout(1.0f, visible).quit,
                                         {10, 2080, 300, 60},
                                         {600, 2080, 300, 60},
                                         {900, 2080, 150, 60}};
            Rectangle tables[2];
            for (int s = 0; s < 2; s++) {
                Vector2 size = report_table_size(rows[s]);
                tables[s] = {l.tables[s].x, l.tables[s].y - 8.0f, size.x * l.table_scale, size.y * l.table_scale};
                EXPECT_LE(tables[s].x + tables[s].width, l.tables[s].x + l.tables[s].width + 0.01f);
                EXPECT_LE(tables[s].y + tables[s].height, l.tables[s].y + l.tables[s].height + 0.01f);
            }
            EXPECT_LE(l.table_scale, 1.0f);
            const Rectangle panels[] = {l.top[0], l.top[1], l.bars, l.lines, l.tables[0], l.tables[1], tables[0], tables[1]};
            for (const Rectangle& panel : panels) {
                EXPECT_FALSE(CheckCollisionRecs(panel, label));
                EXPECT_FALSE(CheckCollisionRecs(panel, button));
                for (const Rectangle& b : buttons) {
                    EXPECT_FALSE(CheckCollisionRecs(panel, b))
                        << "panel at (" << panel.x << ", " << panel.y << ") " << panel.width << " x " << panel.height
                        << " covers a button at (" << b.x << ", " << b.y << ")";
                }
                EXPECT_GE(panel.x, 0);
                EXPECT_GE(panel.y, 0);
                EXPECT_LE(panel.x + panel.width, std::min(3840.0f, visible));
                EXPECT_LE(panel.y + panel.height, 2160);
            }
        }
    }
    UnloadFontData(game.font.glyphs, game.font.glyphCount);
    MemFree(game.font.recs);
    game.font = saved_font;
}

// Every gridline of a value axis falls on a round value, and its label shows that value exactly.
// The time axis names each second once: a two-second battle does not read "0:00 0:00 0:01".
TEST(Charts, TimeAxisNamesEachSecondOnce) {
    const struct {
        float seconds;
        std::vector<std::string> labels;
    } cases[] = {{2.0f, {"0:00", "0:01", "0:02"}},
                 {0.5f, {"0:00"}},
                 {600.0f, {"0:00", "2:30", "5:00", "7:30", "10:00"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        TimeAxisLabel labels[5];
        int n = time_axis_labels(c.seconds, labels);
        std::vector<std::string> got;
        for (int i = 0; i < n; i++) got.push_back(labels[i].text);
        EXPECT_EQ(got, c.labels);
        EXPECT_EQ(labels[0].fraction, 0.0f);
    }
}

TEST(Charts, GridlinesFallOnRoundValuesThatTheLabelsShowExactly) {
    const double data_max[] = {0.3, 1.0, 1.7, 4.0, 7.0, 12.0, 29.0, 140.0, 1850.0, 3100.0, 9000.0};
    for (double v : data_max) {
        double top = chart_axis_max(v);
        EXPECT_GE(top, v);
        int ticks = chart_ticks(top);
        for (int k = 1; k <= ticks; k++) {
            double value = top * k / ticks;
            const char* label = chart_number(value);
            char* suffix = nullptr;
            double shown = strtod(label, &suffix);
            if (*suffix == 'k') shown *= 1e3;
            if (*suffix == 'M') shown *= 1e6;
            EXPECT_DOUBLE_EQ(shown, value)
                << "gridline " << k << " of " << ticks << " under top " << top << " is labelled " << label;
        }
    }
}

} // namespace
