// kelvo-sim: plays a run of battles between two computer opponents without a window, through the
// whole between-battle cycle, and reports each battle, a summary, a CSV file and a PNG chart.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <csignal>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "battle/ledger.h"
#include "game/game.h"
#include "game/lineage_file.h"
#include "game/platform.h"
#include "game/stages.h"
#include "players/ai.h"
#include "raylib.h"
#include "sim/chart.h"
#include "sim/new_game.h"
#include "sim/record.h"
#include "sim/replay.h"
#include "game/shop.h"
#include "units/lineage.h"

namespace {

const char* const USAGE =
    "Usage: kelvo-sim [options]\n"
    "Plays battles between two computer opponents without a window: the human side is played by\n"
    "the same rules as the computer (the autoplay switch), and between battles both sides go\n"
    "through the whole cycle (result, shop, crossover with the computer's choice of units to keep,\n"
    "mutation, unlocks of the next battle). Prints one line per battle and a summary; the same\n"
    "options give the same output, byte for byte.\n"
    "\n"
    "Options:\n"
    "  --battles N      battles to play, 1 to 2000 (default 20)\n"
    "  --seed S         seed of the starting rosters, 0 to 4294967295 (default 3, the seed of a new\n"
    "                   game)\n"
    "  --reroll         start from four random tier-1 units per side, as the \"Reroll Units\" button\n"
    "                   does, instead of the fixed kinds of a new game\n"
    "  --max-steps N    step cap per battle (default 216000, one hour of game time); a battle still\n"
    "                   undecided then is reported as a stalemate and recorded as a defeat so that\n"
    "                   the cycle can go on\n"
    "  --speed N        simulation steps per frame, 1, 2, 4 or 8 (default 1); as in the game, the\n"
    "                   speed changes only how many steps a frame runs, never the battle\n"
    "  --shop RULE      the human's shop visits: 'skip' leaves at once (default); 'upgrade' buys\n"
    "                   the five \"Upgrade 1 random characteristic\" purchases for the roster units\n"
    "                   from the last slot backwards\n"
    "  --normal         normal mode (default easy mode, in which both opponents forfeit 125 money\n"
    "                   at every buying turn)\n"
    "  --csv FILE       also write one CSV row per battle to FILE; after the notes come the battle\n"
    "                   ledger's columns player_damage_dealt, computer_damage_dealt (hp the side's\n"
    "                   units, buildings, spells and explosions took from the enemy),\n"
    "                   player_hp_lost, computer_hp_lost (all hp the side lost),\n"
    "                   player_hp_lost_own, computer_hp_lost_own (hp lost to the side's own causes,\n"
    "                   such as a negative regeneration), player_mvp_slot, computer_mvp_slot (the\n"
    "                   roster slot 0-11 that dealt the most damage, -1 when none did)\n"
    "  --units-csv FILE also write the ledger of every battle to FILE: one row per battle, side\n"
    "                   (player, computer) and row (roster slot 0-11, base, tower, spells: ticks\n"
    "                   of effects whose caster had died, explosions: blasts whose source was gone,\n"
    "                   other: the side's own causes) with the columns battle, side, row, name,\n"
    "                   spawned, dealt_normal, dealt_pierce, dealt_magic, dealt_siege, dealt_spell,\n"
    "                   dealt_own, dealt_total, taken, shield_absorbed, armour_removed, healing,\n"
    "                   kills, deaths, money_spent (less refunds) and casts_<spell> for each spell\n"
    "                   (heal, slow, lighting_curse, dispell, poison, fireball, magic_shield,\n"
    "                   silence, dirt_nova, arcane_shield)\n"
    "  --chart FILE     also draw a PNG chart of battle lengths and army sizes to FILE (.png)\n"
    "  --lineage FILE   also write the Player's family tree as CSV to FILE: one row per generation\n"
    "                   and unit (slots 0 to 11, parent slots of the generation before, -1 for none),\n"
    "                   with its figures, origin, battle figures and mutation and shop changes\n"
    "  --quiet          keep the game's own log lines (waves, the computer's purchases) out of the\n"
    "                   output; only the simulator's lines are printed\n"
    "  --timing         print the wall-clock time of the run to standard error\n"
    "  --replay FILE    instead of a run: re-simulate the replay FILE, print its outcome and final\n"
    "                   hash, exit 0 when they are the recorded ones, 3 when not, 1 when refused\n"
    "  --record-replay FILE  instead of a run: record the first battle of a new game with a fixed\n"
    "                   hand of the player's commands and write its replay to FILE\n"
    "  --help           show this text\n"
    "\n"
    "Report: per battle the winner (or stalemate), waves, game time, steps, kills and losses,\n"
    "the peak unit pool (slots in use at the end of a step, base and tower included, of 512) and\n"
    "projectile pool (of 2048) of each side, explosions made and the most alive at once (of 1024),\n"
    "towers lost, and notes on anything unusual (a full pool, wave spawns lost to it, a stalemate,\n"
    "both bases down). Pairs of numbers are Player/Computer.\n"
    "\n"
    "The game's save file goes to a temporary folder that is removed at the end; nothing is\n"
    "written to the working directory.\n"
    "Exit status: 0 done, 1 a file or the output could not be written, 2 bad options; after Ctrl-C\n"
    "or SIGTERM the temporary folder is removed and the program ends by that signal.\n";

enum ShopRule { SHOP_SKIP, SHOP_UPGRADE };

struct Options {
    int battles = 20;
    uint32_t seed = 3;
    bool reroll = false;
    int64_t max_steps = 216000;
    int speed = 1;
    ShopRule shop = SHOP_SKIP;
    bool normal = false;
    std::string csv;
    std::string units_csv;
    std::string chart;
    std::string lineage;
    bool quiet = false;
    bool timing = false;
    bool help = false;
};

// Reads a whole decimal number within [lo, hi]; false for anything else.
bool parse_number(const std::string& text, long long lo, long long hi, long long& out) {
    if (text.empty() || text.size() > 19) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    errno = 0;
    long long v = strtoll(text.c_str(), nullptr, 10);
    if (errno != 0 || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Fills `o` from the command line; on a bad option returns false with the reason in `error`.
bool parse_options(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        std::string name = arg, value;
        bool inline_value = false;
        size_t eq = arg.find('=');
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inline_value = true;
        }
        bool takes_value = name == "--battles" || name == "--seed" || name == "--max-steps" || name == "--speed" ||
                           name == "--shop" || name == "--csv" || name == "--units-csv" || name == "--chart" ||
                           name == "--lineage";
        bool is_flag = name == "--reroll" || name == "--normal" || name == "--quiet" || name == "--timing" ||
                       name == "--help" || name == "-h";
        if (!takes_value && !is_flag) {
            error = "unknown option '" + arg + "'";
            return false;
        }
        if (is_flag) {
            if (inline_value) {
                error = "option " + name + " takes no value";
                return false;
            }
            if (name == "--reroll") o.reroll = true;
            if (name == "--normal") o.normal = true;
            if (name == "--quiet") o.quiet = true;
            if (name == "--timing") o.timing = true;
            if (name == "--help" || name == "-h") o.help = true;
            continue;
        }
        if (!inline_value) {
            if (i + 1 >= argc) {
                error = "option " + name + " needs a value";
                return false;
            }
            value = argv[++i];
        }
        long long n = 0;
        if (name == "--battles") {
            if (!parse_number(value, 1, 2000, n)) {
                error = "--battles wants a whole number from 1 to 2000, not '" + value + "'";
                return false;
            }
            o.battles = (int)n;
        } else if (name == "--seed") {
            if (!parse_number(value, 0, 4294967295LL, n)) {
                error = "--seed wants a whole number from 0 to 4294967295, not '" + value + "'";
                return false;
            }
            o.seed = (uint32_t)n;
        } else if (name == "--max-steps") {
            if (!parse_number(value, 1, 1000000000LL, n)) {
                error = "--max-steps wants a whole number from 1 to 1000000000, not '" + value + "'";
                return false;
            }
            o.max_steps = n;
        } else if (name == "--speed") {
            if (!parse_number(value, 1, 8, n) || (n != 1 && n != 2 && n != 4 && n != 8)) {
                error = "--speed wants 1, 2, 4 or 8, not '" + value + "'";
                return false;
            }
            o.speed = (int)n;
        } else if (name == "--shop") {
            if (value != "skip" && value != "upgrade") {
                error = "--shop wants 'skip' or 'upgrade', not '" + value + "'";
                return false;
            }
            o.shop = value == "skip" ? SHOP_SKIP : SHOP_UPGRADE;
        } else if (value.empty()) {
            error = "option " + name + " needs a file name";
            return false;
        } else if (name == "--csv") {
            o.csv = value;
        } else if (name == "--units-csv") {
            o.units_csv = value;
        } else if (name == "--lineage") {
            o.lineage = value;
        } else {
            if (value.size() < 4 || value.compare(value.size() - 4, 4, ".png") != 0) {
                error = "--chart writes a PNG file: its name must end in .png, not '" + value + "'";
                return false;
            }
            o.chart = value;
        }
    }
    return true;
}

// The signal (SIGINT or SIGTERM) that asked the run to stop; 0 while none has. The handler only
// sets it: the run stops between two steps, removes its temporary folder and then ends by the
// same signal, as the shell expects of an interrupted program.
volatile sig_atomic_t stop_signal = 0;

void note_stop_signal(int sig) { stop_signal = sig; }

// Catches SIGINT and SIGTERM with note_stop_signal, except one the caller ignores (a run started
// in the background by a shell, or under nohup, keeps ignoring it). Without SA_RESTART, so that a
// write blocked on a full pipe returns instead of holding the run past the signal. Windows has
// only signal(), which serves Ctrl-C the same way.
void catch_stop_signals() {
    for (int sig : {SIGINT, SIGTERM}) {
#ifdef _WIN32
        if (signal(sig, note_stop_signal) == SIG_IGN) signal(sig, SIG_IGN);
#else
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        struct sigaction sa {};
        sa.sa_handler = note_stop_signal;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
#endif
    }
}

// A temporary folder that the game's save file points into while the run lasts.
class SaveScratch {
public:
    // Makes the folder and points the save file name into it; false when it cannot be made.
    bool open() {
        char dir[4200];
        if (!make_temp_folder("kelvo-sim-", dir, sizeof dir)) return false;
        dir_ = dir;
        path_ = dir_ + "/game.save";
        save_game_path = path_.c_str();
        return true;
    }
    // Removes every file the save points left in the folder (the save, its side files, the commit
    // record, temporary files), then the folder. Safe to call more than once.
    void remove_all() {
        if (dir_.empty()) return;
        if (DIR* d = opendir(dir_.c_str())) {
            while (dirent* e = readdir(d)) {
                if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) remove((dir_ + "/" + e->d_name).c_str());
            }
            closedir(d);
        }
        remove_folder(dir_.c_str());
        dir_.clear();
    }
    ~SaveScratch() { remove_all(); }

private:
    std::string dir_;
    std::string path_;
};

// A new game as start-up leaves it, with the rosters of the chosen seed (seed 3 without a reroll
// is exactly a new game), then the first setup entered and left with "Fight!".
void start_game(const Options& o) {
    headless_new_game();
    if (o.reroll) {
        roll_units((int)o.seed, true); // the "Reroll Units" button: the battle stays as prepared
    } else if (o.seed != 3) {
        roll_units((int)o.seed, false);
        prepare_battle(false);
    }
    game.autoplay = true;
    game.normal_mode = o.normal;
    game.sim_speed = o.speed;
    set_stage(STAGE_FIRST_SETUP);
    set_stage(STAGE_BATTLE);
}

// Occupied cells of a side's army grid.
int army_cells(const Player& p) {
    int n = 0;
    for (const auto& row : p.army) {
        for (const Unit& cell : row) n += cell.id != 0;
    }
    return n;
}

// Adds `text` to the battle's notes.
void add_note_text(BattleRecord& r, const std::string& text) {
    if (!r.notes.empty()) r.notes += "; ";
    r.notes += text;
}

// Plays the prepared battle step by step, with the fallen-base test between steps as the battle
// stage has it (the speed only groups the steps into frames, so it changes nothing here), until a
// base falls or the step cap is reached, and gathers what the record reports.
BattleRecord play_battle(const Options& o, int index) {
    BattleRecord r{};
    r.index = index;
    Player* sides[2] = {&game.player, &game.computer};
    bool units_full[2] = {false, false}, shots_full = false, explosions_full = false, notes_full = false;
    for (;;) {
        if (stop_signal) return r;
        r.both_bases_down = game.player.units[0].hp <= 0 && game.computer.units[0].hp <= 0;
        if (end_battle_if_decided()) {
            r.winner = game.battle_results[game.battles - 1] == 1 ? WIN_PLAYER : WIN_COMPUTER;
            break;
        }
        if (r.steps >= o.max_steps) {
            // No result within the cap: a defeat keeps the cycle going; the line says stalemate.
            r.winner = WIN_NONE;
            record_battle(game.computer);
            set_stage(STAGE_POST_BATTLE);
            break;
        }
        int round_before = game.round;
        int units_before[2] = {game.player.nunits, game.computer.nunits};
        game.step_dt = 1.0f / 60.0f;
        simulation_step();
        r.steps++;
        // A wave spawns after the dead have left, so the pool then holds only the living.
        if (game.round != round_before) {
            for (int s = 0; s < 2; s++) {
                int cut = units_before[s] + army_cells(*sides[s]) - MAX_UNITS;
                if (cut > 0) r.units_cut[s] += cut;
            }
        }
        for (int s = 0; s < 2; s++) {
            const Player& p = *sides[s];
            if (p.nunits > r.peak_units[s]) r.peak_units[s] = p.nunits;
            if (p.nprojectiles > r.peak_projectiles[s]) r.peak_projectiles[s] = p.nprojectiles;
            units_full[s] = units_full[s] || p.nunits >= MAX_UNITS;
            shots_full = shots_full || p.nprojectiles >= MAX_PROJECTILES;
        }
        for (int e = 0; e < game.nexplosions; e++) r.explosions += game.explosions[e].start_time == game.now;
        if (game.nexplosions > r.peak_explosions) r.peak_explosions = game.nexplosions;
        if (game.nnotes > r.peak_notes) r.peak_notes = game.nnotes;
        explosions_full = explosions_full || game.nexplosions >= MAX_EXPLOSIONS;
        notes_full = notes_full || game.nnotes >= MAX_NOTES;
    }
    r.waves = game.round;
    r.seconds = (double)game.now / 1e9;
    for (int s = 0; s < 2; s++) {
        r.kills[s] = sides[s]->kills;
        r.losses[s] = sides[s]->losses;
        r.towers_fallen[s] = sides[s]->units[1].hp <= 0;
    }

    if (r.winner == WIN_NONE) add_note_text(r, "stalemate: no base fell within the step cap");
    if (r.both_bases_down) add_note_text(r, "both bases down (counted as a defeat)");
    for (int s = 0; s < 2; s++) {
        if (r.units_cut[s] > 0)
            add_note_text(r, std::string(sides[s]->name) + " unit pool full, " + std::to_string(r.units_cut[s]) +
                                 " spawns lost");
        else if (units_full[s])
            add_note_text(r, std::string(sides[s]->name) + " unit pool full");
    }
    if (shots_full) add_note_text(r, "projectile pool full");
    if (explosions_full) add_note_text(r, "explosion pool full");
    if (notes_full) add_note_text(r, "note pool full");
    if (r.notes.empty()) r.notes = "-";
    return r;
}

// The human's shop visit by the fixed rule: "Upgrade 1 random characteristic" on the roster units
// from the last slot backwards, as many times as the visit allows.
void play_shop(const Options& o) {
    if (o.shop != SHOP_UPGRADE) return;
    Player& p = game.player;
    for (int k = 0; k < game.shop_max_purchases && p.nroster > 0; k++) {
        select_shop_unit(&p.roster[p.nroster - 1 - k % p.nroster]);
        pick_shop_action(SHOP_RANDOM_UPGRADE);
        shop_buy(p);
    }
}

// From the result to the next battle's "Fight!": the post-battle button (with the cutscene or the
// finale when they come), the shop, the crossover with the human's units kept by the computer's
// rule, the mutation screen's "Next Battle!", and the setup.
void between_battles(const Options& o) {
    GameStage next = get_next_stage().stage;
    set_stage(next);
    if (next == STAGE_CUTSCENE || next == STAGE_FINALE) set_stage(STAGE_SHOP);
    play_shop(o);
    set_stage(STAGE_CROSSOVER);
    crossover_ai(game.player);
    set_stage(STAGE_MUTATION);
    set_stage(STAGE_SETUP);
    set_stage(STAGE_BATTLE);
}

// The winner as the report names it.
const char* winner_name(SimWinner w) { return w == WIN_PLAYER ? "Player" : w == WIN_COMPUTER ? "Computer" : "stalemate"; }

// The report line of one battle.
void print_battle(FILE* out, const BattleRecord& r) {
    fprintf(out,
            "battle %3d  %-9s  waves %3d  time %7.1f s  steps %7lld  kills %4d/%-4d  losses %4d/%-4d  "
            "peak units %3d/%-3d  peak shots %4d/%-4d  explosions %lld (peak %d)  towers lost %d/%d  notes: %s\n",
            r.index, winner_name(r.winner), r.waves, r.seconds, (long long)r.steps, r.kills[0], r.kills[1],
            r.losses[0], r.losses[1], r.peak_units[0], r.peak_units[1], r.peak_projectiles[0],
            r.peak_projectiles[1], (long long)r.explosions, r.peak_explosions, r.towers_fallen[0] ? 1 : 0,
            r.towers_fallen[1] ? 1 : 0, r.notes.c_str());
}

// The closing summary over all battles of the run.
void print_summary(FILE* out, const Options& o, const std::vector<BattleRecord>& all) {
    int wins[3] = {0, 0, 0};
    int min_waves = INT_MAX, max_waves = 0;
    double sum_waves = 0, sum_time = 0, min_time = 1e300, max_time = 0;
    long long steps = 0;
    int peak_units[2] = {0, 0}, peak_shots[2] = {0, 0}, peak_explosions = 0, peak_notes = 0;
    int units_full = 0, cut = 0, shots_full = 0, explosions_full = 0, notes_full = 0;
    for (const BattleRecord& r : all) {
        wins[r.winner]++;
        min_waves = std::min(min_waves, r.waves);
        max_waves = std::max(max_waves, r.waves);
        sum_waves += r.waves;
        min_time = std::min(min_time, r.seconds);
        max_time = std::max(max_time, r.seconds);
        sum_time += r.seconds;
        steps += r.steps;
        for (int s = 0; s < 2; s++) {
            peak_units[s] = std::max(peak_units[s], r.peak_units[s]);
            peak_shots[s] = std::max(peak_shots[s], r.peak_projectiles[s]);
        }
        peak_explosions = std::max(peak_explosions, r.peak_explosions);
        peak_notes = std::max(peak_notes, r.peak_notes);
        units_full += r.peak_units[0] >= MAX_UNITS || r.peak_units[1] >= MAX_UNITS || r.units_cut[0] + r.units_cut[1] > 0;
        cut += r.units_cut[0] + r.units_cut[1];
        shots_full += r.peak_projectiles[0] >= MAX_PROJECTILES || r.peak_projectiles[1] >= MAX_PROJECTILES;
        explosions_full += r.peak_explosions >= MAX_EXPLOSIONS;
        notes_full += r.peak_notes >= MAX_NOTES;
    }
    int n = (int)all.size();
    fprintf(out, "summary: seed %u, %d battles: Player won %d, Computer won %d, stalemates %d\n", o.seed, n,
            wins[WIN_PLAYER], wins[WIN_COMPUTER], wins[WIN_NONE]);
    fprintf(out, "  waves min %d avg %.1f max %d; game time min %.1f avg %.1f max %.1f s; %lld steps in all\n",
            min_waves, sum_waves / n, max_waves, min_time, sum_time / n, max_time, steps);
    fprintf(out,
            "  peak units %d/%d (of %d), peak shots %d/%d (of %d), peak explosions %d (of %d), peak notes %d (of %d)\n",
            peak_units[0], peak_units[1], (int)MAX_UNITS, peak_shots[0], peak_shots[1], (int)MAX_PROJECTILES,
            peak_explosions, (int)MAX_EXPLOSIONS, peak_notes, (int)MAX_NOTES);
    fprintf(out,
            "  pools full: units in %d battles (%d spawns lost), projectiles in %d, explosions in %d, notes in %d\n",
            units_full, cut, shots_full, explosions_full, notes_full);
}

const char* const CSV_HEADER =
    "battle,winner,waves,steps,game_seconds,kills_player,kills_computer,losses_player,losses_computer,"
    "peak_units_player,peak_units_computer,peak_projectiles_player,peak_projectiles_computer,explosions,"
    "peak_explosions,peak_notes,spawns_lost_player,spawns_lost_computer,tower_lost_player,tower_lost_computer,"
    "notes,player_damage_dealt,computer_damage_dealt,player_hp_lost,computer_hp_lost,player_hp_lost_own,"
    "computer_hp_lost_own,player_mvp_slot,computer_mvp_slot\n";

const char* const UNITS_CSV_HEADER =
    "battle,side,row,name,spawned,dealt_normal,dealt_pierce,dealt_magic,dealt_siege,dealt_spell,dealt_own,"
    "dealt_total,taken,shield_absorbed,armour_removed,healing,kills,deaths,money_spent,casts_heal,casts_slow,"
    "casts_lighting_curse,casts_dispell,casts_poison,casts_fireball,casts_magic_shield,casts_silence,"
    "casts_dirt_nova,casts_arcane_shield\n";

// The battle's headline figures of one side from the ledger.
struct SideLedger {
    double dealt = 0;   // hp the enemy lost to this side
    double lost = 0;    // all hp this side lost
    double lost_own = 0;
    int mvp = -1;
};

SideLedger side_ledger(int s) {
    SideLedger out;
    const LedgerSide& side = ledger.sides[s];
    double best = 0;
    for (int r = 0; r < LEDGER_ROWS; r++) {
        const LedgerFigures& f = side.rows[r];
        out.lost += f.taken;
        if (r == LEDGER_OTHER) continue;
        double d = ledger_dealt(f);
        out.dealt += d;
        if (r < MAX_ROSTER && d > best) {
            best = d;
            out.mvp = r;
        }
    }
    out.lost_own = side.rows[LEDGER_OTHER].dealt[LEDGER_UNTYPED];
    return out;
}

// The ledger's columns appended to a battle's CSV row.
void write_csv_ledger(FILE* f) {
    SideLedger p = side_ledger(0), c = side_ledger(1);
    fprintf(f, ",%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%d,%d", p.dealt, c.dealt, p.lost, c.lost, p.lost_own, c.lost_own,
            p.mvp, c.mvp);
}

// Every row of both sides' ledgers for the battle just played.
void write_units_csv(FILE* f, int battle) {
    static const char* const special[] = {"base", "tower", "spells", "explosions", "other"};
    for (int s = 0; s < LEDGER_SIDES; s++) {
        for (int r = 0; r < LEDGER_ROWS; r++) {
            const LedgerFigures& x = ledger.sides[s].rows[r];
            char row[16];
            snprintf(row, sizeof row, "%s", r < MAX_ROSTER ? std::to_string(r).c_str() : special[r - MAX_ROSTER]);
            const char* name = r < MAX_ROSTER ? ledger.slot_names[s][r] : "";
            fprintf(f, "%d,%s,%s,\"%s\",%d", battle, s == 0 ? "player" : "computer", row, name, x.spawned);
            for (double d : x.dealt) fprintf(f, ",%.3f", d);
            fprintf(f, ",%.3f,%.3f,%.3f,%.3f,%.3f,%d,%d,%d", ledger_dealt(x), x.taken, x.shield_absorbed,
                    x.armour_removed, x.healing, x.kills, x.deaths, x.money_spent);
            for (int k = 1; k < SPELL_COUNT; k++) fprintf(f, ",%d", x.casts[k]);
            fputc('\n', f);
        }
    }
}

// One CSV row; the notes are quoted (they hold no quotes of their own); the ledger's columns follow.
void write_csv_row(FILE* f, const BattleRecord& r) {
    fprintf(f, "%d,%s,%d,%lld,%.3f,%d,%d,%d,%d,%d,%d,%d,%d,%lld,%d,%d,%d,%d,%d,%d,\"%s\"", r.index,
            winner_name(r.winner), r.waves, (long long)r.steps, r.seconds, r.kills[0], r.kills[1], r.losses[0],
            r.losses[1], r.peak_units[0], r.peak_units[1], r.peak_projectiles[0], r.peak_projectiles[1],
            (long long)r.explosions, r.peak_explosions, r.peak_notes, r.units_cut[0], r.units_cut[1],
            r.towers_fallen[0] ? 1 : 0, r.towers_fallen[1] ? 1 : 0, r.notes.c_str());
    write_csv_ledger(f);
    fputc('\n', f);
}

const char* const LINEAGE_CSV_HEADER =
    "generation,after_battles,slot,line_ended,name,tier,kind,origin,parent_a,parent_b,dmg_type,armor_type,hp,"
    "dmg_min,dmg_max,attacks_per_second,attack_range,armor,mana,cost,spells,battles,damage_dealt,kills,deaths,"
    "changes\n";

// A text field of the CSV: quoted, inner quotes doubled.
void write_csv_text(FILE* f, const char* text) {
    fputc('"', f);
    for (const char* c = text; *c; c++) {
        if (*c == '"') fputc('"', f);
        fputc(*c, f);
    }
    fputc('"', f);
}

// One row of the lineage CSV.
void write_lineage_row(FILE* f, const LineageGeneration& g, const LineageUnit& e) {
    static const char* const kinds[KIND_COUNT] = {"melee", "ranged", "caster"};
    fprintf(f, "%d,%d,%d,%d,", g.number, g.battle, e.slot, e.ended);
    write_csv_text(f, e.name);
    fprintf(f, ",%d,%s,", e.tier, kinds[e.kind % KIND_COUNT]);
    write_csv_text(f, lineage_origin_name(e.origin));
    fprintf(f, ",%d,%d,%s,%s,%.3f,%.3f,%.3f,%.4f,%.f,%d,%.3f,%d,", e.parent_a, e.parent_b, dmg_type_names[e.dmg_type],
            armor_type_names[e.armor_type], (double)e.max_hp, (double)e.dmg_min, (double)e.dmg_max,
            e.attack_interval_ms > 0 ? 1000.0 / (double)e.attack_interval_ms : 0.0, (double)e.attack_range, e.armor,
            (double)e.max_mana, e.cost);
    char spells[128] = "";
    for (const Spell& s : e.spells) {
        if (s.type <= SPELL_NONE || s.type >= SPELL_COUNT) continue;
        size_t used = strlen(spells);
        snprintf(spells + used, sizeof spells - used, "%s%s", used ? "; " : "", spell_info[s.type].name);
    }
    write_csv_text(f, spells);
    fprintf(f, ",%d,%.3f,%d,%d,", e.battles, e.damage_dealt, e.kills, e.deaths);
    write_csv_text(f, e.changes);
    fputc('\n', f);
}

// The human side's family tree as CSV: every kept generation, its slots, then its ended lines.
// False when a write or the close failed (errno says why).
bool write_lineage_csv(const char* path) {
    FILE* f = fopen(path, "wb");
    if (!f) return false;
    fputs(LINEAGE_CSV_HEADER, f);
    for (int i = 0; i < lineage[0].count; i++) {
        const LineageGeneration& g = *lineage_generation(0, i);
        for (int k = 0; k < g.nslots; k++) write_lineage_row(f, g, g.slots[k]);
        for (int k = 0; k < g.nended; k++) write_lineage_row(f, g, g.ended[k]);
    }
    bool written = fflush(f) == 0 && !ferror(f);
    int error = errno;
    bool closed = fclose(f) == 0;
    if (!written) errno = error;
    return written && closed;
}

// Flushes `f` and says whether every write to it so far went through; false with errno set when
// one failed (a full disk, a full or closed pipe). A write that failed before the flush left its
// reason in errno, so callers clear errno before the writes they check.
bool flushed(FILE* f) {
    if (fflush(f) != 0) return false;
    if (!ferror(f)) return true;
    if (errno == 0) errno = EIO;
    return false;
}

// Checks before the run that a file the run writes only at its end can be written at `path`:
// opens it for appending, which leaves an existing file as it was, and removes it again when it
// was not there before. False with errno set when it cannot be opened.
bool can_write(const std::string& path) {
    struct stat st;
    bool existed = stat(path.c_str(), &st) == 0;
    FILE* f = fopen(path.c_str(), "ab");
    if (!f) return false;
    fclose(f);
    if (!existed) remove(path.c_str());
    return true;
}

// With --quiet the game's own output goes to /dev/null and the simulator writes to a duplicate of
// the original standard output; otherwise both share standard output.
FILE* open_output(bool quiet) {
    if (!quiet) return stdout;
    fflush(stdout);
    int copy = dup(STDOUT_FILENO);
    int null_fd = open(null_device(), O_WRONLY);
    if (copy < 0 || null_fd < 0) return nullptr;
    dup2(null_fd, STDOUT_FILENO);
    close(null_fd);
    FILE* out = fdopen(copy, "wb");
    if (out) set_binary_mode(out);
    return out;
}

// Says on standard error that `what` could not be written, with the system's reason.
void report_write_failure(const char* what, int error) {
    fprintf(stderr, "kelvo-sim: cannot write %s: %s\n", what, strerror(error ? error : EIO));
}

// Ends the program by the signal that stopped the run, once its temporary folder is gone.
[[noreturn]] void end_by_signal(SaveScratch& scratch, int sig) {
    scratch.remove_all();
    fprintf(stderr, "kelvo-sim: stopped by %s; the temporary save folder was removed\n",
            sig == SIGINT ? "Ctrl-C (SIGINT)" : "SIGTERM");
    signal(sig, SIG_DFL);
    raise(sig);
    _exit(128 + sig);
}

} // namespace

// Reads the options, plays the run and writes the report, the CSV file and the chart. Every write
// is checked, and so is every close: a full disk or a full standard output ends the run with a
// message and status 1, never with a cut file and status 0.
int main(int argc, char** argv) {
    int replayed = sim_replay_option(argc, argv);
    if (replayed >= 0) return replayed;
    Options o;
    std::string error;
    if (!parse_options(argc, argv, o, error)) {
        fprintf(stderr, "kelvo-sim: %s\nTry 'kelvo-sim --help' for the options.\n", error.c_str());
        return 2;
    }
    if (o.help) {
        errno = 0;
        fputs(USAGE, stdout);
        if (flushed(stdout)) return 0;
        report_write_failure("the standard output", errno);
        return 1;
    }
    SetTraceLogLevel(LOG_WARNING); // raylib would log the chart's export on standard output
    set_binary_mode(stdout);       // the same bytes on every system

    // The chart and the family tree are written after the run: a path that cannot take them is
    // found now, not after minutes of battles.
    for (const std::string* path : {&o.chart, &o.lineage}) {
        if (!path->empty() && !can_write(*path)) {
            report_write_failure(path->c_str(), errno);
            return 1;
        }
    }
    FILE* csv = nullptr;
    if (!o.csv.empty()) {
        csv = fopen(o.csv.c_str(), "wb");
        if (!csv) {
            report_write_failure(o.csv.c_str(), errno);
            return 1;
        }
        fputs(CSV_HEADER, csv);
    }
    FILE* units_csv = nullptr;
    if (!o.units_csv.empty()) {
        units_csv = fopen(o.units_csv.c_str(), "wb");
        if (!units_csv) {
            report_write_failure(o.units_csv.c_str(), errno);
            if (csv) fclose(csv);
            return 1;
        }
        fputs(UNITS_CSV_HEADER, units_csv);
    }
    catch_stop_signals(); // before the temporary folder exists, so that no signal can leave it behind
    SaveScratch scratch;
    if (!scratch.open()) {
        fprintf(stderr, "kelvo-sim: cannot make a temporary folder for the save file: %s\n", strerror(errno));
        return 1;
    }
    FILE* out = open_output(o.quiet);
    if (!out) {
        fprintf(stderr, "kelvo-sim: cannot set up --quiet: %s\n", strerror(errno));
        return 1;
    }

    // The first failed write: what it went to and the system's reason; the run stops there.
    const char* failed = nullptr;
    int failed_error = 0;
    auto check = [&](FILE* f, const char* what) {
        if (failed) return;
        if (flushed(f)) {
            errno = 0; // the next writes start with no reason left over
            return;
        }
        failed = what;
        failed_error = errno;
    };

    errno = 0;
    fprintf(out, "kelvo-sim: seed %u, %d battles, step cap %lld, speed %d, shop %s, %s mode, %s rosters\n", o.seed,
            o.battles, (long long)o.max_steps, o.speed, o.shop == SHOP_SKIP ? "skipped" : "upgrade rule",
            o.normal ? "normal" : "easy", o.reroll ? "rerolled" : "fixed-kind");
    check(out, "the standard output");

    auto start = std::chrono::steady_clock::now();
    std::vector<BattleRecord> all;
    if (!failed) start_game(o);
    for (int b = 1; b <= o.battles && !failed && !stop_signal; b++) {
        if (b > 1) between_battles(o);
        all.push_back(play_battle(o, b));
        if (stop_signal) break;
        check(stdout, "the standard output"); // the game's own lines
        errno = 0;
        print_battle(out, all.back());
        check(out, "the standard output");
        if (csv) {
            write_csv_row(csv, all.back());
            check(csv, o.csv.c_str());
        }
        if (units_csv) {
            write_units_csv(units_csv, b);
            check(units_csv, o.units_csv.c_str());
        }
    }
    if (stop_signal) end_by_signal(scratch, stop_signal);
    if (!failed) {
        errno = 0;
        print_summary(out, o, all);
        check(out, "the standard output");
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    int status = 0;
    if (failed) {
        report_write_failure(failed, failed_error);
        status = 1;
    }
    for (auto [f, path] : {std::make_pair(csv, &o.csv), std::make_pair(units_csv, &o.units_csv)}) {
        if (f && fclose(f) != 0 && status == 0) {
            report_write_failure(path->c_str(), errno);
            status = 1;
        }
    }
    if (status == 0 && !o.lineage.empty()) {
        struct stat st;
        if (stat(lineage_path(), &st) == 0)
            fprintf(out, "lineage: %d generations of the Player kept, side file game.lineage %lld bytes\n",
                    lineage[0].count, (long long)st.st_size);
        if (!write_lineage_csv(o.lineage.c_str())) {
            report_write_failure(o.lineage.c_str(), errno);
            status = 1;
        }
    }
    if (status == 0 && !o.chart.empty() && !write_chart(o.chart.c_str(), all, o.seed)) {
        fprintf(stderr, "kelvo-sim: cannot write the chart %s\n", o.chart.c_str());
        status = 1;
    }
    if (o.timing) {
        long long steps = 0;
        for (const BattleRecord& r : all) steps += r.steps;
        fprintf(stderr, "kelvo-sim: %.2f s wall time for %lld steps (%.1f us per step with the cycle)\n", wall, steps,
                steps ? wall * 1e6 / (double)steps : 0.0);
    }
    // The last lines on standard output and its close: a full disk may report only there.
    errno = 0;
    bool out_ok = flushed(out) && flushed(stdout);
    int out_error = errno;
    if (out != stdout && fclose(out) != 0 && out_ok) {
        out_ok = false;
        out_error = errno;
    }
    if (fclose(stdout) != 0 && out_ok) {
        out_ok = false;
        out_error = errno;
    }
    if (!out_ok && status == 0) {
        report_write_failure("the standard output", out_error);
        status = 1;
    }
    scratch.remove_all();
    if (stop_signal) end_by_signal(scratch, stop_signal);
    return status;
}
