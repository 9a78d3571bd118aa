// The save file's record layout: converting a record to the file's layout and back gives exactly
// the bytes this (8-byte pointer) build holds in memory, for states of a real battle; references
// keep their null-ness; each reference and the fields around it land at the file's offsets.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/game.h"
#include "game/save.h"
#include "game/save_layout.h"
#include "game/stages.h"
#include "game_start.h"
#include "../tools/sim/new_game.h"

namespace {

// Live units of both sides whose effect slots hold a bearer, and shots in flight with a target.
int effect_bearers() {
    int n = 0;
    for (const Player* p : {&game.player, &game.computer}) {
        for (int i = 0; i < p->nunits; i++) {
            for (const Effect& e : p->units[i].effects) n += e.bearer != nullptr;
        }
    }
    return n;
}
int shots_with_targets() {
    int n = 0;
    for (const Player* p : {&game.player, &game.computer}) {
        for (int i = 0; i < p->nprojectiles; i++) n += p->projectiles[i].target != nullptr;
    }
    return n;
}

// One hour of game time: the bound of every battle run here.
const int STEP_LIMIT = 60 * 60 * 60;

// A battle in full swing: the seed-4 rosters with all three tiers (casters of most spells), both
// sides autoplayed until effects and shots with references exist, then `extra` steps more (while
// the battle lasts). Returns the steps run.
int battle_in_swing(int extra) {
    headless_three_tier_battle();
    game.autoplay = true;
    int steps = 0;
    while (steps < STEP_LIMIT && (effect_bearers() == 0 || shots_with_targets() == 0) && battle_step()) steps++;
    for (int i = 0; i < extra && battle_step(); i++) steps++;
    return steps;
}

#if KELVO_FILE_LAYOUT

struct StateCase {
    const char* name;
    int steps; // < 0: a new game at the title; else steps after the first references in flight
};

// Names the case in failure messages.
void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class SaveLayoutStates : public ::testing::TestWithParam<StateCase> {};

// With 8-byte pointers the file's layout is the record's, so the conversion must reproduce memory
// byte for byte, padding included, and read it back unchanged.
TEST_P(SaveLayoutStates, ConversionIsTheRecordsOwnBytes) {
    const StateCase& c = GetParam();
    if (c.steps < 0) game_start::new_game();
    else battle_in_swing(c.steps);

    static std::vector<uint8_t> file(FILE_PLAYER_SIZE);
    static Player back;
    for (const Player* p : {&game.player, &game.computer}) {
        SCOPED_TRACE(p->name);
        pack_player(*p, file.data());
        ASSERT_EQ(memcmp(file.data(), p, FILE_PLAYER_SIZE), 0);
        memset((void*)&back, 0xA5, sizeof back);
        unpack_player(file.data(), back);
        EXPECT_EQ(memcmp(&back, p, sizeof back), 0);
    }

    std::vector<uint8_t> shop(FILE_SHOP_SIZE);
    const ShopBlock& live = *(const ShopBlock*)(const void*)&game.shop_offers;
    pack_shop(live, shop.data());
    EXPECT_EQ(memcmp(shop.data(), &live, FILE_SHOP_SIZE), 0);
}

INSTANTIATE_TEST_SUITE_P(States, SaveLayoutStates,
                         ::testing::Values(StateCase{"title", -1}, StateCase{"battle", 0},
                                           StateCase{"later_battle", 3000}),
                         [](const ::testing::TestParamInfo<StateCase>& info) { return info.param.name; });

// The battle states above must come to hold what makes the layouts differ: references in effects
// and in shots.
TEST(SaveLayout, BattleStateHoldsEffectAndProjectileReferences) {
    battle_in_swing(0);
    EXPECT_GT(effect_bearers(), 0);
    EXPECT_GT(shots_with_targets(), 0);
    EXPECT_EQ(game.stage, STAGE_BATTLE);
}

#endif

// Where one unit reference lands in the file's unit record.
struct RefCase {
    const char* field;
    size_t file_at;
    void (*set)(Unit&, void*);
};

// Every reference of a unit is stored as a little-endian 64-bit address at its offset, and the
// 8-byte field after it is not overwritten.
TEST(SaveLayout, UnitReferencesLandAtTheirFileOffsets) {
    const RefCase cases[] = {
        {"cast_target", 1384, [](Unit& u, void* p) { u.cast_target = (Unit*)p; }},
        {"casting_spell", 1392, [](Unit& u, void* p) { u.casting_spell = (Spell*)p; }},
        {"target", 1400, [](Unit& u, void* p) { u.target = (Unit*)p; }},
        {"owner", 1472, [](Unit& u, void* p) { u.owner = (Player*)p; }},
        {"effects[0].bearer", 248 + 56, [](Unit& u, void* p) { u.effects[0].bearer = (Unit*)p; }},
        {"effects[10].bearer", 248 + 10 * 88 + 56, [](Unit& u, void* p) { u.effects[10].bearer = (Unit*)p; }},
    };
    static Unit u, back;
    std::vector<uint8_t> file(FILE_UNIT_SIZE);
    for (const RefCase& c : cases) {
        SCOPED_TRACE(c.field);
        memset((void*)&u, 0, sizeof u);
        u.last_attack_time = 0x1122334455667788ull;
        u.spells[2].cast_end_time = 0x0102030405060708ull;
        uint8_t marker;
        c.set(u, &marker);
        pack_unit(u, file.data());
        uint64_t stored = 0;
        for (int i = 0; i < 8; i++) stored |= (uint64_t)file[c.file_at + i] << (8 * i);
        EXPECT_EQ(stored, (uint64_t)(uintptr_t)&marker);
        uint64_t attack, cast_end;
        memcpy(&attack, &file[1408], 8);
        memcpy(&cast_end, &file[1216 + 2 * 56 + 48], 8);
        EXPECT_EQ(attack, 0x1122334455667788ull);
        EXPECT_EQ(cast_end, 0x0102030405060708ull);
        unpack_unit(file.data(), back);
        EXPECT_EQ(memcmp(&back, &u, sizeof u), 0);
    }
}

// A reference read back is null exactly when the stored address is 0, even when the address
// has bits that a 4-byte pointer cannot hold.
TEST(SaveLayout, StoredAddressesKeepTheirNullness) {
    const uint64_t stored[] = {0, 1, 0x7ffd12345678ull, 0x100000000ull, 0xffffffff00000000ull};
    std::vector<uint8_t> file(FILE_UNIT_SIZE, 0);
    static Unit back;
    for (uint64_t v : stored) {
        SCOPED_TRACE(v);
        for (int i = 0; i < 8; i++) file[1472 + i] = (uint8_t)(v >> (8 * i));
        unpack_unit(file.data(), back);
        EXPECT_EQ(back.owner == nullptr, v == 0);
    }
}

// The file's projectile record: the two references at 24 and 32, the radius right after them.
TEST(SaveLayout, ProjectileReferencesAndRadiusLandAtTheirFileOffsets) {
    static Player p, back;
    memset((void*)&p, 0, sizeof p);
    Unit target;
    p.projectiles[5].target = &target;
    p.projectiles[5].radius = 16.0f;
    p.projectiles[5].color = Color{1, 2, 3, 4};
    p.nprojectiles = 6;
    std::vector<uint8_t> file(FILE_PLAYER_SIZE);
    pack_player(p, file.data());
    const size_t at = 900080 + 5 * 56;
    uint64_t stored;
    float radius;
    memcpy(&stored, &file[at + 32], 8);
    memcpy(&radius, &file[at + 40], 4);
    EXPECT_EQ(stored, (uint64_t)(uintptr_t)&target);
    EXPECT_EQ(radius, 16.0f);
    EXPECT_EQ(file[at + 48], 1);
    EXPECT_EQ(file[at + 51], 4);
    int32_t count;
    memcpy(&count, &file[1014768], 4);
    EXPECT_EQ(count, 6);
    unpack_player(file.data(), back);
    EXPECT_EQ(back.projectiles[5].target, &target);
    EXPECT_EQ(back.nprojectiles, 6);
}

} // namespace
