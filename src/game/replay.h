// Replays: every battle kept as its start state and the player's commands, played back exactly.
//
// A battle is a pure function of its start state and the player's commands, so a replay is small:
//   - the start state, taken when the battle stage is entered: both players in the save file's
//     layout (references stored as the record they designate, so any build reads them), the clock,
//     the step counter, the wave timers, the field, the difficulty, the generator, the explosions
//     and notes, the ledger and its book; deflated (raylib's CompressData) when the file is written;
//   - the entries: each command the player gave in the battle with the step it came after, and the
//     generator's state before a step when something between the steps drew from it (a click's
//     sound); at most REPLAY_MAX_ENTRIES, kept in a fixed array (nothing is allocated in a battle).
//     When the array is full the replay is cut there: it keeps what it has, its length becomes that
//     step, its outcome REPLAY_CUT and its final hash the state's at the cut, so it still verifies.
// When the battle ends the file is written whole into "replays/" beside the save (the newest
// REPLAY_KEEP battles are kept, and any pinned one). A missing, damaged or foreign file is refused
// whole with one line (replay_error()); nothing of the game, the save or the family tree changes.
//
// Playing back (the screens' API):
//   replay_load(path)         reads and checks a file; the game is untouched until replay_start
//   replay_start()            keeps the campaign (a snapshot in memory), puts the start state in
//                             place and enters the battle stage: the ordinary battle frame
//                             (run_battle_frame: pause, speeds, single steps) or battle_step()
//                             plays it, the recorded commands applied at their steps
//   replay_step_now()         steps played so far; replay_info().steps is the length
//   replay_seek(step)         the state after `step` steps, from the nearest checkpoint
//   replay_checkpoint_count() checkpoints kept (one every few seconds of battle time)
//   replay_scan()             plays the whole battle once (checkpoints, timeline), then rewinds
//   replay_timeline()         the waves and the units-on-the-field curve (the battle's ledger)
//   replay_finished()         the battle ended in playback; replay_matches() says whether its
//                             final hash and ledger are the recorded ones
//   replay_leave()            puts the campaign back as it was (game record, battle state, ledger)
// The battle's end in playback records no lineage and no save: save_game() does nothing while a
// replay plays. While it plays, the screens issue only the commands of the view (speed, pause,
// single step, camera): any other command would change the battle being watched.
//
// Files on disk: replay_list() reads the headers of the replays folder (newest first) with their
// pin; replay_set_pinned() pins one (a "<file>.pin" beside it) so that it is never pruned;
// replay_import() adds a file from outside (checked first) to the folder.
//
// Sandbox ("Play from here"): replay_sandbox_start() takes the watched battle over at the step the
// playback stands at. The battle goes on from that state as an ordinary battle: the player's
// commands act again and are recorded from there (the state then is the recording's start state),
// but the campaign stays on hold (campaign_on_hold()): no save point, no family tree, no replay
// written by itself. At its end replay_sandbox_result() holds both ends side by side;
// replay_keep_sandbox() writes the recording as a replay marked as a sandbox run,
// replay_sandbox_back() returns to the replay at the step it was taken over, and replay_leave()
// puts the campaign back as from a replay.
#pragma once

#include <cstddef>
#include <cstdint>

#include "battle/ledger.h"
#include "game/commands.h"

enum {
    REPLAY_MAX_ENTRIES = 8192,     // commands and generator states of one battle
    REPLAY_KEEP = 20,              // newest replays kept besides the pinned ones
    REPLAY_VERSION = 1,
    REPLAY_NAME_SIZE = 64,
    REPLAY_BUILD_ID_SIZE = 32,
    REPLAY_CHECKPOINT_EVERY = 120, // steps between checkpoints (2 s of battle time) before thinning
    MAX_REPLAY_CHECKPOINTS = 1024,
    MAX_REPLAY_LIST = 256,
};

// How a replayed battle ended.
enum ReplayOutcome : int32_t {
    REPLAY_VICTORY = 1,
    REPLAY_DEFEAT = 2,
    REPLAY_CUT = 3,  // the entry array filled up: the replay ends at the cut
};

// An entry with this kind sets the generator to `value` before the next step.
constexpr uint8_t REPLAY_GENERATOR = 255;

// One entry: after `step` steps of the battle (16 bytes).
struct ReplayEntry {
    uint32_t step;
    Command command;
};
static_assert(sizeof(ReplayEntry) == 16, "a replay entry is 16 bytes");

// What a replay file says of itself.
struct ReplayInfo {
    char name[REPLAY_NAME_SIZE];            // file name inside the replays folder
    char build_id[REPLAY_BUILD_ID_SIZE];    // the build that recorded it
    uint64_t final_hash;                    // replay_state_hash() at the end
    uint64_t ledger_hash;                   // replay_ledger_hash() at the end
    int32_t outcome;                        // ReplayOutcome
    int32_t battle;                         // 1 for the campaign's first battle
    int64_t date;                           // seconds since 1970 (UTC) when it was written
    uint32_t steps;                         // length in steps (1/60 s each)
    uint32_t nentries;
    uint32_t file_size;
    uint32_t flags;                         // REPLAY_FLAG_*; 0 in a campaign battle's replay
    uint32_t taken_over_at;                 // a sandbox run: the step of the replay it was played from
    bool pinned;
};

// The flags of a replay's header (a word of its free room: files without it read as 0).
enum : uint32_t {
    REPLAY_FLAG_SANDBOX = 1,  // a sandbox run played from another replay, not a campaign battle
};

// --- Recording ------------------------------------------------------------------------------------

// Switches recording on or off (off by default: the game's start-up switches it on; the
// simulator and the tests leave it off unless they want replays).
void replay_set_recording(bool on);
// Begins a recording of the battle that starts now (the battle stage calls it when entered).
void replay_begin_recording();
// The step hooks of the battle stage (stages.cpp): before and after each simulation step.
void replay_step_begins();
void replay_step_ends();
// The player issued a command (commands.cpp).
void replay_note_command(const Command& c);
// The battle was decided (stages.cpp, record_battle): finishes a recording (writing its file) or a
// playback (comparing its end with the recorded one). `victory` is the human's.
void replay_battle_decided(bool victory);
// True while a replay plays: the battle's end then records no lineage and no save is written.
bool replay_playing();
// True while a replay plays or a sandbox runs (its battle or its result): the game record is not the
// campaign's, so no save point is committed and the family tree records nothing.
bool campaign_on_hold();
// The file the last recording wrote ("" when none), for tests and the result screen.
const char* replay_last_written();

// --- Files ----------------------------------------------------------------------------------------

// The replays folder of the save ("replays" beside game.save) into `out`.
bool replay_folder(char* out, size_t size);
// Loads a replay file; false (with replay_error()) when it is missing, damaged or foreign. The game
// is untouched.
bool replay_load(const char* path);
// The one line saying why the last load was refused.
const char* replay_error();
// The loaded replay's header.
const ReplayInfo& replay_info();
// The headers of the replays on disk, newest first; returns how many were written to `out`.
int replay_list(ReplayInfo* out, int max);
// Pins or unpins a replay of the folder by file name; a pinned replay is never pruned.
bool replay_set_pinned(const char* name, bool pinned);

// The largest file replay_load can take: anything longer is refused unread.
size_t replay_file_size_limit();
// Adds a replay file from outside the game (one a player brought) to the replays folder: checked
// whole by replay_load first (refused with replay_error() when missing, damaged or foreign; then
// nothing is added), then written whole as `wanted_name` when the folder can hold that name (ends
// in ".replay", letters, digits, '-', '_', '.'), else under a name made from its header; a different
// file of that name gets "-2", "-3", ..., the same file already there is taken as it is. It is
// pinned, so that newer battles never prune it. The name it has in the folder goes to `name`.
bool replay_import(const char* path, const char* wanted_name, char* name, size_t size);

// --- Playing back ---------------------------------------------------------------------------------

// Keeps the campaign in memory and puts the loaded replay's start state in place, in the battle
// stage, at step 0. False when no replay is loaded.
bool replay_start();
// Steps of the replay played so far.
uint32_t replay_step_now();
// The state after `step` steps (clamped to the replay's length), by re-simulating from the
// nearest checkpoint at or before it.
void replay_seek(uint32_t step);
// Checkpoints kept so far, and the step of checkpoint i.
int replay_checkpoint_count();
uint32_t replay_checkpoint_step(int i);
// Plays the whole replay once (filling the checkpoints and the timeline), then seeks back to where
// it was.
void replay_scan();
// True once the replayed battle has ended; replay_matches() then says whether its final hash and
// ledger hash are the recorded ones.
bool replay_finished();
bool replay_matches();
// The state hash and ledger hash the playback ended with.
uint64_t replay_end_hash();
uint64_t replay_end_ledger_hash();
// The battle's timeline for a bar under the field: the wave marks and the units-on-the-field
// samples of the ledger (the whole battle's once it has been played to its end, by replay_scan()
// for one; before that, what has been played). The ledger's clock starts with the battle; a replay
// that starts later (a sandbox run) starts at start_ns of it.
struct ReplayTimeline {
    const float* wave_seconds;
    int nwaves;
    const LedgerSample* samples;
    int nsamples;
    uint64_t sample_every_ns;
    uint64_t start_ns;
};
ReplayTimeline replay_timeline();
// Puts the campaign back exactly as replay_start found it (from a replay or from a sandbox).
void replay_leave();

// --- Sandbox: the watched battle played on by the player --------------------------------------------

// How one battle ended, for the sandbox's comparison: the outcome (ReplayOutcome), the battle's
// length in steps from the replay's start, and the units each side lost (human, computer).
struct BattleEnd {
    int32_t outcome;
    uint32_t steps;
    int32_t losses[2];
};
struct SandboxResult {
    BattleEnd original;     // the replay as recorded (played to its end once)
    BattleEnd sandbox;      // the sandbox's, once finished
    uint32_t taken_over_at; // the replay's step at "Play from here"
    bool finished;          // the sandbox's battle has ended
    bool kept;              // its recording was written as a replay (replay_sandbox_kept_path())
};
// Takes the watched replay over at its current step: false (with replay_error()) when no replay
// plays or its battle is already over (replay_can_take_over() says whether it can).
bool replay_sandbox_start();
bool replay_can_take_over();
// True from replay_sandbox_start until replay_sandbox_back or replay_leave.
bool replay_sandbox();
const SandboxResult& replay_sandbox_result();
// Writes the finished sandbox's recording into the replays folder, once; false when it is not
// finished or cannot be written (replay_error() says why).
bool replay_keep_sandbox();
const char* replay_sandbox_kept_path();
// Ends the sandbox and watches the replay again, paused at the step it was taken over.
bool replay_sandbox_back();

// --- Hashes ---------------------------------------------------------------------------------------

// A hash of the battle state that is the same in every build: the clock, the steps, the waves,
// both sides' economy, live units and projectiles in the file layout with references as the
// records they designate, the explosions and the leader.
uint64_t replay_state_hash();
// A hash of the battle ledger (the report's figures).
uint64_t replay_ledger_hash();
