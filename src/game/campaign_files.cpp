// The difficulty's and the last battle's side files: their images for a save point's commit and
// their checks on load.
#include "game/campaign_files.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "battle/ledger.h"
#include "game/game.h"

// "game.mode" (24 bytes): the difficulty.
struct ModeFile {
    char magic[8];   // "KLVMODE1"
    int32_t version;
    int32_t normal;  // 0 Easy Mode, 1 Normal Mode
    uint64_t check;  // FNV-1a 64 of the record with this field zero
};
static_assert(sizeof(ModeFile) == 24, "mode file size");
static const char MODE_MAGIC[8] = {'K', 'L', 'V', 'M', 'O', 'D', 'E', '1'};

// "game.ledger": this header (32 bytes), then the Ledger record as the game holds it.
struct LedgerFileHeader {
    char magic[8];   // "KLVLEDGR"
    int32_t version;
    int32_t battles; // battles fought when it was written: the ledger is of the last of them
    uint64_t size;   // bytes of the Ledger record that follows
    uint64_t check;  // FNV-1a 64 of the Ledger record
};
static_assert(sizeof(LedgerFileHeader) == 32, "ledger file header size");
static const char LEDGER_MAGIC[8] = {'K', 'L', 'V', 'L', 'E', 'D', 'G', 'R'};
static const int32_t SIDE_FILE_VERSION = 1;
static const size_t LEDGER_FILE_SIZE = sizeof(LedgerFileHeader) + sizeof(Ledger);

// The files' images (written and read whole) and the ledger read before it is accepted.
static ModeFile mode_image;
static uint8_t ledger_image[LEDGER_FILE_SIZE];
static Ledger staged;

// The save file's path with `suffix` for its ".save", kept in `path`.
static const char* sibling(char (&path)[FILE_PATH_SIZE], const char* suffix) {
    if (!save_sibling_path(path, sizeof path, save_game_path, suffix)) path[0] = 0;
    return path;
}

const char* mode_path() {
    static char path[FILE_PATH_SIZE];
    return sibling(path, ".mode");
}

const char* ledger_path() {
    static char path[FILE_PATH_SIZE];
    return sibling(path, ".ledger");
}

void mode_side_file(SaveSideFile* out) {
    memset(&mode_image, 0, sizeof mode_image);
    memcpy(mode_image.magic, MODE_MAGIC, sizeof mode_image.magic);
    mode_image.version = SIDE_FILE_VERSION;
    mode_image.normal = game.normal_mode ? 1 : 0;
    mode_image.check = save_file_hash(&mode_image, sizeof mode_image);
    *out = SaveSideFile{mode_path(), &mode_image, sizeof mode_image};
}

void ledger_side_file(SaveSideFile* out, int32_t battles) {
    LedgerFileHeader header = {};
    memcpy(header.magic, LEDGER_MAGIC, sizeof header.magic);
    header.version = SIDE_FILE_VERSION;
    header.battles = battles;
    header.size = sizeof(Ledger);
    header.check = save_file_hash(&ledger, sizeof ledger);
    memcpy(ledger_image, &header, sizeof header);
    memcpy(ledger_image + sizeof header, &ledger, sizeof ledger);
    *out = SaveSideFile{ledger_path(), ledger_image, sizeof ledger_image};
}

// What is wrong with the mode file's bytes, or null when they hold a difficulty.
static const char* mode_fault(long size) {
    if (size < 0) return "missing or unreadable";
    if (size != (long)sizeof mode_image || memcmp(mode_image.magic, MODE_MAGIC, sizeof mode_image.magic) != 0)
        return "not a mode file";
    uint64_t check = mode_image.check;
    mode_image.check = 0;
    if (mode_image.version != SIDE_FILE_VERSION || save_file_hash(&mode_image, sizeof mode_image) != check)
        return "damaged";
    if (mode_image.normal != 0 && mode_image.normal != 1) return "unknown difficulty";
    return nullptr;
}

bool mode_load() {
    const char* fault = mode_fault(read_small_file(mode_path(), &mode_image, sizeof mode_image));
    if (fault) {
        game.normal_mode = false;
        fprintf(stderr, "Mode file %s not used (%s): the campaign goes on in Easy Mode\n", mode_path(), fault);
        return false;
    }
    game.normal_mode = mode_image.normal == 1;
    return true;
}

// True when every amount of hp and every time of the ledger is a number.
static bool ledger_numbers(const Ledger& l) {
    bool ok = true;
    auto check = [&ok](double v) { ok = ok && std::isfinite(v); };
    for (const LedgerSide& s : l.sides) {
        for (const LedgerFigures& f : s.rows) {
            for (double d : f.dealt) check(d);
            for (double v : {f.taken, f.shield_absorbed, f.armour_removed, f.healing}) check(v);
        }
        check(s.hp_start);
        check(s.hp_gained);
    }
    for (const LedgerSample& sample : l.samples) {
        for (float hp : sample.army_hp) check(hp);
    }
    for (float t : l.wave_seconds) check(t);
    return ok;
}

const char* ledger_file_fault(const uint8_t* bytes, size_t size, int32_t battles, Ledger& out) {
    LedgerFileHeader header;
    if (size < sizeof header) return "not a ledger file";
    memcpy(&header, bytes, sizeof header);
    if (memcmp(header.magic, LEDGER_MAGIC, sizeof header.magic) != 0) return "not a ledger file";
    if (header.version != SIDE_FILE_VERSION || header.size != sizeof(Ledger) || size != LEDGER_FILE_SIZE)
        return "written by another build";
    const uint8_t* body = bytes + sizeof header;
    if (save_file_hash(body, sizeof(Ledger)) != header.check) return "damaged";
    if (header.battles != battles) return "of another battle than the save's";
    // The flags are read as bytes first: a bool holds only 0 or 1.
    for (size_t at : {offsetof(Ledger, enabled), offsetof(Ledger, finished)}) {
        if (body[at] > 1) return "damaged";
    }
    memcpy((void*)&out, body, sizeof(Ledger));
    if (out.finished && (out.winner < 0 || out.winner >= LEDGER_SIDES)) return "damaged";
    if (out.nsamples < 0 || out.nsamples > MAX_LEDGER_SAMPLES || out.nwaves < 0 || out.nwaves > MAX_LEDGER_WAVES ||
        out.sample_every_ns == 0 || out.wave_every < 1 || !ledger_numbers(out))
        return "damaged";
    for (auto& side : out.slot_names) {
        for (auto& name : side) name[UNIT_NAME_SIZE - 1] = 0;
    }
    return nullptr;
}

bool ledger_load(int32_t battles) {
    long size = read_small_file(ledger_path(), ledger_image, sizeof ledger_image);
    const char* fault = size < 0 ? "missing, unreadable or too large"
                                 : ledger_file_fault(ledger_image, (size_t)size, battles, staged);
    bool enabled = ledger.enabled;
    if (fault) {
        ledger_reset();
        ledger.finished = false;
        fprintf(stderr, "Ledger file %s not used (%s): the last battle's figures are not shown until the next "
                        "battle\n",
                ledger_path(), fault);
        return false;
    }
    memcpy((void*)&ledger, &staged, sizeof ledger);
    ledger.enabled = enabled; // whether the ledger is fed is this run's choice, not the file's
    return true;
}
