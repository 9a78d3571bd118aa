// The player's commands: what SPACE means in each stage, and the one function that applies a
// command to the game, whether it came from a key, a button or a test.
#include "game/commands.h"

#include "battle/sounds.h"

#include "game/game.h"
#include "game/replay.h"
#include "game/save.h"
#include "game/shop.h"
#include "game/stages.h"
#include "players/army.h"
#include "players/shop.h"
#include "units/random.h"

Command make_command(CommandKind kind, int32_t value) {
    Command c = {};
    c.kind = kind;
    c.value = value;
    return c;
}

Command space_command() {
    switch (game.stage) {
    case STAGE_TITLE: return make_command(CMD_START);
    case STAGE_INTRO:
        // With a save the story is skipped at once; without one SPACE leaves it from the last slide.
        if (game.save_exists || game.slide > 5) return make_command(CMD_END_STORY, STAGE_FIRST_SETUP);
        return make_command(CMD_NEXT_SLIDE);
    case STAGE_FIRST_SETUP:
    case STAGE_SETUP: return make_command(CMD_FIGHT);
    case STAGE_BATTLE: return make_command(CMD_PAUSE);
    case STAGE_POST_BATTLE: return make_command(CMD_RESULT_NEXT);
    case STAGE_SHOP: return make_command(CMD_SHOP_NEXT);
    case STAGE_CROSSOVER: return make_command(CMD_CROSSOVER);
    case STAGE_MUTATION: return make_command(CMD_NEXT_BATTLE);
    case STAGE_CUTSCENE:
        return game.slide > 0 ? make_command(CMD_END_STORY, STAGE_SHOP) : make_command(CMD_NEXT_SLIDE);
    case STAGE_FINALE:
        return game.slide > 1 ? make_command(CMD_END_STORY, STAGE_SHOP) : make_command(CMD_NEXT_SLIDE);
    default: return make_command(CMD_NONE);
    }
}

// The side a command names.
static Player& side_of(const Command& c) { return c.side == SIDE_COMPUTER ? game.computer : game.player; }

static bool valid_slot(int slot) { return slot >= 0 && slot < MAX_ROSTER; }
static bool valid_cell(int row, int col) { return row >= 0 && row < ARMY_ROWS && col >= 0 && col < ARMY_COLS; }

// A purchase the money did not suffice for is told with the warning and its sound.
static void warn_if_short(Purchase p) {
    if (p == PURCHASE_SHORT) not_enough_money();
}

// "I am a pot" offers the win; once offered, the button or X knocks down the computer's base.
static void take_win() {
    game.win_button = false;
    game.computer.base->hp = 0;
}

void apply_command(const Command& c) {
    switch (c.kind) {
    case CMD_BUY:
        if (valid_slot(c.slot) && valid_cell(c.row, c.col))
            warn_if_short(buy_army_unit(side_of(c), side_of(c).roster[c.slot], c.row, c.col));
        break;
    case CMD_MOVE:
        if (valid_cell(c.row, c.col) && valid_cell(c.to_row, c.to_col))
            move_army_unit(side_of(c), side_of(c).army[c.row][c.col], c.to_row, c.to_col);
        break;
    case CMD_SELL:
        if (valid_cell(c.row, c.col)) sell_army_unit(side_of(c), c.row, c.col);
        break;
    case CMD_TIER_UPGRADE: warn_if_short(buy_tier_upgrade(side_of(c))); break;
    case CMD_INCOME_UPGRADE: warn_if_short(buy_income_upgrade(side_of(c))); break;
    case CMD_REROLL: roll_units(c.value, true); break;
    case CMD_SPEED:
        if (c.value == 1 || c.value == 2 || c.value == 4 || c.value == 8) game.sim_speed = c.value;
        break;
    case CMD_PAUSE: toggle_pause(); break;
    case CMD_SINGLE_STEP: game.single_steps = 1; break;
    case CMD_CAMERA_MODE: game.camera_mode = (game.camera_mode + 1) % 3; break;
    case CMD_DIFFICULTY:
        game.normal_mode = !game.normal_mode;
        save_choice();
        break;
    case CMD_POT:
        if (game.win_button) take_win();
        else game.win_button = true;
        break;
    case CMD_WIN:
        if (game.win_button) take_win();
        break;
    case CMD_START: set_stage(STAGE_INTRO); break;
    case CMD_NEXT_SLIDE: next_slide(); break;
    case CMD_END_STORY:
        // A story leads to the first setup (the intro) or to the shop (the cutscene and the finale).
        if (c.value == STAGE_FIRST_SETUP || c.value == STAGE_SHOP) set_stage((GameStage)c.value);
        break;
    case CMD_FIGHT: set_stage(STAGE_BATTLE); break;
    case CMD_RESULT_NEXT: set_stage(get_next_stage().stage); break;
    case CMD_SHOP_NEXT: set_stage(STAGE_CROSSOVER); break;
    case CMD_CROSSOVER: set_stage(STAGE_MUTATION); break;
    case CMD_NEXT_BATTLE: set_stage(STAGE_SETUP); break;
    case CMD_CROSSOVER_AGAIN: set_stage(STAGE_CROSSOVER); break;
    case CMD_SHOP_SELECT:
        if (valid_slot(c.slot)) select_shop_unit(&game.player.roster[c.slot]);
        break;
    case CMD_SHOP_UNSELECT: game.shop_selected_unit = nullptr; break;
    case CMD_SHOP_OFFER: pick_shop_offer(c.slot); break;
    case CMD_SHOP_OPTION: pick_shop_action((ShopAction)c.value); break;
    case CMD_SHOP_BUY:
        if (shop_buy(side_of(c))) save_choice();
        break;
    case CMD_MARK_KEEP:
        if (valid_slot(c.slot)) crossover_left_click(game.player, game.player.roster[c.slot], game.player.max_tier);
        break;
    case CMD_MARK_BAN:
        if (valid_slot(c.slot)) crossover_right_click(game.player, game.player.roster[c.slot], game.player.max_tier);
        break;
    case CMD_REPLAY_START:
        // The whole battle is played once at the start, so the timeline shows all of it at once.
        if (replay_start()) {
            replay_scan();
            game.paused = false;
        } else {
            set_warning(replay_error());
        }
        break;
    case CMD_REPLAY_SEEK:
        if (c.value >= 0) replay_seek((uint32_t)c.value);
        break;
    case CMD_REPLAY_LEAVE: replay_leave(); break;
    case CMD_SANDBOX_START:
        if (!replay_sandbox_start()) set_warning(replay_error());
        break;
    case CMD_SANDBOX_KEEP:
        if (!replay_keep_sandbox()) set_warning(replay_error());
        break;
    case CMD_SANDBOX_BACK: replay_sandbox_back(); break;
    default: break;
    }
}

bool command_allowed_in_replay(uint8_t kind) {
    return kind == CMD_SPEED || kind == CMD_PAUSE || kind == CMD_SINGLE_STEP || kind == CMD_CAMERA_MODE ||
           kind == CMD_REPLAY_SEEK || kind == CMD_REPLAY_LEAVE || kind == CMD_SANDBOX_START;
}

bool command_allowed_in_sandbox(uint8_t kind, GameStage stage) {
    switch (kind) {
    case CMD_REPLAY_LEAVE:
    case CMD_SANDBOX_KEEP:
    case CMD_SANDBOX_BACK: return true;
    case CMD_BUY:
    case CMD_MOVE:
    case CMD_SELL:
    case CMD_TIER_UPGRADE:
    case CMD_INCOME_UPGRADE:
    case CMD_SPEED:
    case CMD_PAUSE:
    case CMD_SINGLE_STEP:
    case CMD_CAMERA_MODE:
    case CMD_DIFFICULTY:
    case CMD_POT:
    case CMD_WIN: return stage == STAGE_BATTLE;
    default: return false;
    }
}

void issue_command(const Command& c) {
    if (c.kind == CMD_NONE) return;
    if (replay_playing() && !command_allowed_in_replay(c.kind)) return;
    if (replay_sandbox() && !command_allowed_in_sandbox(c.kind, game.stage)) return;
    if (game.ncommands < MAX_FRAME_COMMANDS) game.commands[game.ncommands++] = c;
    replay_note_command(c);
    apply_command(c);
}

void begin_frame_commands() { game.ncommands = 0; }

// --- What commands do beside the rules: pause, slides, banners --------------------------------

void toggle_pause() {
    game.paused = !game.paused;
    queue_sound(game.paused ? SOUND_PAUSE : SOUND_UNPAUSE, 1.0f, 0.025f);
}

void next_slide() {
    game.slide += 1;
    game.slide_start = monotonic_ns();
}

void set_warning(const char* text) {
    game.warning_text = text;
    game.warning_time = monotonic_ns();
}

// Warns "Not enough money" and queues one of the two complaints, picked at random.
void not_enough_money() {
    set_warning("Not enough money");
    int r = game_rand();
    int k = (int)((float)r * 2.0f / 32767.0f);
    if (k > 1) k = 1;
    queue_sound(k == 0 ? SOUND_NOT_ENOUGH_MONEY_1 : SOUND_NOT_ENOUGH_MONEY_2, 1.0f, 0.025f);
}

// --- SPACE and the questions before an irreversible step ----------------------------------------

// The open question of confirm_twice.
static struct {
    int id;            // 0: none
    const char* question;
    const char* how;
} confirmation;

bool confirm_twice(int id, const char* question, const char* how) {
    if (confirmation.id == id) {
        cancel_confirmation();
        return true;
    }
    confirmation.id = id;
    confirmation.question = question;
    confirmation.how = how;
    return false;
}

const char* confirmation_question() { return confirmation.id == 0 ? nullptr : confirmation.question; }

const char* confirmation_how() { return confirmation.id == 0 ? nullptr : confirmation.how; }

void cancel_confirmation() { confirmation.id = 0; }

// SPACE after a story: the press that ended it, the presses of the next second and a SPACE held
// since do nothing, so that a player pressing through the slides does not fight, shop or breed by
// accident on the screen that follows.
static const uint64_t SPACE_GUARD_NS = 1000000000ull;
static struct {
    bool on;
    bool released;     // SPACE was seen up since the guard began
    GameStage stage;   // the screen after the story; the guard holds on it only
    uint64_t since;
} space_guard;

void guard_space(GameStage after, uint64_t now_ns) { space_guard = {true, false, after, now_ns}; }

void end_space_guard() { space_guard.on = false; }

bool space_passes(bool pressed, bool down, uint64_t now_ns) {
    if (space_guard.on && game.stage != space_guard.stage) space_guard.on = false;
    if (space_guard.on) {
        if (!down) space_guard.released = true;
        if (space_guard.released && now_ns - space_guard.since > SPACE_GUARD_NS) space_guard.on = false;
    }
    return pressed && !space_guard.on;
}

bool confirm_main_action(const Command& c) {
    const Player& p = game.player;
    if (c.kind == CMD_FIGHT && p.army_size == 0)
        return confirm_twice(CMD_FIGHT, "Fight with no army?", "[SPACE] or \"Fight!\" again to fight");
    if (c.kind == CMD_CROSSOVER && p.nsaved == 0 && p.nbanned == 0)
        return confirm_twice(CMD_CROSSOVER, "Crossover with no unit saved or banned?",
                             "[SPACE] or \"Crossover!\" again to breed them all");
    // Nothing to ask (any more): a question still open is answered by the army or the marks.
    cancel_confirmation();
    return true;
}

void space_action() {
    Command c = space_command();
    if (confirm_main_action(c)) issue_command(c);
}
