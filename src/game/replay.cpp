// Replays: the start state of a battle in a form every build reads, the player's commands with
// their steps, the file (written whole, checked whole on load), playback with checkpoints and seek.
#include "game/replay.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <dirent.h>

#include "battle/behaviour.h"
#include "battle/state.h"
#include "game/fnv.h"
#include "game/game.h"
#include "game/platform.h"
#include "game/save_layout.h"
#include "game/save_point.h"
#include "game/snapshot.h"
#include "game/stages.h"
#include "raylib.h"

#ifndef KELVO_BUILD_ID
#define KELVO_BUILD_ID "unknown"
#endif

namespace {

// --- References as the records they designate ------------------------------------------------------

// The arrays of one side a reference can point into, in a fixed order.
struct Span {
    const char* begin;
    size_t count;
    size_t size;
};

int side_spans(const Player& side, Span (&spans)[5]) {
    spans[0] = {(const char*)side.units, MAX_UNITS, sizeof(Unit)};
    spans[1] = {(const char*)side.roster, MAX_ROSTER, sizeof(Unit)};
    spans[2] = {(const char*)side.army, ARMY_ROWS * ARMY_COLS, sizeof(Unit)};
    spans[3] = {(const char*)side.parents, MAX_ROSTER, sizeof(Unit)};
    spans[4] = {(const char*)&side, 1, sizeof(Player)};
    return 5;
}

const uint64_t OUTSIDE = ~0ull; // a reference to nothing either side holds

// Side (1, 2), array (1..5), slot and byte offset inside the record; 0 for null. The offsets
// references use (0, or a spell slot of a unit) lie alike in every build.
uint64_t encode_ref(const void* address) {
    if (!address) return 0;
    const char* p = (const char*)address;
    const Player* sides[2] = {&game.player, &game.computer};
    for (uint64_t s = 0; s < 2; s++) {
        Span spans[5];
        int n = side_spans(*sides[s], spans);
        for (int a = n - 1; a >= 0; a--) { // the side itself last: its arrays lie inside it
            if (a == 4) continue;
            const Span& span = spans[a];
            if (p >= span.begin && p < span.begin + span.count * span.size) {
                size_t off = (size_t)(p - span.begin);
                return (s + 1) << 60 | (uint64_t)(a + 1) << 56 | (uint64_t)(off / span.size) << 24 | off % span.size;
            }
        }
        if (p == (const char*)sides[s]) return (s + 1) << 60 | 5ull << 56;
    }
    return OUTSIDE;
}

bool bad_ref; // a decoded reference designated nothing

void* decode_ref(uint64_t stored) {
    if (stored == 0) return nullptr;
    uint64_t s = stored >> 60, a = stored >> 56 & 15, slot = stored >> 24 & 0xffffffff, off = stored & 0xffffff;
    if (s < 1 || s > 2 || a < 1 || a > 5) {
        bad_ref = true;
        return nullptr;
    }
    Span spans[5];
    side_spans(s == 1 ? game.player : game.computer, spans);
    const Span& span = spans[a - 1];
    // A unit, or one of its spell slots; a side only at its start.
    bool spell = a <= 4 && off >= offsetof(Unit, spells) && off < offsetof(Unit, spells) + sizeof(Spell) * MAX_SPELLS &&
                 (off - offsetof(Unit, spells)) % sizeof(Spell) == 0;
    if (slot >= span.count || (off != 0 && !spell)) {
        bad_ref = true;
        return nullptr;
    }
    return (void*)(span.begin + slot * span.size + off);
}

const RefCoder coder = {encode_ref, decode_ref};

// --- Hashes ------------------------------------------------------------------------------------------

using Hasher = Fnv64;

void hash_side(Hasher& h, const Player& p) {
    const int32_t figures[] = {p.money,    p.income, p.total_income, p.income_upgrades, p.max_income_upgrades,
                               p.tier,     p.max_tier, p.units_in_enemy_half, p.kills, p.losses,
                               p.army_size, p.nunits, p.nprojectiles};
    h.value(figures);
    h.value(encode_ref(p.objective));
    uint8_t unit[FILE_UNIT_SIZE];
    for (int i = 0; i < p.nunits; i++) {
        pack_unit(p.units[i], unit, &coder);
        h.bytes(unit, sizeof unit);
    }
    uint8_t shot[FILE_PROJECTILE_SIZE];
    for (int i = 0; i < p.nprojectiles; i++) {
        pack_projectile(p.projectiles[i], shot, &coder);
        h.bytes(shot, sizeof shot);
    }
}

// --- The battle's own fields, and a bounded copy to or from a block of bytes ---------------------------

// What a battle depends on besides the players, the pools, the ledger and its book (88 bytes, no
// padding: it lies alike in every build and goes into the file as it is).
struct BattleHead {
    uint64_t now, ticks, round_length, next_round_at, round_started_at;
    int32_t round, battles;
    float field_x, field_y;
    uint32_t random_state, unit_deaths, positions_epoch;
    int32_t next_copy;
    int32_t leader;        // -1 none, 0 the human, 1 the computer
    uint8_t normal_mode, use_mana, autoplay, win_button;
    int32_t nexplosions, nnotes;
};
static_assert(sizeof(BattleHead) == 88, "the battle head holds no padding");

BattleHead head_of_game() {
    BattleHead h;
    h.now = game.now;
    h.ticks = game.ticks;
    h.round_length = game.round_length;
    h.next_round_at = game.next_round_at;
    h.round_started_at = game.round_started_at;
    h.round = game.round;
    h.battles = game.battles;
    h.field_x = game.field_size.x;
    h.field_y = game.field_size.y;
    h.random_state = battle_state.random_state;
    h.unit_deaths = battle_state.unit_deaths;
    h.positions_epoch = battle_state.positions_epoch;
    h.next_copy = battle_state.next_copy;
    h.leader = game.leader == &game.player ? 0 : game.leader == &game.computer ? 1 : -1;
    h.normal_mode = game.normal_mode;
    h.use_mana = game.use_mana;
    h.autoplay = game.autoplay;
    h.win_button = game.win_button;
    h.nexplosions = game.nexplosions;
    h.nnotes = game.nnotes;
    return h;
}

// Puts the head in place, with the battle stage and nothing of the screens' pointers into the
// pools; the position copies are dropped (they are only a cache of the positions).
void put_head(const BattleHead& h) {
    game.now = h.now;
    game.ticks = h.ticks;
    game.round_length = h.round_length;
    game.next_round_at = h.next_round_at;
    game.round_started_at = h.round_started_at;
    game.round = h.round;
    game.battles = h.battles;
    game.field_size = {h.field_x, h.field_y};
    battle_state.random_state = h.random_state;
    battle_state.unit_deaths = h.unit_deaths;
    battle_state.positions_epoch = h.positions_epoch;
    battle_state.next_copy = h.next_copy;
    memset((void*)battle_state.position_copies, 0, sizeof battle_state.position_copies);
    forget_unit_positions();
    forget_pool_pointers();
    game.leader = h.leader == 0 ? &game.player : h.leader == 1 ? &game.computer : nullptr;
    game.normal_mode = h.normal_mode != 0;
    game.use_mana = h.use_mana != 0;
    game.autoplay = h.autoplay != 0;
    game.win_button = h.win_button != 0;
    game.nexplosions = h.nexplosions;
    game.nnotes = h.nnotes;
    game.sounds.count = 0;
    game.warning_text = nullptr;
    game.note_text = nullptr;
    game.stage = STAGE_BATTLE;
}

// Copies records into (writing) or out of a block of bytes, never past its end.
struct Tape {
    uint8_t* base;
    size_t at;
    size_t limit;
    bool writing;
    bool full;  // a copy would have gone past the end; it was not made
    void move(void* record, size_t n) {
        if (at + n > limit) {
            full = true;
            return;
        }
        if (writing) memcpy(base + at, record, n);
        else memcpy(record, base + at, n);
        at += n;
    }
    template <class T>
    void value(T& v) {
        move(&v, sizeof v);
    }
    // The next `n` bytes of the block for a packer, or null when they are not there.
    uint8_t* take(size_t n) {
        if (at + n > limit) {
            full = true;
            return nullptr;
        }
        at += n;
        return base + at - n;
    }
};

// The ledger and its book are plain numbers laid out alike in every build.
static_assert(sizeof(Ledger) == 20880, "the ledger's layout is the replay file's");
static_assert(sizeof(LedgerBook) == 2 * MAX_UNITS * 4 + 8 + 2 * LEDGER_MAX_SERIALS / 8 + 2 * MAX_UNITS * MAX_EFFECTS * 8,
              "the ledger book holds no padding");

enum : size_t {
    NOTE_TEXT_SIZE = 16,
    EXPLOSION_FILE_SIZE = 24,
    NOTE_FILE_SIZE = NOTE_TEXT_SIZE + 32,
    START_IMAGE_MAX = sizeof(BattleHead) + 2 * FILE_PLAYER_SIZE + MAX_EXPLOSIONS * EXPLOSION_FILE_SIZE +
                      MAX_NOTES * NOTE_FILE_SIZE + sizeof(Ledger) + sizeof(LedgerBook),
    FILE_HEAD_SIZE = 128,
    FILE_CHECKSUM_AT = 120,
};

const char MAGIC[8] = {'K', 'E', 'L', 'V', 'O', 'R', 'P', 'L'};

// The texts of the notes put back from a replay (a note's text is a static string in the game).
char note_texts[MAX_NOTES][NOTE_TEXT_SIZE];

// The explosions and notes, field by field (their records have padding, and a note's text is an
// address): into the file's layout when writing, back into the record when reading.
void effects_tape(Tape& t, const BattleHead& h) {
    uint32_t pad = 0;
    for (int i = 0; i < h.nexplosions; i++) {
        Explosion& e = game.explosions[i];
        t.value(e.pos);
        t.value(e.start_time);
        t.value(e.color);
        t.value(pad);
    }
    for (int i = 0; i < h.nnotes; i++) {
        Note& n = game.notes[i];
        char* text = note_texts[i];
        if (t.writing) {
            memset(text, 0, NOTE_TEXT_SIZE);
            if (n.text) snprintf(text, NOTE_TEXT_SIZE, "%s", n.text);
        }
        t.move(text, NOTE_TEXT_SIZE);
        text[NOTE_TEXT_SIZE - 1] = 0;
        if (!t.writing) n.text = text;
        t.value(n.pos);
        t.value(n.color);
        t.value(pad);
        t.value(n.duration);
        t.value(n.start_time);
    }
    t.value(ledger);
    t.value(battle_state.ledger_book);
}

// Writes the battle's start state into `out`; returns its size (0 when it does not fit).
size_t pack_start(uint8_t* out, size_t size) {
    Tape t{out, 0, size, true, false};
    BattleHead h = head_of_game();
    t.value(h);
    for (const Player* p : {&game.player, &game.computer}) {
        uint8_t* image = t.take(FILE_PLAYER_SIZE);
        if (!image) return 0;
        pack_player(*p, image, &coder);
        // The slots past the live ones hold what an earlier battle left; they are never read.
        memset(image + FILE_PLAYER_UNITS_AT + (size_t)p->nunits * FILE_UNIT_SIZE, 0,
               (size_t)(MAX_UNITS - p->nunits) * FILE_UNIT_SIZE);
        memset(image + FILE_PLAYER_PROJECTILES_AT + (size_t)p->nprojectiles * FILE_PROJECTILE_SIZE, 0,
               (size_t)(MAX_PROJECTILES - p->nprojectiles) * FILE_PROJECTILE_SIZE);
    }
    effects_tape(t, h);
    return t.full ? 0 : t.at;
}

// Checks a start state's size and counts without touching the game; with `apply`, puts it in place.
// False when it is not whole or (in place) a reference in it designates nothing.
bool unpack_start(uint8_t* in, size_t size, bool apply) {
    Tape t{in, 0, size, false, false};
    BattleHead h;
    t.value(h);
    if (t.full || h.nexplosions < 0 || h.nexplosions > MAX_EXPLOSIONS || h.nnotes < 0 || h.nnotes > MAX_NOTES ||
        h.leader < -1 || h.leader > 1 || h.battles < 0 || h.battles >= MAX_BATTLES || h.round < 0)
        return false;
    size_t need = sizeof h + 2 * FILE_PLAYER_SIZE + (size_t)h.nexplosions * EXPLOSION_FILE_SIZE +
                  (size_t)h.nnotes * NOTE_FILE_SIZE + sizeof(Ledger) + sizeof(LedgerBook);
    if (need != size) return false;
    // The counts of both sides, read from the image before anything is put in place.
    for (int s = 0; s < 2; s++) {
        const uint8_t* image = in + sizeof h + s * FILE_PLAYER_SIZE;
        int32_t counts[4];
        memcpy(&counts[0], image + FILE_PLAYER_UNITS_AT - 8, 4);
        memcpy(&counts[1], image + FILE_PLAYER_PROJECTILES_AT - 8, 8);
        memcpy(&counts[3], image + FILE_PLAYER_PROJECTILES_AT + MAX_PROJECTILES * FILE_PROJECTILE_SIZE, 4);
        if (counts[0] < 0 || counts[0] > ARMY_ROWS * ARMY_COLS || counts[1] < 2 || counts[1] > MAX_UNITS ||
            counts[2] != 2 || counts[3] < 0 || counts[3] > MAX_PROJECTILES)
            return false;
    }
    if (!apply) return true;
    bad_ref = false;
    unpack_player(t.take(FILE_PLAYER_SIZE), game.player, &coder);
    unpack_player(t.take(FILE_PLAYER_SIZE), game.computer, &coder);
    put_head(h);
    game.battle_results[h.battles] = 0;
    game.paused = false;
    game.single_steps = 0;
    effects_tape(t, h);
    return !bad_ref && !t.full;
}

// --- Recording -------------------------------------------------------------------------------------------

struct Recorder {
    bool on;
    bool active;
    bool cut;
    uint64_t start_ticks;
    uint32_t random_after;   // the generator after the last step (at the start: as the battle began)
    uint32_t nentries;
    uint32_t cut_step;
    uint64_t cut_hash;
    uint64_t cut_ledger_hash;
    int32_t battle;
    bool sandbox;            // a sandbox run: kept in memory at its end, written only when asked
    uint32_t taken_over_at;  // its step of the replay it was played from
    bool pending;            // a finished sandbox run not written yet, with its end:
    int32_t pending_outcome;
    uint64_t pending_hash;
    uint64_t pending_ledger_hash;
    uint32_t pending_steps;
    size_t start_size;
    ReplayEntry entries[REPLAY_MAX_ENTRIES];
    uint8_t start[START_IMAGE_MAX];
    char last_written[FILE_PATH_SIZE + REPLAY_NAME_SIZE];
};
Recorder rec;

// The whole file, as written or as read.
uint8_t file_buffer[FILE_HEAD_SIZE + REPLAY_MAX_ENTRIES * sizeof(ReplayEntry) + START_IMAGE_MAX + 1024];

uint32_t get_u32(const uint8_t* p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

uint64_t get_u64(const uint8_t* p) {
    uint64_t v;
    memcpy(&v, p, 8);
    return v;
}

// The checksum of a whole file: FNV-1a 64 of every byte, the checksum's own eight taken as zero.
uint64_t file_checksum(const uint8_t* bytes, size_t size) {
    Hasher h;
    h.bytes(bytes, FILE_CHECKSUM_AT);
    const uint8_t zero[8] = {};
    h.bytes(zero, 8);
    h.bytes(bytes + FILE_HEAD_SIZE, size - FILE_HEAD_SIZE);
    return h.h;
}

// The path of `name` inside the replays folder.
bool replay_path(char* out, size_t size, const char* name) {
    char folder[FILE_PATH_SIZE];
    if (!replay_folder(folder, sizeof folder)) return false;
    return snprintf(out, size, "%s/%s", folder, name) < (int)size;
}

// Reads a file's header into `info`; false when it is not a replay of this version.
bool read_header(const uint8_t* h, size_t size, ReplayInfo& info) {
    if (size < FILE_HEAD_SIZE || memcmp(h, MAGIC, sizeof MAGIC) != 0) return false;
    if (get_u32(h + 8) != REPLAY_VERSION || get_u32(h + 12) != FILE_HEAD_SIZE) return false;
    memcpy(info.build_id, h + 16, REPLAY_BUILD_ID_SIZE);
    info.build_id[REPLAY_BUILD_ID_SIZE - 1] = 0;
    info.final_hash = get_u64(h + 48);
    info.ledger_hash = get_u64(h + 56);
    memcpy(&info.outcome, h + 64, 4);
    memcpy(&info.battle, h + 68, 4);
    memcpy(&info.date, h + 72, 8);
    info.steps = get_u32(h + 80);
    info.nentries = get_u32(h + 84);
    info.flags = get_u32(h + 96);
    info.taken_over_at = get_u32(h + 100);
    return true;
}

bool ends_with(const char* s, const char* suffix) {
    size_t n = strlen(s), k = strlen(suffix);
    return n >= k && strcmp(s + n - k, suffix) == 0;
}

// Reads the header of the file `name` of the folder; false when it is no replay of this version.
bool read_listed(const char* name, ReplayInfo& info) {
    char path[FILE_PATH_SIZE + REPLAY_NAME_SIZE];
    if (!replay_path(path, sizeof path, name)) return false;
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    uint8_t h[FILE_HEAD_SIZE];
    bool ok = fread(h, 1, sizeof h, f) == sizeof h;
    long size = ok && fseek(f, 0, SEEK_END) == 0 ? ftell(f) : -1;
    fclose(f);
    info = ReplayInfo{};
    if (!ok || !read_header(h, sizeof h, info)) return false;
    snprintf(info.name, sizeof info.name, "%s", name);
    info.file_size = size > 0 ? (uint32_t)size : 0;
    char pin[sizeof path + 8];
    snprintf(pin, sizeof pin, "%s.pin", path);
    FILE* p = fopen(pin, "rb");
    info.pinned = p != nullptr;
    if (p) fclose(p);
    return true;
}

ReplayInfo listing[MAX_REPLAY_LIST];

// Newest first: by date, then by name (which holds the step counter of the battle's start).
bool newer(const ReplayInfo& a, const ReplayInfo& b) {
    if (a.date != b.date) return a.date > b.date;
    return strcmp(a.name, b.name) > 0;
}

// Removes the replays past the newest REPLAY_KEEP that are not pinned.
void prune_replays() {
    int n = replay_list(listing, MAX_REPLAY_LIST);
    for (int i = REPLAY_KEEP; i < n; i++) {
        if (listing[i].pinned) continue;
        char path[FILE_PATH_SIZE + REPLAY_NAME_SIZE];
        if (replay_path(path, sizeof path, listing[i].name)) remove_file(path);
    }
}

// "<date>-<time>-battle<battle>-<tail><suffix>" (UTC), the way replay files are named.
void dated_name(char* out, size_t size, int64_t date, int32_t battle, const char* tail, const char* suffix) {
    struct tm when = {};
    time_t t = (time_t)date;
#ifdef _WIN32
    gmtime_s(&when, &t);
#else
    gmtime_r(&t, &when);
#endif
    snprintf(out, size, "%04d%02d%02d-%02d%02d%02d-battle%04d-%s%s", when.tm_year + 1900, when.tm_mon + 1,
             when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec, (int)battle, tail, suffix);
}

// The path of the last sandbox run written, and the line of the last failure to write one.
char sandbox_kept[FILE_PATH_SIZE + REPLAY_NAME_SIZE];
char write_error[FILE_PATH_SIZE + 256];

// Writes the finished recording into the replays folder, whole, into `written` (its path); one line
// on standard error and in write_error when it cannot (the game goes on).
bool write_recording(int32_t outcome, uint64_t final_hash, uint64_t ledger_hash, uint32_t steps, char* written,
                     size_t written_size) {
    char folder[FILE_PATH_SIZE];
    if (!replay_folder(folder, sizeof folder) || !make_folder(folder)) {
        snprintf(write_error, sizeof write_error, "Replay not kept: cannot make the folder %s", folder);
        fprintf(stderr, "%s\n", write_error);
        return false;
    }
    uint8_t* h = file_buffer;
    memset(h, 0, FILE_HEAD_SIZE);
    memcpy(h, MAGIC, sizeof MAGIC);
    uint32_t version = REPLAY_VERSION, head = FILE_HEAD_SIZE;
    memcpy(h + 8, &version, 4);
    memcpy(h + 12, &head, 4);
    snprintf((char*)h + 16, REPLAY_BUILD_ID_SIZE, "%s", KELVO_BUILD_ID);
    memcpy(h + 48, &final_hash, 8);
    memcpy(h + 56, &ledger_hash, 8);
    memcpy(h + 64, &outcome, 4);
    int32_t battle = rec.battle + 1;
    memcpy(h + 68, &battle, 4);
    int64_t date = (int64_t)time(nullptr);
    memcpy(h + 72, &date, 8);
    memcpy(h + 80, &steps, 4);
    memcpy(h + 84, &rec.nentries, 4);
    uint32_t start_size = (uint32_t)rec.start_size;
    memcpy(h + 88, &start_size, 4);
    uint32_t flags = rec.sandbox ? (uint32_t)REPLAY_FLAG_SANDBOX : 0u, taken_over_at = rec.sandbox ? rec.taken_over_at : 0;
    memcpy(h + 96, &flags, 4);
    memcpy(h + 100, &taken_over_at, 4);
    size_t at = FILE_HEAD_SIZE;
    memcpy(file_buffer + at, rec.entries, rec.nentries * sizeof(ReplayEntry));
    at += rec.nentries * sizeof(ReplayEntry);
    int packed = 0;
    unsigned char* deflated = CompressData(rec.start, (int)rec.start_size, &packed);
    if (!deflated || packed <= 0 || at + (size_t)packed > sizeof file_buffer) {
        if (deflated) MemFree(deflated);
        snprintf(write_error, sizeof write_error, "Replay not kept: the start state could not be compressed");
        fprintf(stderr, "%s\n", write_error);
        return false;
    }
    memcpy(file_buffer + at, deflated, (size_t)packed);
    MemFree(deflated);
    at += (size_t)packed;
    uint32_t packed_size = (uint32_t)packed;
    memcpy(h + 92, &packed_size, 4);
    uint64_t sum = file_checksum(file_buffer, at);
    memcpy(h + FILE_CHECKSUM_AT, &sum, 8);

    char name[128]; // 47 (a sandbox run's 55) characters; the listing takes names under REPLAY_NAME_SIZE
    char ticks[32];
    snprintf(ticks, sizeof ticks, "%s%012llu", rec.sandbox ? "sandbox-" : "", (unsigned long long)rec.start_ticks);
    dated_name(name, sizeof name, date, battle, ticks, ".replay");
    char path[FILE_PATH_SIZE + REPLAY_NAME_SIZE];
    if (!replay_path(path, sizeof path, name) || !write_file_whole(path, file_buffer, at)) {
        snprintf(write_error, sizeof write_error, "Replay not kept: cannot write %s: %s", name,
                 file_error_words(last_file_failure().error));
        fprintf(stderr, "%s\n", write_error);
        return false;
    }
    snprintf(written, written_size, "%s", path);
    if (outcome == REPLAY_CUT)
        fprintf(stderr, "Replay %s is cut at step %u: the battle had more than %d commands\n", name, (unsigned)steps,
                (int)REPLAY_MAX_ENTRIES);
    prune_replays();
    return true;
}

// Adds an entry; a full array cuts the replay at this step, keeping the state's hashes there.
void add_entry(const Command& c) {
    if (!rec.active || rec.cut) return;
    uint32_t step = (uint32_t)(game.ticks - rec.start_ticks);
    if (rec.nentries >= REPLAY_MAX_ENTRIES) {
        rec.cut = true;
        rec.cut_step = step;
        rec.cut_hash = replay_state_hash();
        rec.cut_ledger_hash = replay_ledger_hash();
        return;
    }
    rec.entries[rec.nentries++] = ReplayEntry{step, c};
}

// --- Playback --------------------------------------------------------------------------------------------

// Commands that change only how the battle is shown: the viewer has its own.
bool view_only(uint8_t kind) {
    return kind == CMD_SPEED || kind == CMD_PAUSE || kind == CMD_SINGLE_STEP || kind == CMD_CAMERA_MODE;
}

struct Playback {
    bool loaded;
    bool playing;
    bool finished;
    bool matches;
    uint64_t start_ticks;
    uint64_t start_now;       // the game clock at the replay's first step
    uint32_t cursor;          // next entry to apply
    uint32_t random_after;    // the generator after the last step, before its entries
    bool random_set;          // an entry set the generator for the next step
    uint32_t random_next;
    uint64_t end_hash;
    uint64_t end_ledger_hash;
    bool end_seen;            // the battle has been played to its end since the replay was loaded
    BattleEnd end;            // how it ended there
    Ledger end_ledger;        // its ledger there: the timeline of the whole battle
    ReplayInfo info;
    ReplayEntry entries[REPLAY_MAX_ENTRIES];
    size_t start_size;
    uint8_t start[START_IMAGE_MAX];
    char error[256];
} play;

Snapshot campaign; // the game as replay_start found it

// --- Checkpoints: compact copies of the battle state in one block of memory taken once ---------------

const size_t ARENA_BYTES = 32u << 20;
uint8_t* arena;
size_t arena_used;
struct Checkpoint {
    uint32_t step;
    size_t at;
    size_t size;
} checkpoints[MAX_REPLAY_CHECKPOINTS];
int ncheckpoints;
uint32_t checkpoint_every = REPLAY_CHECKPOINT_EVERY;

// What a checkpoint keeps besides the pools, the ledger and its book.
struct CheckpointHead {
    BattleHead battle;
    int32_t stage;
    bool finished, matches;
    int32_t battle_result;
    int32_t nunits[2], nprojectiles[2], army_size[2];
    uint32_t next_serial[2];
    uint8_t army_cells[2][ARMY_ROWS * ARMY_COLS];
};

// Writes (or reads back) everything a checkpoint keeps, in one order: in the same process, so
// records are copied as they are.
void checkpoint_tape(Tape& t, CheckpointHead& h) {
    t.value(h);
    Player* sides[2] = {&game.player, &game.computer};
    for (int s = 0; s < 2; s++) {
        Player& p = *sides[s];
        t.move(&p, offsetof(Player, parents));
        t.move(p.units, (size_t)h.nunits[s] * sizeof(Unit));
        t.move(p.projectiles, (size_t)h.nprojectiles[s] * sizeof(Projectile));
        Unit* cells = &p.army[0][0];
        for (int c = 0; c < ARMY_ROWS * ARMY_COLS; c++) {
            if (h.army_cells[s][c]) t.move(&cells[c], sizeof(Unit));
        }
        LedgerBook& book = battle_state.ledger_book;
        t.move(book.serial_of[s], (size_t)h.nunits[s] * sizeof(uint32_t));
        t.move(book.casters[s], (size_t)h.nunits[s] * sizeof book.casters[s][0]);
        size_t bits = std::min<size_t>(h.next_serial[s] / 8 + 1, sizeof book.alive_bits[s]);
        t.move(book.alive_bits[s], bits);
    }
    t.move(game.explosions, (size_t)h.battle.nexplosions * sizeof(Explosion));
    t.move(game.notes, (size_t)h.battle.nnotes * sizeof(Note));
    t.value(ledger); // whole: the timeline's thinning leaves samples past its count
}

// Keeps every other checkpoint (the first stays) and doubles the spacing, moving the kept ones down.
void thin_checkpoints() {
    int kept = 0;
    size_t at = 0;
    for (int i = 0; i < ncheckpoints; i += 2) {
        Checkpoint c = checkpoints[i];
        memmove(arena + at, arena + c.at, c.size);
        c.at = at;
        at += c.size;
        checkpoints[kept++] = c;
    }
    ncheckpoints = kept;
    arena_used = at;
    checkpoint_every *= 2;
}

// Takes a checkpoint of the state after `step` steps, before that step's entries.
void take_checkpoint(uint32_t step) {
    if (!arena) return;
    if (ncheckpoints > 0 && checkpoints[ncheckpoints - 1].step >= step) return;
    CheckpointHead h = {};
    h.battle = head_of_game();
    h.stage = game.stage;
    h.finished = play.finished;
    h.matches = play.matches;
    h.battle_result = game.battle_results[game.battles];
    Player* sides[2] = {&game.player, &game.computer};
    for (int s = 0; s < 2; s++) {
        h.nunits[s] = sides[s]->nunits;
        h.nprojectiles[s] = sides[s]->nprojectiles;
        h.army_size[s] = sides[s]->army_size;
        h.next_serial[s] = battle_state.ledger_book.next_serial[s];
        const Unit* cells = &sides[s]->army[0][0];
        for (int c = 0; c < ARMY_ROWS * ARMY_COLS; c++) h.army_cells[s][c] = cells[c].id != 0;
    }
    for (int attempt = 0; attempt < 2; attempt++) {
        if (ncheckpoints >= MAX_REPLAY_CHECKPOINTS) thin_checkpoints();
        Tape t{arena, arena_used, ARENA_BYTES, true, false};
        checkpoint_tape(t, h);
        if (!t.full) {
            checkpoints[ncheckpoints++] = Checkpoint{step, arena_used, t.at - arena_used};
            arena_used = t.at;
            return;
        }
        thin_checkpoints();
    }
}

// Puts checkpoint i back in place.
void restore_checkpoint(int i) {
    const Checkpoint& c = checkpoints[i];
    CheckpointHead h;
    memcpy(&h, arena + c.at, sizeof h);
    Tape t{arena, c.at, c.at + c.size, false, false};
    Player* sides[2] = {&game.player, &game.computer};
    for (int s = 0; s < 2; s++) {
        sides[s]->nunits = h.nunits[s];
        sides[s]->nprojectiles = h.nprojectiles[s];
        sides[s]->army_size = h.army_size[s];
        memset((void*)sides[s]->army, 0, sizeof sides[s]->army);
        battle_state.ledger_book.next_serial[s] = h.next_serial[s];
        memset(battle_state.ledger_book.alive_bits[s], 0, sizeof battle_state.ledger_book.alive_bits[s]);
    }
    checkpoint_tape(t, h);
    put_head(h.battle);
    game.stage = (GameStage)h.stage;
    game.battle_results[game.battles] = h.battle_result;
    play.finished = h.finished;
    play.matches = h.matches;
}

uint32_t step_now() { return (uint32_t)(game.ticks - play.start_ticks); }

// Ends a playback: its hashes against the recorded ones.
void finish_playback(bool victory_known, bool victory) {
    play.finished = true;
    play.end_hash = replay_state_hash();
    play.end_ledger_hash = replay_ledger_hash();
    memcpy((void*)&play.end_ledger, (const void*)&ledger, sizeof ledger);
    play.end_seen = true;
    int32_t outcome = !victory_known ? REPLAY_CUT : victory ? REPLAY_VICTORY : REPLAY_DEFEAT;
    play.end = BattleEnd{outcome, step_now(), {game.player.losses, game.computer.losses}};
    play.matches = outcome == play.info.outcome && play.end_hash == play.info.final_hash &&
                   play.end_ledger_hash == play.info.ledger_hash && step_now() == play.info.steps;
}

// Applies the entries of the current step: commands that change the battle, and the generator's
// state for the next step. A cut replay ends once its last step's entries are applied.
void apply_entries() {
    uint32_t step = step_now();
    play.random_after = battle_state.random_state;
    play.random_set = false;
    while (play.cursor < play.info.nentries && play.entries[play.cursor].step < step) play.cursor++;
    while (play.cursor < play.info.nentries && play.entries[play.cursor].step == step) {
        const Command& c = play.entries[play.cursor].command;
        if (c.kind == REPLAY_GENERATOR) {
            play.random_set = true;
            play.random_next = (uint32_t)c.value;
        } else if (!view_only(c.kind)) {
            apply_command(c);
        }
        play.cursor++;
    }
    if (play.info.outcome == REPLAY_CUT && step >= play.info.steps && !play.finished) {
        finish_playback(false, false);
        set_stage(STAGE_POST_BATTLE);
    }
}

// The entry cursor at the first entry of `step`.
void rewind_cursor(uint32_t step) {
    play.cursor = 0;
    while (play.cursor < play.info.nentries && play.entries[play.cursor].step < step) play.cursor++;
}

// The state after `step` steps from the nearest checkpoint at or before it (or the start), whatever
// stands in the game record now.
void restore_before(uint32_t step) {
    int best = -1;
    for (int i = 0; i < ncheckpoints && checkpoints[i].step <= step; i++) best = i;
    if (best < 0) {
        unpack_start(play.start, play.start_size, true);
        play.finished = false;
        play.random_after = battle_state.random_state;
    } else {
        restore_checkpoint(best);
    }
    rewind_cursor(step_now());
    apply_entries();
    while (step_now() < step && !play.finished && battle_step()) {
    }
}

// Begins recording the battle as it stands now: its state is the recording's start state.
bool begin_recording_here(bool sandbox_run, uint32_t taken_over_at) {
    rec.active = false;
    rec.pending = false;
    rec.start_size = pack_start(rec.start, sizeof rec.start);
    if (rec.start_size == 0) return false;
    rec.active = true;
    rec.cut = false;
    rec.nentries = 0;
    rec.start_ticks = game.ticks;
    rec.random_after = battle_state.random_state;
    rec.battle = game.battles;
    rec.sandbox = sandbox_run;
    rec.taken_over_at = taken_over_at;
    return true;
}

// The sandbox: on from "Play from here" until it goes back to the replay or to the campaign.
struct Sandbox {
    bool active;
    SandboxResult result;
} sandbox;

} // namespace

// --- Recording hooks ---------------------------------------------------------------------------------------

void replay_set_recording(bool on) {
    rec.on = on;
    if (!on) rec.active = false;
}

void replay_begin_recording() {
    rec.active = false;
    if (!rec.on || campaign_on_hold()) return;
    begin_recording_here(false, 0);
}

void replay_step_begins() {
    if (play.playing) {
        if (!play.finished) battle_state.random_state = play.random_set ? play.random_next : play.random_after;
        return;
    }
    if (rec.active && battle_state.random_state != rec.random_after) {
        Command c = make_command((CommandKind)0, (int32_t)battle_state.random_state);
        c.kind = REPLAY_GENERATOR;
        add_entry(c);
    }
}

void replay_step_ends() {
    if (play.playing) {
        if (play.finished) return;
        uint32_t step = step_now();
        if (step % checkpoint_every == 0) take_checkpoint(step);
        apply_entries();
        return;
    }
    rec.random_after = battle_state.random_state;
}

void replay_note_command(const Command& c) {
    // The replay's and the sandbox's own commands steer the viewer, not the battle.
    if (c.kind >= CMD_REPLAY_START && c.kind < CMD_COUNT) return;
    if (rec.active && game.stage == STAGE_BATTLE && !play.playing) add_entry(c);
}

void replay_battle_decided(bool victory) {
    if (play.playing) {
        if (!play.finished) finish_playback(true, victory);
        return;
    }
    if (!rec.active) return;
    rec.active = false;
    rec.pending_outcome = rec.cut ? REPLAY_CUT : victory ? REPLAY_VICTORY : REPLAY_DEFEAT;
    rec.pending_hash = rec.cut ? rec.cut_hash : replay_state_hash();
    rec.pending_ledger_hash = rec.cut ? rec.cut_ledger_hash : replay_ledger_hash();
    rec.pending_steps = rec.cut ? rec.cut_step : (uint32_t)(game.ticks - rec.start_ticks);
    if (rec.sandbox) {
        // Kept in memory: the player decides on the result screen whether it becomes a replay.
        rec.pending = true;
        SandboxResult& r = sandbox.result;
        r.finished = true;
        r.sandbox = BattleEnd{victory ? REPLAY_VICTORY : REPLAY_DEFEAT, step_now(),
                              {game.player.losses, game.computer.losses}};
        return;
    }
    write_recording(rec.pending_outcome, rec.pending_hash, rec.pending_ledger_hash, rec.pending_steps,
                    rec.last_written, sizeof rec.last_written);
}

bool replay_playing() { return play.playing; }

bool campaign_on_hold() { return play.playing || sandbox.active; }

const char* replay_last_written() { return rec.last_written; }

// --- Files ------------------------------------------------------------------------------------------------

bool replay_folder(char* out, size_t size) { return path_beside_save(out, size, save_game_path, "replays"); }

// Refuses the file with one line.
static bool refuse(const char* path, const char* why) {
    snprintf(play.error, sizeof play.error, "Replay %s refused: %s", path, why);
    return false;
}

bool replay_load(const char* path) {
    play.loaded = false;
    if (campaign_on_hold()) return refuse(path, "a replay is playing");
    if (!is_regular_file(path)) return refuse(path, "no such file");
    FILE* f = fopen(path, "rb");
    if (!f) return refuse(path, "cannot be read");
    size_t got = fread(file_buffer, 1, sizeof file_buffer, f);
    bool whole = !ferror(f) && fgetc(f) == EOF;
    fclose(f);
    if (!whole) return refuse(path, "too large to be a replay");
    ReplayInfo info = {};
    if (got < sizeof MAGIC || memcmp(file_buffer, MAGIC, sizeof MAGIC) != 0) return refuse(path, "not a Kelvo replay");
    if (got < FILE_HEAD_SIZE) return refuse(path, "damaged (cut short)");
    if (!read_header(file_buffer, got, info)) return refuse(path, "made by another version of the game");
    uint32_t start_size = get_u32(file_buffer + 88), packed = get_u32(file_buffer + 92);
    size_t need = FILE_HEAD_SIZE + (size_t)info.nentries * sizeof(ReplayEntry) + packed;
    if (info.nentries > REPLAY_MAX_ENTRIES || start_size > START_IMAGE_MAX || need != got)
        return refuse(path, "damaged (its length does not match its header)");
    if (file_checksum(file_buffer, got) != get_u64(file_buffer + FILE_CHECKSUM_AT))
        return refuse(path, "damaged (checksum mismatch)");
    if (info.outcome < REPLAY_VICTORY || info.outcome > REPLAY_CUT) return refuse(path, "damaged (outcome)");
    int size = 0;
    unsigned char* start = DecompressData(file_buffer + FILE_HEAD_SIZE + info.nentries * sizeof(ReplayEntry),
                                          (int)packed, &size);
    bool fits = start && (uint32_t)size == start_size;
    if (fits) memcpy(play.start, start, (size_t)size);
    if (start) MemFree(start);
    if (!fits || !unpack_start(play.start, start_size, false)) return refuse(path, "damaged (start state)");
    for (uint32_t i = 0; i < info.nentries; i++) {
        memcpy(&play.entries[i], file_buffer + FILE_HEAD_SIZE + i * sizeof(ReplayEntry), sizeof(ReplayEntry));
        if (play.entries[i].step > info.steps || (i > 0 && play.entries[i].step < play.entries[i - 1].step))
            return refuse(path, "damaged (commands out of order)");
    }
    const char* slash = strrchr(path, '/');
    snprintf(info.name, sizeof info.name, "%s", slash ? slash + 1 : path);
    info.file_size = (uint32_t)got;
    play.info = info;
    play.start_size = start_size;
    play.loaded = true;
    play.end_seen = false;
    play.error[0] = 0;
    return true;
}

const char* replay_error() { return play.error; }

const ReplayInfo& replay_info() { return play.info; }

int replay_list(ReplayInfo* out, int max) {
    char folder[FILE_PATH_SIZE];
    if (!replay_folder(folder, sizeof folder)) return 0;
    DIR* d = opendir(folder);
    if (!d) return 0;
    int n = 0;
    while (dirent* e = readdir(d)) {
        if (n >= max) break;
        if (!ends_with(e->d_name, ".replay") || strlen(e->d_name) >= REPLAY_NAME_SIZE) continue;
        if (read_listed(e->d_name, out[n])) n++;
    }
    closedir(d);
    std::sort(out, out + n, newer);
    return n;
}

bool replay_set_pinned(const char* name, bool pinned) {
    char path[FILE_PATH_SIZE + REPLAY_NAME_SIZE + 8];
    if (strchr(name, '/') || !ends_with(name, ".replay") || !replay_path(path, sizeof path - 4, name)) return false;
    strcat(path, ".pin");
    if (pinned) return write_file_whole(path, "pinned\n", 7);
    return remove_file(path) || !is_regular_file(path);
}

size_t replay_file_size_limit() { return sizeof file_buffer; }

// True when `name` can stand in the replays folder as it is: it ends in ".replay", the listing
// takes its length, and it holds only letters, digits, '-', '_' and '.' (no folder, nothing a
// system would refuse in a file name).
static bool plain_replay_name(const char* name) {
    size_t n = strlen(name);
    if (n >= REPLAY_NAME_SIZE || n <= strlen(".replay") || !ends_with(name, ".replay") || name[0] == '.') return false;
    for (size_t i = 0; i < n; i++) {
        char c = name[i];
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || c == '.';
        if (!plain) return false;
    }
    return true;
}

// True when the file at `path` holds exactly the `size` bytes at `bytes`.
static bool same_file_bytes(const char* path, const uint8_t* bytes, size_t size) {
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    uint8_t chunk[4096];
    size_t at = 0;
    bool same = true;
    while (same) {
        size_t got = fread(chunk, 1, sizeof chunk, f);
        if (got == 0) break;
        same = at + got <= size && memcmp(chunk, bytes + at, got) == 0;
        at += got;
    }
    same = same && !ferror(f) && at == size;
    fclose(f);
    return same;
}

bool replay_import(const char* path, const char* wanted_name, char* name_out, size_t name_size) {
    if (name_size > 0) name_out[0] = 0;
    if (!replay_load(path)) return false;
    // replay_load left the whole file in file_buffer.
    const ReplayInfo& info = play.info;
    char folder[FILE_PATH_SIZE];
    if (!replay_folder(folder, sizeof folder) || !make_folder(folder))
        return refuse(wanted_name, "the replays folder cannot be made");
    char stem[REPLAY_NAME_SIZE];
    if (plain_replay_name(wanted_name)) {
        snprintf(stem, sizeof stem, "%.*s", (int)(strlen(wanted_name) - strlen(".replay")), wanted_name);
    } else {
        // A name the folder could not hold: one made from the header, as the game names its own.
        dated_name(stem, sizeof stem, info.date, info.battle, "imported", "");
    }
    // Another file of that name already there keeps it: the new one gets "-2", "-3", ... before
    // ".replay". The same file already there is taken as it is.
    char name[REPLAY_NAME_SIZE + 16];
    char target[FILE_PATH_SIZE + sizeof name + 8];
    bool there = false;
    for (int n = 1;; n++) {
        if (n == 1) snprintf(name, sizeof name, "%s.replay", stem);
        else snprintf(name, sizeof name, "%.*s-%d.replay", REPLAY_NAME_SIZE - 20, stem, n);
        if (strlen(name) >= REPLAY_NAME_SIZE || n > 999) return refuse(wanted_name, "no free name in the replays folder");
        snprintf(target, sizeof target, "%s/%s", folder, name);
        if (!is_regular_file(target)) break;
        if (same_file_bytes(target, file_buffer, info.file_size)) {
            there = true;
            break;
        }
    }
    if (!there && !write_file_whole(target, file_buffer, info.file_size))
        return refuse(wanted_name, file_error_words(last_file_failure().error));
    // Pinned, so that the next battles (which are newer) do not push it out of the folder.
    if (!replay_set_pinned(name, true)) fprintf(stderr, "Replay %s kept, but its pin could not be written\n", name);
    snprintf(name_out, name_size, "%s", name);
    return true;
}

// --- Playing back ------------------------------------------------------------------------------------------

bool replay_start() {
    if (!play.loaded) return false;
    if (!campaign_on_hold()) take_snapshot(campaign);
    rec.active = false;
    if (!unpack_start(play.start, play.start_size, true)) {
        restore_snapshot(campaign);
        snprintf(play.error, sizeof play.error, "Replay %s refused: damaged (start state)", play.info.name);
        return false;
    }
    if (!arena) arena = (uint8_t*)malloc(ARENA_BYTES);
    arena_used = 0;
    ncheckpoints = 0;
    checkpoint_every = REPLAY_CHECKPOINT_EVERY;
    play.playing = true;
    play.finished = false;
    play.matches = false;
    play.start_ticks = game.ticks;
    play.start_now = game.now;
    play.cursor = 0;
    play.random_after = battle_state.random_state;
    take_checkpoint(0);
    apply_entries();
    return true;
}

uint32_t replay_step_now() { return play.playing ? step_now() : 0; }

void replay_seek(uint32_t step) {
    if (!play.playing) return;
    if (step > play.info.steps) step = play.info.steps;
    int best = -1;
    for (int i = 0; i < ncheckpoints && checkpoints[i].step <= step; i++) best = i;
    // Forward from where the playback stands when that is nearer than any checkpoint.
    bool from_here = !play.finished && step_now() <= step && (best < 0 || step_now() >= checkpoints[best].step);
    if (!from_here) {
        restore_before(step);
        return;
    }
    while (step_now() < step && !play.finished && battle_step()) {
    }
}

int replay_checkpoint_count() { return ncheckpoints; }

uint32_t replay_checkpoint_step(int i) { return i >= 0 && i < ncheckpoints ? checkpoints[i].step : 0; }

void replay_scan() {
    if (!play.playing) return;
    uint32_t back = step_now();
    bool paused = game.paused;
    while (!play.finished && battle_step()) {
    }
    if (!play.finished) end_battle_if_decided();
    replay_seek(back);
    game.paused = paused;
}

bool replay_finished() { return play.playing && play.finished; }

bool replay_matches() { return play.finished && play.matches; }

uint64_t replay_end_hash() { return play.end_hash; }

uint64_t replay_end_ledger_hash() { return play.end_ledger_hash; }

ReplayTimeline replay_timeline() {
    const Ledger& l = play.end_seen ? play.end_ledger : ledger;
    return ReplayTimeline{l.wave_seconds, l.nwaves, l.samples, l.nsamples, l.sample_every_ns, play.start_now};
}

void replay_leave() {
    if (!campaign_on_hold()) return;
    play.playing = false;
    sandbox.active = false;
    rec.active = false;
    rec.pending = false;
    restore_snapshot(campaign);
}

// --- Sandbox -------------------------------------------------------------------------------------------------

bool replay_sandbox_start() {
    if (!play.playing) {
        snprintf(play.error, sizeof play.error, "No replay is playing");
        return false;
    }
    // The original's end, for the comparison at the sandbox's end.
    if (!play.end_seen) replay_scan();
    if (!replay_can_take_over()) {
        snprintf(play.error, sizeof play.error, "The battle is over: seek to an earlier moment to play from there");
        return false;
    }
    // The generator as the playback's next step would find it: the draws of the viewer's clicks
    // since the last step are not the battle's.
    battle_state.random_state = play.random_set ? play.random_next : play.random_after;
    uint32_t at = step_now();
    if (!begin_recording_here(true, at)) {
        snprintf(play.error, sizeof play.error, "The battle could not be recorded from here");
        return false;
    }
    sandbox.result = SandboxResult{};
    sandbox.result.original = play.end;
    sandbox.result.taken_over_at = at;
    sandbox.active = true;
    sandbox_kept[0] = 0;
    play.playing = false;
    return true;
}

bool replay_can_take_over() {
    return play.playing && !play.finished && game.stage == STAGE_BATTLE && step_now() < play.info.steps;
}

bool replay_sandbox() { return sandbox.active; }

const SandboxResult& replay_sandbox_result() { return sandbox.result; }

bool replay_keep_sandbox() {
    if (!sandbox.active || !rec.pending) return false;
    if (!write_recording(rec.pending_outcome, rec.pending_hash, rec.pending_ledger_hash, rec.pending_steps,
                         sandbox_kept, sizeof sandbox_kept)) {
        snprintf(play.error, sizeof play.error, "%.200s", write_error);
        return false;
    }
    rec.pending = false;
    sandbox.result.kept = true;
    return true;
}

const char* replay_sandbox_kept_path() { return sandbox_kept; }

bool replay_sandbox_back() {
    if (!sandbox.active) return false;
    sandbox.active = false;
    rec.active = false;
    rec.pending = false;
    play.playing = true;
    // From a checkpoint whatever the sandbox did, even without a step (a purchase).
    restore_before(sandbox.result.taken_over_at);
    game.paused = true;
    return true;
}

// --- Hashes ------------------------------------------------------------------------------------------------

uint64_t replay_state_hash() {
    Hasher h;
    h.value(game.now);
    h.value(game.ticks);
    h.value(game.round);
    h.value(game.next_round_at);
    hash_side(h, game.player);
    hash_side(h, game.computer);
    h.value(game.nexplosions);
    for (int i = 0; i < game.nexplosions; i++) {
        const Explosion& e = game.explosions[i];
        h.value(e.pos);
        h.value(e.start_time);
        h.value(e.color);
    }
    h.value(encode_ref(game.leader));
    return h.h;
}

uint64_t replay_ledger_hash() {
    Hasher h;
    h.value(ledger);
    return h.h;
}
