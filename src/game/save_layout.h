// The save file's record layout, which is the 64-bit desktop one on every build: records are
// converted to and from it piece by piece, so a build with 4-byte pointers writes the same file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/game.h"
#include "players/player.h"
#include "units/unit.h"

// The shop block as it lies in the game record (from shop_offers to shop_selected_unit).
struct ShopBlock {
    Unit offers[SHOP_OFFERS];
    int32_t choice;
    Unit* shown_unit;
    const char* rolled_name;
    char rolled_detail[SHOP_DETAIL_SIZE];
    int32_t action;
    int32_t purchases;
    int32_t max_purchases;
    Unit* selected_unit;
};

static_assert(offsetof(ShopBlock, selected_unit) + sizeof(Unit*) == SHOP_BLOCK_SIZE, "shop block size");
static_assert(offsetof(ShopBlock, choice) == offsetof(Game, shop_choice) - offsetof(Game, shop_offers) &&
                  offsetof(ShopBlock, shown_unit) == offsetof(Game, shop_shown_unit) - offsetof(Game, shop_offers) &&
                  offsetof(ShopBlock, rolled_name) == offsetof(Game, shop_rolled_name) - offsetof(Game, shop_offers) &&
                  offsetof(ShopBlock, rolled_detail) ==
                      offsetof(Game, shop_rolled_detail) - offsetof(Game, shop_offers) &&
                  offsetof(ShopBlock, action) == offsetof(Game, shop_action) - offsetof(Game, shop_offers) &&
                  offsetof(ShopBlock, purchases) == offsetof(Game, shop_purchases) - offsetof(Game, shop_offers) &&
                  offsetof(ShopBlock, max_purchases) ==
                      offsetof(Game, shop_max_purchases) - offsetof(Game, shop_offers) &&
                  offsetof(ShopBlock, selected_unit) ==
                      offsetof(Game, shop_selected_unit) - offsetof(Game, shop_offers),
              "shop block mirrors the game record");

// Sizes and places in the file (the desktop layout), in bytes.
enum : size_t {
    FILE_REF_SIZE = 8,  // a reference is stored as a 64-bit address
    FILE_UNIT_SIZE = 1480,
    FILE_PROJECTILE_SIZE = 56,
    FILE_PLAYER_SIZE = 1014776,
    FILE_PLAYER_UNITS_AT = 142312,         // a player's battle pool, inside its block
    FILE_PLAYER_PROJECTILES_AT = 900080,   // its projectile pool
    FILE_SHOP_SIZE = 18064,
    FILE_BATTLES_AT = 8192,
    FILE_STAGE_AT = 8196,
    FILE_SHOP_AT = 8200,
    FILE_PLAYER_AT = 26264,
    FILE_COMPUTER_AT = 1041040,
    FILE_SIZE = 2055816,
};

// How references are stored: the save file keeps the writer's addresses (null when none given); a
// replay stores which record a reference designates (game/replay.cpp), so that any build reads it.
struct RefCoder {
    uint64_t (*encode)(const void* address);
    void* (*decode)(uint64_t stored);
};

// One record in its file layout: `out` receives exactly FILE_*_SIZE bytes. References are written
// as the writer's addresses, zero-extended to 64 bits (or as `coder` encodes them); padding is
// copied where the record has it.
void pack_unit(const Unit& u, uint8_t* out, const RefCoder* coder = nullptr);
void pack_projectile(const Projectile& shot, uint8_t* out, const RefCoder* coder = nullptr);
void pack_player(const Player& p, uint8_t* out, const RefCoder* coder = nullptr);
void pack_shop(const ShopBlock& shop, uint8_t* out);

// The reverse: reads one record from its file layout. A reference read back is null exactly when
// the stored address was 0; otherwise it holds a value that must never be followed (or what
// `coder` decodes, which may be followed).
void unpack_unit(const uint8_t* in, Unit& u, const RefCoder* coder = nullptr);
void unpack_player(const uint8_t* in, Player& p, const RefCoder* coder = nullptr);
void unpack_shop(const uint8_t* in, ShopBlock& shop);
