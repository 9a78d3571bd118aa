// The player's commands: what the keys, the mouse and the buttons ask of the game, as small plain
// records. Reading the devices makes commands; apply_command is the one place they act.
#pragma once

#include <cstdint>

enum GameStage : int32_t; // game/game.h

// What a command asks for; the fields of Command it reads are named beside it.
enum CommandKind : uint8_t {
    CMD_NONE = 0,
    // The army grid and the upgrades of the side the HUD shows (side).
    CMD_BUY = 1,             // roster slot `slot` into the empty army cell (row, col)
    CMD_MOVE = 2,            // army cell (row, col) to the empty cell (to_row, to_col)
    CMD_SELL = 3,            // army cell (row, col)
    CMD_TIER_UPGRADE = 4,
    CMD_INCOME_UPGRADE = 5,
    CMD_REROLL = 6,          // new rosters for both sides from seed `value`
    // The battle's controls.
    CMD_SPEED = 7,           // `value` steps per frame: 1, 2, 4 or 8
    CMD_PAUSE = 8,           // pause or resume
    CMD_SINGLE_STEP = 9,     // one frame's steps, also while paused
    CMD_CAMERA_MODE = 10,    // the next camera mode
    CMD_DIFFICULTY = 11,     // "Easy Mode" / "Normal Mode"
    CMD_POT = 12,            // "I am a pot" offers the win; "PRESS [X] TO WIN" takes it
    CMD_WIN = 13,            // X: the win, when it is offered
    // The stages' main actions.
    CMD_START = 14,          // the title's "Start"
    CMD_NEXT_SLIDE = 15,     // the story's next slide
    CMD_END_STORY = 16,      // leave the story for stage `value` ("Skip", "To the Dungeon", the last picture)
    CMD_FIGHT = 17,          // "Fight!"
    CMD_RESULT_NEXT = 18,    // the result's button: the shop, or the story after battles 4 and 9
    CMD_SHOP_NEXT = 19,      // "Next!"
    CMD_CROSSOVER = 20,      // "Crossover!"
    CMD_NEXT_BATTLE = 21,    // "Next Battle!"
    CMD_CROSSOVER_AGAIN = 22,  // "Crossover Again"
    // The shop and the crossover marks, on the human's roster.
    CMD_SHOP_SELECT = 23,    // roster slot `slot` becomes the unit to improve
    CMD_SHOP_UNSELECT = 24,  // the unit to improve is let go
    CMD_SHOP_OFFER = 25,     // the purchase becomes an exchange for offer `slot` (0 to 3)
    CMD_SHOP_OPTION = 26,    // the purchase becomes upgrade option `value` (a ShopAction)
    CMD_SHOP_BUY = 27,       // "Buy", paid into side's roster
    CMD_MARK_KEEP = 28,      // left click on roster slot `slot`: unban, then toggle its keep mark
    CMD_MARK_BAN = 29,       // right click on roster slot `slot`: unkeep, then toggle its ban mark
    // Replays: the watched battle takes the game's place until it is left.
    CMD_REPLAY_START = 30,   // plays the loaded replay (replay_load) from its start
    CMD_REPLAY_SEEK = 31,    // the watched replay jumps to step `value`
    CMD_REPLAY_LEAVE = 32,   // the game back as it was before the replay (or the sandbox)
    // Sandbox: the watched battle played on by the player, outside the campaign.
    CMD_SANDBOX_START = 33,  // "Play from here": the watched replay taken over at its current step
    CMD_SANDBOX_KEEP = 34,   // the finished sandbox run written as a replay
    CMD_SANDBOX_BACK = 35,   // back to the replay, at the step the sandbox was taken over
    CMD_COUNT = 36,
};

// Whose roster and grid a command acts on: the HUD can show the computer's (a debugging view).
enum CommandSide : uint8_t {
    SIDE_PLAYER = 0,
    SIDE_COMPUTER = 1,
};

// One command (12 bytes). It names slots and cells, never addresses, so a list of commands with
// the step each came at can be stored and played again.
struct Command {
    uint8_t kind;    // CommandKind
    uint8_t side;    // CommandSide
    int8_t slot;     // roster slot or shop offer
    int8_t row;      // army cell
    int8_t col;
    int8_t to_row;   // the cell a move goes to
    int8_t to_col;
    uint8_t reserved;
    int32_t value;   // speed, seed, shop option or stage
};
static_assert(sizeof(Command) == 12, "a command is a small plain record");

enum { MAX_FRAME_COMMANDS = 16 };

// A command of a kind with no fields, or with only `value`.
Command make_command(CommandKind kind, int32_t value = 0);
// The command SPACE gives in the current stage (CMD_NONE where it does nothing).
Command space_command();
// Does what the command asks. A command naming a slot, cell, speed or story end that does not
// exist is ignored.
void apply_command(const Command& c);
// Whether a command may act while a replay plays: those of the view (speed, pause, single step,
// camera), the replay's own and "Play from here"; any other would change the battle being watched.
bool command_allowed_in_replay(uint8_t kind);
// Whether a command may act in a sandbox in `stage`: in its battle those of a battle (the army,
// upgrades, speed, pause, camera, difficulty, the win), and at any time the sandbox's own and the
// way back to the campaign; never a step of the campaign (shop, crossover, next battle...).
bool command_allowed_in_sandbox(uint8_t kind, GameStage stage);
// Adds the command to this frame's list (game.commands) and applies it; while a replay plays or a
// sandbox runs, only the commands command_allowed_in_replay or command_allowed_in_sandbox let through.
void issue_command(const Command& c);
// Empties this frame's list; the frame's input begins with it.
void begin_frame_commands();

// Pauses or resumes the battle, with its sound.
void toggle_pause();
// Shows the next story slide.
void next_slide();
// Shows a text in the red warning banner for 3 seconds.
void set_warning(const char* text);
// The "Not enough money" warning with one of its two sounds.
void not_enough_money();

// A question answered by doing the same thing again: the first call for `id` shows `question` (with
// `how`, the way to confirm) in a box at the centre and returns false; a second call for the same
// id while the box is open returns true and closes it. Another id asks its own question.
bool confirm_twice(int id, const char* question, const char* how);
// The question shown now, or null.
const char* confirmation_question();
// Closes the box unanswered.
void cancel_confirmation();
// How the open question is confirmed, or null.
const char* confirmation_how();

// The SPACE key: issues the current stage's main action (space_command), once confirmed.
void space_action();
// Starts the guard that keeps SPACE from acting on stage `after`, the screen that follows a story
// or the finale.
void guard_space(GameStage after, uint64_t now_ns);
// Ends the guard at once (any other change of stage).
void end_space_guard();
// Whether this frame's SPACE press acts: not while the guard is on, which ends once SPACE has been
// seen up and a second has passed since it began, or when another stage is shown.
bool space_passes(bool pressed, bool down, uint64_t now_ns);
// "Fight!" with an empty army and "Crossover!" with no unit saved or banned ask first: false when
// the question is being asked, true when the command may go (asked and confirmed, or no question).
bool confirm_main_action(const Command& c);
