// Stage flow: the transitions between screens, battle preparation, the seeded unit roll, waves,
// the fixed-step battle clock, the simulation step and the recording of a battle's outcome.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "game/stages.h"

#include "battle/behaviour.h"
#include "battle/damage.h"
#include "battle/ledger.h"
#include "battle/notes.h"
#include "battle/sounds.h"
#include "game/commands.h"
#include "game/replay.h"
#include "game/save.h"
#include "players/ai.h"
#include "players/economy.h"
#include "units/generate.h"
#include "units/genetics.h"
#include "units/lineage.h"
#include "units/random.h"

// Length of one simulation step in seconds; the single-precision 1/60 (0.016666668).
static const float STEP_DT = 1.0f / 60.0f;

// Game time before the first wave and between later waves.
static const uint64_t FIRST_ROUND_NS = 3000000000ull;
static const uint64_t ROUND_NS = 30000000000ull;

// Forgets every pointer the game record holds into the players' rosters, army grids and battle
// pools: the screens' hover and drag, the battlefield's hovered and inspected unit, the leader. Run
// wherever those records are refilled or replaced (a new battle, a load), so none designates a
// record that means something else now.
void forget_pool_pointers() {
    game.hovered_roster_unit = nullptr;
    game.hovered_army_unit = nullptr;
    game.dragged_roster_unit = nullptr;
    game.dragged_army_unit = nullptr;
    game.hovered_unit = nullptr;
    game.inspected_unit = nullptr;
    game.leader = nullptr;
}

// The work of leaving a stage. The hovered roster and army units belong to the screen being left
// (the next screen finds its own in its next frame); a drag goes on, from the setup into the battle.
static void leave_stage(GameStage from, GameStage to) {
    game.hovered_roster_unit = nullptr;
    game.hovered_army_unit = nullptr;
    // The banners of a battle ("Not enough money" and the like) belong to it, not to its result.
    if (from == STAGE_BATTLE) {
        game.warning_text = nullptr;
        game.note_text = nullptr;
    }
    // The SPACE that ends a story must not act on the screen after it.
    if (from == STAGE_INTRO || from == STAGE_CUTSCENE || from == STAGE_FINALE) guard_space(to, monotonic_ns());
    else end_space_guard();
    cancel_confirmation();
}

// The one stage transition: the work of leaving the current stage, then the entry work of the next
// one; the stages between battles and before one are saved once they are entered.
void set_stage(GameStage s) {
    leave_stage(game.stage, s);
    switch (s) {
    case STAGE_MUTATION:
        crossover_units(game.player);
        crossover_ai(game.computer);
        crossover_units(game.computer);
        game.stage = s;
        save_game();
        break;
    case STAGE_SETUP:
        prepare_battle(false);
        game.stage = s;
        save_game();
        break;
    case STAGE_SHOP:
        memset((void*)&game.shop_offers, 0, SHOP_BLOCK_SIZE);
        game.shop_max_purchases = 5;
        shop_reroll_units();
        game.stage = s;
        save_game();
        break;
    case STAGE_BATTLE:
        game.stage = s;
        replay_begin_recording(); // the battle's start state, before any of its steps
        break;
    case STAGE_CUTSCENE:
    case STAGE_FINALE:
        game.slide = 0;
        game.stage = s;
        break;
    default:
        game.stage = s;
        if (s == STAGE_FIRST_SETUP || s == STAGE_CROSSOVER) save_game();
        break;
    }
}

// Where the post-battle screen leads once the battle is counted: the story after battles 4 and 9.
NextStage get_next_stage() {
    if (game.battles == 4) return {STAGE_CUTSCENE, "Cut to the scene!"};
    if (game.battles == 9) return {STAGE_FINALE, "Finale!"};
    return {STAGE_SHOP, "Salvage!"};
}

// A building keeps nothing that points into the previous battle's pool: no target, no cast, no effect.
static void clear_building_references(Unit& building) {
    building.target = nullptr;
    building.cast_target = nullptr;
    building.casting_spell = nullptr;
    memset((void*)building.effects, 0, sizeof building.effects);
}

// Sets a building's time stamps back to "never". They are moments of the game clock, which
// restarts at 0 every battle: a blow landed late in the last battle would otherwise count as
// later than every new attack cycle, and the building would not strike until the clock caught up.
static void clear_building_clocks(Unit& building) {
    building.last_attack_time = 0;
    building.last_hit_time = 0;
    building.cast_end_time = 0;
    building.last_healed_time = 0;
    building.last_dispelled_time = 0;
    for (Spell& spell : building.spells) {
        spell.cast_start_time = 0;
        spell.cast_end_time = 0;
    }
}

// Readies one side for a new battle: fresh economy, healed buildings, empty grid and pool.
void prepare_battle(Player& p, bool keep) {
    p.money = 300;
    p.income = 10;
    p.total_income = 0;
    p.income_upgrades = 0;
    p.units[0].hp = p.units[0].max_hp;
    p.units[1].hp = p.units[1].max_hp;
    p.tier = 1;
    memset((void*)p.army, 0, sizeof p.army);
    p.army_size = 0;
    p.nprojectiles = 0;
    p.nunits = p.first_army_unit;
    p.kills = 0;
    p.losses = 0;
    p.objective = &p.enemy->units[1];
    clear_building_references(p.units[0]);
    clear_building_references(p.units[1]);
    clear_building_clocks(p.units[0]);
    clear_building_clocks(p.units[1]);
    if (!keep) unlock_features(p);
}

// Readies both sides and restarts the battle clock; the first wave comes after 3 s of game time.
void prepare_battle(bool keep) {
    prepare_battle(game.player, keep);
    prepare_battle(game.computer, keep);
    game.now = 0;
    game.round = 0;
    game.round_length = FIRST_ROUND_NS;
    game.next_round_at = FIRST_ROUND_NS;
    // Nothing of the last battle carries over to the setup screen: no drag, no dominance line, and
    // no unit panel of a unit that is no longer drawn (its pool slot is about to be refilled).
    forget_pool_pointers();
    ledger_reset();
}

// Reseeds the shared generator, builds both sides' buildings and first rosters and aims the camera.
void roll_units(int seed, bool random) {
    game_srand((uint32_t)seed);
    Vector2 field = game.field_size;
    // The positions are fractions of the field taken in double, so they land on whole units.
    generate_units(game.player, random);
    game.player.units[0].pos = {(float)(0.0 * field.x + 768.0), (float)(0.5 * field.y)};
    game.player.units[1].pos = {(float)(0.3 * field.x), (float)(0.5 * field.y)};
    generate_units(game.computer, random);
    game.computer.units[0].pos = {field.x - 768.0f, (float)(0.5 * field.y)};
    game.computer.units[1].pos = {(float)(0.7 * field.x), (float)(0.5 * field.y)};
    const Unit& base = game.player.units[0];
    game.camera.target = {base.pos.x - 3.0f * base.radius, base.pos.y};
    lineage_start(); // a new roll (or a reroll before the first battle) is generation 0
}

// Twelve new shop offers: four of each tier, in tier order.
void shop_reroll_units() {
    for (int i = 0; i < SHOP_OFFERS; i++) game.shop_offers[i] = generate_unit(i / 4 + 1);
}

// One wave: the next one is due in 30 s; the computer buys, then both grids spawn, the human's first.
void next_round() {
    game.round_length = ROUND_NS;
    game.round_started_at = game.now;
    game.next_round_at = game.now + ROUND_NS;
    game.round += 1;
    printf("==== Round %d ====\n", game.round);
    if (game.autoplay) setup_ai_army(game.player);
    spawn_units(game.player);
    setup_ai_army(game.computer);
    spawn_units(game.computer);
    ledger_wave();
}

// update_unit for every live unit of the pool; the bound is read again after every unit.
static void update_pool(Player& p, float dt) {
    for (int i = 0; i < p.nunits; i++) {
        if (p.units[i].hp > 0) update_unit(p.units[i], dt);
    }
}

// One simulation step of the whole battle, the human side first at every stage.
void update_battle(float dt) {
    update_income(game.player);
    update_income(game.computer);
    if (game.next_round_at < game.now) next_round();
    update_pool(game.player, dt);
    update_pool(game.computer, dt);
    move_units(game.player, dt);
    move_units(game.computer, dt);
    spread_units(game.player, dt);
    spread_units(game.computer, dt);
    cleanup_units(game.player);
    cleanup_units(game.computer);
    update_notes();
    int ahead = game.player.units_in_enemy_half;
    int behind = game.computer.units_in_enemy_half;
    game.leader = ahead > behind ? &game.player : ahead < behind ? &game.computer : nullptr;
    ledger_step();
}

// Adds the battle just ended to both sides' family trees. Each roster slot's figures come from the
// battle ledger; where it has none (switched off), the deaths the game itself counts stand in.
static void record_lineage_battle() {
    LineageBattleFigures figures[LINEAGE_SIDES][LINEAGE_SLOTS];
    for (const Player* p : {&game.player, &game.computer}) {
        int side = lineage_side(*p);
        lineage_battle_figures(*p, figures[side]);
        for (int slot = 0; slot < LINEAGE_SLOTS; slot++) {
            LedgerSlotSummary sum;
            if (!ledger_slot_summary(side, slot, sum)) continue;
            figures[side][slot].damage_dealt = sum.damage_dealt;
            figures[side][slot].kills = sum.kills;
            figures[side][slot].deaths = sum.deaths;
            figures[side][slot].fought = sum.spawned > 0;
        }
    }
    lineage_record_battle(figures);
}

// Counts the battle for the winner: its sound, the result of this battle and the battle counter.
void record_battle(Player& winner) {
    bool victory = &winner == &game.player;
    queue_sound(victory ? SOUND_VICTORY : SOUND_DEFEAT, 1.0f, 0.025f);
    if (game.battles >= 0 && game.battles < MAX_BATTLES) game.battle_results[game.battles] = victory ? 1 : 2;
    game.battles += 1;
    ledger_finish(winner);
    replay_battle_decided(victory);
    // A replay played back or a sandbox is no battle of the campaign: its family tree is left alone.
    if (!campaign_on_hold()) record_lineage_battle();
}

// Records the result when a base has fallen; true when the battle is over.
bool end_battle_if_decided() {
    if (game.player.units[0].hp <= 0) {
        record_battle(game.computer);
    } else if (game.computer.units[0].hp <= 0) {
        record_battle(game.player);
    } else {
        return false;
    }
    set_stage(STAGE_POST_BATTLE);
    return true;
}

// One step: the explosions that aged out by the end of the step before retire, then the step
// counter, the game clock and the simulation. (Retiring before the clock moves keeps every
// explosion visible in the state after the step that made it, as the screen draws it.)
void simulation_step() {
    replay_step_begins();
    retire_explosions(game.now);
    game.ticks += 1;
    game.now += (uint64_t)(game.step_dt * 1e9f);
    update_battle(game.step_dt);
    replay_step_ends();
}

// `n` steps of 1/60 s, each followed by the fallen-base test: a battle ends at the step in which
// a base fell, at every speed.
static void run_steps(int n) {
    game.step_dt = STEP_DT;
    for (int i = 0; i < n; i++) {
        simulation_step();
        if (end_battle_if_decided()) return;
    }
}

// The steps of one battle frame by single steps, pause and speed.
void run_battle_frame() {
    if (game.single_steps > 0) {
        run_steps(game.sim_speed);
        game.single_steps -= 1;
    } else if (game.paused) {
        game.step_dt = 0;
    } else {
        run_steps(game.sim_speed);
    }
}

// One headless step; false once a base has fallen and the result is recorded.
bool battle_step() {
    if (end_battle_if_decided()) return false;
    game.step_dt = STEP_DT;
    simulation_step();
    return true;
}
