// A new game as start-up leaves it (players named and linked, seed-3 rosters, first battle
// prepared) without a window, and a scratch folder for the save file.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "game/game.h"
#include "game/stages.h"

namespace game_start {

// The windowless part of start-up on a clean record: what the game holds when the title opens.
inline void new_game() {
    reset_game();
    init_game_state();
}

// A side and the battle clock as prepare_battle leaves them.
inline void expect_prepared(const Player& p) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(p.money, 300);
    EXPECT_EQ(p.income, 10);
    EXPECT_EQ(p.total_income, 0);
    EXPECT_EQ(p.income_upgrades, 0);
    EXPECT_EQ(p.tier, 1);
    EXPECT_EQ(p.units[0].hp, p.units[0].max_hp);
    EXPECT_EQ(p.units[1].hp, p.units[1].max_hp);
    EXPECT_EQ(p.army_size, 0);
    for (const auto& row : p.army) {
        for (const Unit& cell : row) EXPECT_EQ(cell.id, 0);
    }
    EXPECT_EQ(p.nunits, 2);
    EXPECT_EQ(p.nprojectiles, 0);
    EXPECT_EQ(p.kills, 0);
    EXPECT_EQ(p.losses, 0);
    EXPECT_EQ(p.objective, &p.enemy->units[1]);
    EXPECT_EQ(game.now, 0u);
    EXPECT_EQ(game.round, 0);
    EXPECT_EQ(game.round_length, 3000000000u);
    EXPECT_EQ(game.next_round_at, 3000000000u);
}

// A fresh folder that save_game_path points into while the object lives; under /tmp, or in memory
// (/dev/shm where there is one) for tests that write thousands of files.
class SaveDir {
public:
    explicit SaveDir(bool in_memory = false) {
        std::string pattern = in_memory && access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        pattern += "/kelvo-save-XXXXXX";
        dir_ = mkdtemp(&pattern[0]);
        path_ = dir_ + "/game.save";
        previous_ = save_game_path;
        save_game_path = path_.c_str();
    }
    ~SaveDir() {
        save_game_path = previous_;
        std::string cmd = "rm -rf '" + dir_ + "'";
        (void)!system(cmd.c_str());
    }
    const std::string& dir() const { return dir_; }
    const std::string& path() const { return path_; }

private:
    std::string dir_;
    std::string path_;
    const char* previous_;
};

// The temporary file the game writes `path` through: its name carries the process number.
inline std::string temp_name(const std::string& path) { return path + "." + std::to_string(getpid()) + ".tmp"; }

// The whole content of a file; empty when it cannot be read.
inline std::vector<unsigned char> read_file(const std::string& path) {
    std::vector<unsigned char> bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return bytes;
    unsigned char chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    fclose(f);
    return bytes;
}

// Writes `size` bytes as the whole content of a file.
inline void write_file(const std::string& path, const void* data, size_t size) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    ASSERT_EQ(fwrite(data, 1, size, f), size);
    ASSERT_EQ(fclose(f), 0);
}

// True when every reference of a unit record is cleared or points where a loaded game may point:
// its owner is null or `owner`, an effect is borne by the unit itself.
inline bool unit_references_ok(const Unit& u, const Player* owner) {
    if (u.target || u.cast_target || u.casting_spell || (u.owner && u.owner != owner)) return false;
    for (const Effect& e : u.effects) {
        if (e.bearer && e.bearer != &u) return false;
    }
    return true;
}

// The first inconsistency of a game just loaded from a file, or an empty text: the stage and the
// counts are in range and no pointer designates anything but its own record, its side or the enemy.
inline std::string loaded_state_problem() {
    GameStage s = game.stage;
    if (s != STAGE_FIRST_SETUP && s != STAGE_SETUP && s != STAGE_SHOP && s != STAGE_CROSSOVER && s != STAGE_MUTATION)
        return "stage";
    if (game.battles < 0 || game.battles >= MAX_BATTLES) return "battles";
    if (game.shop_shown_unit || game.shop_selected_unit || game.shop_rolled_name) return "shop references";
    for (const Unit& offer : game.shop_offers) {
        if (!unit_references_ok(offer, nullptr)) return "shop offer references";
    }
    if (game.hovered_unit || game.inspected_unit || game.dragged_roster_unit || game.dragged_army_unit ||
        game.hovered_roster_unit || game.hovered_army_unit || game.leader)
        return "game references";
    for (Player* p : {&game.player, &game.computer}) {
        Player* e = p == &game.player ? &game.computer : &game.player;
        std::string side = p == &game.player ? "player " : "computer ";
        if (p->nroster < 0 || p->nroster > MAX_ROSTER || p->nunits < 2 || p->nunits > MAX_UNITS ||
            p->first_army_unit != 2 || p->nprojectiles < 0 || p->nprojectiles > MAX_PROJECTILES ||
            p->army_size < 0 || p->army_size > ARMY_ROWS * ARMY_COLS || p->nsaved < 0 || p->nsaved > MAX_ROSTER ||
            p->nbanned < 0 || p->nbanned > MAX_ROSTER)
            return side + "counts";
        if (p->tier < 1 || p->tier > p->max_tier || p->max_tier > 3) return side + "tiers";
        if (p->enemy != e || p->base != &p->units[0] || p->tower != &p->units[1] || p->objective != &e->units[1])
            return side + "links";
        if (p->units[0].owner != p || p->units[1].owner != p) return side + "building owners";
        if (p->name[PLAYER_NAME_SIZE - 1] != 0) return side + "name";
        for (int i = 0; i < MAX_ROSTER; i++) {
            if (!unit_references_ok(p->roster[i], p) || p->roster[i].owner != p ||
                !unit_references_ok(p->parents[i], p))
                return side + "roster references";
            if (i < p->nroster && (p->roster[i].tier < 1 || p->roster[i].tier > 3)) return side + "roster tier";
        }
        for (const auto& row : p->army) {
            for (const Unit& u : row) {
                if (!unit_references_ok(u, p)) return side + "army references";
            }
        }
        for (const Unit& u : p->units) {
            if (!unit_references_ok(u, p) || u.name[UNIT_NAME_SIZE - 1] != 0) return side + "pool references";
        }
        for (const Projectile& shot : p->projectiles) {
            if (shot.source || shot.target) return side + "projectile references";
        }
    }
    return "";
}

} // namespace game_start
