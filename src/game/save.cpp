// The save file "game.save": a raw image of the battle results, the stage, the shop block and both
// players. Saving never destroys the previous file; loading accepts only a whole, sound file.
#include "game/save.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "game/campaign_files.h"
#include "game/game.h"
#include "game/lineage_file.h"
#include "game/platform.h"
#include "game/replay.h"
#include "game/save_layout.h"
#include "game/save_point.h"
#include "game/stages.h"
#include "players/economy.h"
#include "units/lineage.h"

// The whole file's content as records of this build.
struct SaveImage {
    int32_t battle_results[MAX_BATTLES];
    int32_t battles;
    int32_t stage;
    ShopBlock shop;
    Player player;
    Player computer;
};

#if KELVO_FILE_LAYOUT
static_assert(sizeof(SaveImage) == SAVE_FILE_SIZE, "save file size");
static_assert(offsetof(SaveImage, battles) == 8192 && offsetof(SaveImage, stage) == 8196 &&
                  offsetof(SaveImage, shop) == 8200 && offsetof(SaveImage, player) == 26264 &&
                  offsetof(SaveImage, computer) == 1041040,
              "save file layout");
#endif
static_assert(FILE_SIZE == SAVE_FILE_SIZE && FILE_BATTLES_AT == sizeof(int32_t) * MAX_BATTLES,
              "save file blocks");

// The file's bytes, written and read in one piece.
static uint8_t file_bytes[FILE_SIZE];

// The file being loaded. The game record is touched only once the whole image has been accepted.
static SaveImage image;

// Bounds that a unit's figures are held to after a load. Ordinary play stays far inside them; with every
// figure within them a unit's price (0.275 hp + mean damage + 20 armour + 3000 / interval + 1.5 mana
// per spell) stays below 1.1e9, inside the int it is stored in, and every duration in nanoseconds
// inside 64 bits.
static const float FIGURE_LIMIT = 1e8f;
static const int32_t ARMOR_LIMIT = 20000000;
static const float MIN_INTERVAL_MS = 1e-5f;

// Converts the saved parts of the game record into the file's layout in file_bytes.
static void pack_game() {
    memcpy(file_bytes, game.battle_results, sizeof game.battle_results);
    memcpy(file_bytes + FILE_BATTLES_AT, &game.battles, sizeof game.battles);
    memcpy(file_bytes + FILE_STAGE_AT, &game.stage, sizeof game.stage);
    pack_shop(*(const ShopBlock*)(const void*)&game.shop_offers, file_bytes + FILE_SHOP_AT);
    pack_player(game.player, file_bytes + FILE_PLAYER_AT);
    pack_player(game.computer, file_bytes + FILE_COMPUTER_AT);
}

// What the screens show about saving, and the battle count of the save this campaign has on disk
// (-1 when it has none yet).
static SaveNotice notice;
static int32_t kept_battles = -1;
static bool campaign_has_save;

// Words for a failed step of a file write, for the line on standard error.
static const char* step_words(FileStep step) {
    static const char* const words[FILE_STEP_COUNT] = {"creating", "writing", "flushing to the disk", "closing",
                                                       "renaming", "flushing the folder of"};
    return step >= 0 && step < FILE_STEP_COUNT ? words[step] : "writing";
}

// The file name part of a path.
static const char* file_name_of(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// True when the file can be opened for reading.
static bool file_exists(const char* path) {
    FILE* f = fopen(path, "rb");
    if (f) fclose(f);
    return f != nullptr;
}

// The battle count stored in the save file on disk, or -1 when it cannot be read.
static int32_t battles_on_disk() {
    FILE* f = fopen(save_game_path, "rb");
    if (!f) return -1;
    int32_t battles = -1;
    if (fseek(f, FILE_BATTLES_AT, SEEK_SET) != 0 || fread(&battles, sizeof battles, 1, f) != 1) battles = -1;
    fclose(f);
    return battles;
}

// The notice and the line on standard error for a save point that did not land.
static void report_failed_save(const FileFailure& failure, bool kept_previous) {
    const char* words = file_error_words(failure.error);
    int n = snprintf(notice.text, sizeof notice.text, "Not saved: %s.", words);
    if (n > 0 && (size_t)n < sizeof notice.text && kept_battles == 0)
        snprintf(notice.text + n, sizeof notice.text - (size_t)n, " Your save from the campaign's start is kept.");
    else if (n > 0 && (size_t)n < sizeof notice.text && kept_battles > 0)
        snprintf(notice.text + n, sizeof notice.text - (size_t)n, " Your save from battle %d is kept.", (int)kept_battles);
    else if (n > 0 && (size_t)n < sizeof notice.text && kept_previous)
        snprintf(notice.text + n, sizeof notice.text - (size_t)n, " Your earlier campaign is kept as %s.previous.",
                 save_game_path);
    notice.failed = true;
    notice.warning = true;
    notice.shown = true;
    fprintf(stderr, "Cannot save %s: %s %s failed: %s (the next save point tries again)\n", save_game_path,
            step_words(failure.step), failure.path, strerror(failure.error));
}

void save_new_campaign() {
    campaign_has_save = false;
    kept_battles = -1;
    notice.shown = false;
}

const SaveNotice& save_notice() { return notice; }

void restore_save_notice(const SaveNotice& kept) { notice = kept; }

// The side files that go with every save point, into `sides`; returns how many.
static int campaign_side_files(SaveSideFile (&sides)[MAX_SIDE_FILES]) {
    static_assert(MAX_SIDE_FILES >= 3, "the family tree, the difficulty and the ledger go with every save");
    int nsides = 0;
    // The family tree goes beside the save, in the same commit.
    if (lineage_side_file(&sides[nsides])) nsides++;
    // So do the difficulty and the last battle's ledger, which the save file has no room for.
    mode_side_file(&sides[nsides++]);
    ledger_side_file(&sides[nsides++], game.battles);
    return nsides;
}

static void note_landed_save(bool kept_previous, int32_t previous_battles);

// Commits the image and the side files as one save point (save_point.cpp): a failure at any point
// leaves the previous save point as it was, and is shown on screen until a save point lands. The
// first save of a new campaign moves an existing save of another campaign aside first.
void save_game() {
    // The one gate of every save point: a watched replay or a sandbox is not the campaign.
    if (campaign_on_hold()) return;
    pack_game();
    SaveSideFile sides[MAX_SIDE_FILES];
    int nsides = campaign_side_files(sides);
    bool kept_previous = false;
    int32_t previous_battles = -1;
    if (!campaign_has_save) {
        previous_battles = battles_on_disk();
        if (previous_battles >= 0 || file_exists(save_game_path)) {
            if (!keep_previous_campaign(save_game_path, sides, nsides)) {
                kept_battles = previous_battles;
                FileFailure moving = last_file_failure();
                moving.failed = true;
                moving.step = STEP_RENAME;
                moving.error = errno;
                snprintf(moving.path, sizeof moving.path, "%s", save_game_path);
                report_failed_save(moving, false);
                return;
            }
            kept_previous = true;
        }
    }
    if (!commit_save_point(save_game_path, file_bytes, sizeof file_bytes, sides, nsides)) {
        report_failed_save(last_file_failure(), kept_previous);
        return;
    }
    note_landed_save(kept_previous, previous_battles);
}

bool save_game_as_loaded() {
    SaveSideFile sides[MAX_SIDE_FILES];
    int nsides = campaign_side_files(sides);
    if (!commit_save_point(save_game_path, file_bytes, sizeof file_bytes, sides, nsides)) {
        report_failed_save(last_file_failure(), false);
        return false;
    }
    note_landed_save(false, -1);
    return true;
}

// The notice, the line on standard error and the page's copy after a save point that landed.
static void note_landed_save(bool kept_previous, int32_t previous_battles) {
    campaign_has_save = true;
    kept_battles = game.battles;
    notice.failed = false;
    notice.warning = false;
    notice.shown = false;
    const FileFailure& late = last_file_failure();
    if (late.failed) {
        // The save landed; a side file waits for its rename or the folder was not flushed.
        snprintf(notice.text, sizeof notice.text, "Saved, but the disk reported a problem: %s.",
                 file_error_words(late.error));
        notice.warning = true;
        notice.shown = true;
        fprintf(stderr, "Saved %s, but %s %s failed: %s (the next save point tries again)\n", save_game_path,
                step_words(late.step), late.path, strerror(late.error));
    } else if (kept_previous) {
        snprintf(notice.text, sizeof notice.text, "Your earlier campaign (battle %d) is kept as %s.previous.",
                 (int)previous_battles, save_game_path);
        notice.shown = true;
    }
#ifdef __EMSCRIPTEN__
    // The browser page copies the file into its lasting storage (IndexedDB) when told.
    EM_ASM({
        if (Module.kelvoSaveWritten) Module.kelvoSaveWritten();
    });
#endif
}

void save_choice() {
    GameStage s = game.stage;
    if (s == STAGE_FIRST_SETUP || s == STAGE_SETUP || s == STAGE_SHOP || s == STAGE_CROSSOVER || s == STAGE_MUTATION)
        save_game();
}

bool lock_save_folder() {
    char path[FILE_PATH_SIZE];
    static char held[FILE_PATH_SIZE]; // the lock this process already holds: a second start-up keeps it
    if (!save_sibling_path(path, sizeof path, save_game_path, ".lock") || strcmp(path, held) == 0) return true;
    if (lock_file(path)) {
        snprintf(held, sizeof held, "%s", path);
        return true;
    }
    fprintf(stderr, "Kelvo is already running in this folder (%s is locked by another instance); this one stops "
                    "so that the two do not write over each other's save\n",
            path);
    return false;
}

// True when lo <= v <= hi.
static bool in_range(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// Calls `f` on every float figure of a spell (const or not).
template <class S, class F>
static void for_each_spell_figure(S& s, F f) {
    for (auto* v : {&s.power, &s.power2, &s.duration_ms, &s.area_radius, &s.mana_cost, &s.cast_time_ms,
                    &s.cooldown_ms})
        f(*v);
}

// Calls `f` on every float figure of a unit, its spells and its effects (const or not).
template <class U, class F>
static void for_each_figure(U& u, F f) {
    for (auto* v : {&u.pos.x, &u.pos.y, &u.push.x, &u.push.y, &u.radius, &u.sight_range, &u.attack_range,
                    &u.move_speed, &u.attack_interval_ms, &u.attack_delay_ms, &u.hp, &u.max_hp, &u.mana,
                    &u.max_mana, &u.dmg_min, &u.dmg_max, &u.hp_regen, &u.mana_regen})
        f(*v);
    for (auto& s : u.spells) for_each_spell_figure(s, f);
    for (auto& e : u.effects) {
        for_each_spell_figure(e.spell, f);
        f(e.absorbed);
    }
}

// A spell whose type and target kind index the tables and whose durations are not negative.
static bool spell_ok(const Spell& s) {
    return in_range(s.type, SPELL_NONE, SPELL_COUNT - 1) && in_range(s.target_kind, 0, TARGET_ENEMY) &&
           s.duration_ms >= 0 && s.cast_time_ms >= 0 && s.cooldown_ms >= 0;
}

// A unit whose fields that index tables or roster groups are in range, whose figures are all numbers
// and whose times are not negative.
static bool unit_ok(const Unit& u, int min_tier) {
    if (!in_range(u.tier, min_tier, 3) || !in_range(u.dmg_type, 0, DMG_COUNT - 1) ||
        !in_range(u.armor_type, 0, ARMOR_COUNT - 1))
        return false;
    if (!in_range(u.roster_slot, 0, MAX_ROSTER - 1) || !in_range(u.parent_a, 0, MAX_ROSTER - 1) ||
        !in_range(u.parent_b, 0, MAX_ROSTER - 1))
        return false;
    bool numbers = true;
    for_each_figure(u, [&numbers](float v) { numbers = numbers && std::isfinite(v); });
    if (!numbers || u.attack_interval_ms < 0 || u.attack_delay_ms < 0) return false;
    for (const Spell& s : u.spells) {
        if (!spell_ok(s)) return false;
    }
    for (const Effect& e : u.effects) {
        if (!spell_ok(e.spell)) return false;
    }
    return true;
}

// Holds a unit's figures, armour and attack interval to the bounds of a load.
static void clamp_figures(Unit& u) {
    for_each_figure(u, [](float& v) {
        if (v > FIGURE_LIMIT) v = FIGURE_LIMIT;
        if (v < -FIGURE_LIMIT) v = -FIGURE_LIMIT;
    });
    if (u.attack_interval_ms > 0 && u.attack_interval_ms < MIN_INTERVAL_MS) u.attack_interval_ms = MIN_INTERVAL_MS;
    if (u.armor > ARMOR_LIMIT) u.armor = ARMOR_LIMIT;
    if (u.armor < -ARMOR_LIMIT) u.armor = -ARMOR_LIMIT;
}

// Highest tier the progress schedule has unlocked once the unlocks of battles 0..b are applied.
static int scheduled_tier(int b) { return b >= 5 ? 3 : b >= 2 ? 2 : 1; }

// What is wrong with one side of the image, or null when nothing is. `applied` is the battle count
// whose progress unlocks the side already holds.
static const char* player_fault(const Player& p, int applied) {
    if (!in_range(p.nroster, 0, MAX_ROSTER) || !in_range(p.nsaved, 0, MAX_ROSTER) ||
        !in_range(p.nbanned, 0, MAX_ROSTER))
        return "roster counts";
    if (p.first_army_unit != 2 || !in_range(p.nunits, 2, MAX_UNITS)) return "unit count";
    if (!in_range(p.nprojectiles, 0, MAX_PROJECTILES)) return "projectile count";
    if (!in_range(p.army_size, 0, ARMY_ROWS * ARMY_COLS)) return "army size";
    // Each unlocked tier brings four roster units; a roster that does not match its tiers would break
    // the next unlock.
    if (!in_range(p.max_tier, 1, 3) || !in_range(p.tier, 1, p.max_tier) || p.nroster != 4 * p.max_tier ||
        p.max_tier < scheduled_tier(applied))
        return "tiers";
    for (int s = 0; s < MAX_ROSTER; s++) {
        if (!unit_ok(p.roster[s], s < p.nroster ? 1 : 0) || !unit_ok(p.parents[s], 0)) return "roster unit";
    }
    for (int r = 0; r < ARMY_ROWS; r++) {
        for (int c = 0; c < ARMY_COLS; c++) {
            if (p.army[r][c].id != 0 && !unit_ok(p.army[r][c], 1)) return "army unit";
        }
    }
    for (int i = 0; i < p.nunits; i++) {
        if (!unit_ok(p.units[i], 0)) return "battle unit";
    }
    return nullptr;
}

// What is wrong with the loaded image, or null when it can be taken.
static const char* image_fault() {
    int32_t s = image.stage;
    if (s != STAGE_FIRST_SETUP && s != STAGE_SETUP && s != STAGE_SHOP && s != STAGE_CROSSOVER && s != STAGE_MUTATION)
        return "stage";
    if (!in_range(image.battles, 0, MAX_BATTLES - 1)) return "battle count";
    for (int32_t result : image.battle_results) {
        if (!in_range(result, 0, 2)) return "battle results";
    }
    if (!in_range(image.shop.choice, 0, 3) || !in_range(image.shop.action, 0, 6)) return "shop";
    for (const Unit& offer : image.shop.offers) {
        if (!unit_ok(offer, 0)) return "shop offer";
    }
    // Between battles the last preparation was for the battle just fought; before one, for the next.
    int applied = s == STAGE_FIRST_SETUP || s == STAGE_SETUP ? image.battles : image.battles - 1;
    const char* fault = player_fault(image.player, applied);
    return fault ? fault : player_fault(image.computer, applied);
}

// A bool read from the file as a byte: anything but 0 becomes true.
static void repair_flag(bool& flag) {
    unsigned char byte;
    memcpy(&byte, &flag, 1);
    byte = byte != 0;
    memcpy(&flag, &byte, 1);
}

// Makes one unit record of the image safe to use at its place `home` in the game record: a
// terminated name, figures within the bounds of a load, true booleans, and no reference into the
// writer's memory: an owner or an effect's bearer that was set becomes `owner` or the record itself,
// the other references are cleared.
static void repair_unit(Unit& u, Unit& home, Player* owner) {
    u.name[UNIT_NAME_SIZE - 1] = 0;
    clamp_figures(u);
    repair_flag(u.saved);
    repair_flag(u.banned);
    u.target = nullptr;
    u.cast_target = nullptr;
    u.casting_spell = nullptr;
    if (u.owner) u.owner = owner;
    for (Effect& e : u.effects) {
        if (e.bearer) e.bearer = &home;
    }
}

// The same for every unit record and projectile of one side, `live` being where it will be loaded.
static void repair_player(Player& p, Player& live) {
    p.name[PLAYER_NAME_SIZE - 1] = 0;
    p.enemy = nullptr;
    p.objective = nullptr;
    for (int s = 0; s < MAX_ROSTER; s++) {
        repair_unit(p.parents[s], live.parents[s], &live);
        repair_unit(p.roster[s], live.roster[s], &live);
    }
    for (int r = 0; r < ARMY_ROWS; r++) {
        for (int c = 0; c < ARMY_COLS; c++) repair_unit(p.army[r][c], live.army[r][c], &live);
    }
    for (int i = 0; i < MAX_UNITS; i++) repair_unit(p.units[i], live.units[i], &live);
    for (Projectile& shot : p.projectiles) {
        shot.source = nullptr;
        shot.target = nullptr;
    }
}

// The shop block's references and texts.
static void repair_shop(ShopBlock& shop) {
    for (int i = 0; i < SHOP_OFFERS; i++) repair_unit(shop.offers[i], game.shop_offers[i], nullptr);
    shop.shown_unit = nullptr;
    shop.rolled_name = nullptr;
    shop.selected_unit = nullptr;
    shop.rolled_detail[SHOP_DETAIL_SIZE - 1] = 0;
}

// A save file that is refused: kept aside as "<save>.damaged" so that the next save does not write
// over it and the title no longer offers it, with one line on standard error and one on screen.
static void refuse_damaged_save(const char* fault) {
    char aside[FILE_PATH_SIZE];
    bool kept = snprintf(aside, sizeof aside, "%s.damaged", save_game_path) < (int)sizeof aside &&
                replace_file(save_game_path, aside);
    fprintf(stderr, "Save file is damaged (%s)%s%s\n", fault, kept ? "; it is kept as " : "", kept ? aside : "");
    notice = SaveNotice{true, false, true, {}};
    snprintf(notice.text, sizeof notice.text, "Saved game is damaged (%s) and was not loaded%s%.100s", fault,
             kept ? "; it is kept as " : ".", kept ? file_name_of(aside) : "");
}

// Re-links one side's own references after a load and renews its roster numbering and costs.
void load_player(Player& p) {
    p.units[0].owner = &p;
    p.base = &p.units[0];
    p.tower = &p.units[1];
    p.units[1].owner = &p;
    prepare_roster(p);
}

// Reads the whole file into a buffer and takes it only when it is whole and sound; then no
// reference read from it is ever followed, and a battle about to begin is prepared afresh.
// False, with the game untouched, when the file cannot be read or is refused.
bool load_game() {
    FILE* f = fopen(save_game_path, "rb");
    if (!f) {
        int error = errno;
        fprintf(stderr, "Cannot open save file %s: %s\n", save_game_path, strerror(error));
        notice = SaveNotice{true, false, true, {}};
        snprintf(notice.text, sizeof notice.text, "Saved game cannot be read (%s) and was not loaded.",
                 file_error_words(error));
        return false;
    }
    size_t got = fread(file_bytes, 1, sizeof file_bytes, f);
    bool whole = got == sizeof file_bytes && fgetc(f) == EOF && !ferror(f);
    fclose(f);
    if (whole) {
        memcpy(image.battle_results, file_bytes, sizeof image.battle_results);
        memcpy(&image.battles, file_bytes + FILE_BATTLES_AT, sizeof image.battles);
        memcpy(&image.stage, file_bytes + FILE_STAGE_AT, sizeof image.stage);
        unpack_shop(file_bytes + FILE_SHOP_AT, image.shop);
        unpack_player(file_bytes + FILE_PLAYER_AT, image.player);
        unpack_player(file_bytes + FILE_COMPUTER_AT, image.computer);
    }
    const char* fault = whole ? image_fault() : "wrong size";
    if (fault) {
        refuse_damaged_save(fault);
        return false;
    }

    repair_shop(image.shop);
    repair_player(image.player, game.player);
    repair_player(image.computer, game.computer);

    memcpy(game.battle_results, image.battle_results, sizeof game.battle_results);
    game.battles = image.battles;
    game.stage = (GameStage)image.stage;
    memcpy((void*)&game.shop_offers, &image.shop, SHOP_BLOCK_SIZE);
    memcpy((void*)&game.player, &image.player, sizeof(Player));
    memcpy((void*)&game.computer, &image.computer, sizeof(Player));

    load_player(game.player);
    load_player(game.computer);
    game.player.enemy = &game.computer;
    game.computer.enemy = &game.player;
    game.player.objective = &game.computer.units[1];
    game.computer.objective = &game.player.units[1];

    // The game's own pointers into the pools designate records that have just been replaced.
    forget_pool_pointers();

    // A battle about to begin starts from a fresh preparation, without applying the unlocks again.
    if (game.stage == STAGE_SETUP || game.stage == STAGE_FIRST_SETUP) prepare_battle(true);
    // A save point that a crash or an error interrupted is finished (or undone) before its side
    // files are read; a missing or foreign tree restarts the tree, never the game.
    recover_save_point(save_game_path, save_file_hash(file_bytes, sizeof file_bytes));
    lineage_load();
    mode_load();
    ledger_load(game.battles);
    notice.shown = false;
    campaign_has_save = true;
    kept_battles = game.battles;
    return true;
}
