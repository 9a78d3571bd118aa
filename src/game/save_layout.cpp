// Conversion of the saved records to and from the file's layout (that of the 64-bit desktop build):
// each record is a list of pieces, runs of plain bytes that lie alike in both layouts and references
// that take 8 bytes in the file whatever the size of a pointer.
#include "game/save_layout.h"

#include <cstring>

namespace {

// A run of `size` bytes at `at` in the record that lies at `file_at` in the file and takes
// `file_size` bytes there (more than `size` only where the file has padding that the record
// lacks), or one reference (`ref`).
struct Piece {
    size_t at;
    size_t size;
    size_t file_at;
    size_t file_size;
    bool ref;
};

// A run of plain bytes from field offset `from` to `to` of the record.
constexpr Piece bytes(size_t from, size_t to, size_t file_at, size_t file_size) {
    return Piece{from, to - from, file_at, file_size, false};
}

// One reference at offset `at` of the record.
constexpr Piece ref(size_t at, size_t file_at) { return Piece{at, sizeof(void*), file_at, FILE_REF_SIZE, true}; }

// The pieces of a unit apart from its eleven effects, which sit between the first two runs.
const size_t FILE_EFFECTS_AT = 248, FILE_EFFECT_SIZE = 88;
constexpr Piece unit_pieces[] = {
    bytes(0, offsetof(Unit, effects), 0, FILE_EFFECTS_AT),
    bytes(offsetof(Unit, spells), offsetof(Unit, cast_target), 1216, 168),
    ref(offsetof(Unit, cast_target), 1384),
    ref(offsetof(Unit, casting_spell), 1392),
    ref(offsetof(Unit, target), 1400),
    bytes(offsetof(Unit, last_attack_time), offsetof(Unit, owner), 1408, 64),
    ref(offsetof(Unit, owner), 1472),
};

constexpr Piece effect_pieces[] = {
    bytes(0, offsetof(Effect, bearer), 0, 56),
    ref(offsetof(Effect, bearer), 56),
    bytes(offsetof(Effect, start_time), sizeof(Effect), 64, 24),
};

constexpr Piece projectile_pieces[] = {
    bytes(0, offsetof(Projectile, source), 0, 24),
    ref(offsetof(Projectile, source), 24),
    ref(offsetof(Projectile, target), 32),
    bytes(offsetof(Projectile, radius), sizeof(Projectile), 40, 16),
};

// A run of units or projectiles inside a player: count records from `at`, each `file_stride`
// bytes apart in the file.
struct Pool {
    size_t at;
    size_t count;
    size_t file_at;
};

// The pieces of a player apart from its unit and projectile pools.
constexpr Piece player_pieces[] = {
    bytes(0, offsetof(Player, enemy), 0, 176),
    ref(offsetof(Player, enemy), 176),
    ref(offsetof(Player, objective), 184),
    ref(offsetof(Player, tower), 192),
    ref(offsetof(Player, base), 200),
    bytes(offsetof(Player, nbanned), offsetof(Player, roster), 17968, 8),
    bytes(offsetof(Player, nroster), offsetof(Player, army), 35736, 8),
    bytes(offsetof(Player, army_size), offsetof(Player, units), 142304, 8),
    bytes(offsetof(Player, nunits), offsetof(Player, projectiles), 900072, 8),
    bytes(offsetof(Player, nprojectiles), sizeof(Player), 1014768, 8),
};

constexpr Pool player_units[] = {
    {offsetof(Player, parents), MAX_ROSTER, 208},
    {offsetof(Player, roster), MAX_ROSTER, 17976},
    {offsetof(Player, army), ARMY_ROWS * ARMY_COLS, 35744},
    {offsetof(Player, units), MAX_UNITS, FILE_PLAYER_UNITS_AT},
};
constexpr Pool player_projectiles = {offsetof(Player, projectiles), MAX_PROJECTILES, FILE_PLAYER_PROJECTILES_AT};

// The shop block: the twelve offers first, then these pieces. Where pointers are 4 bytes the
// record has no padding after `choice` and before `selected_unit`, the file has 4 bytes of each.
constexpr Piece shop_pieces[] = {
    bytes(offsetof(ShopBlock, choice), offsetof(ShopBlock, shown_unit), 17760, 8),
    ref(offsetof(ShopBlock, shown_unit), 17768),
    ref(offsetof(ShopBlock, rolled_name), 17776),
    bytes(offsetof(ShopBlock, rolled_detail), offsetof(ShopBlock, selected_unit), 17784, 272),
    ref(offsetof(ShopBlock, selected_unit), 18056),
};

// Every run of plain bytes that holds fields has the file's length in the record too; only the
// shop's runs may be shorter, by padding that a 4-byte pointer does not need.
template <size_t N>
constexpr bool same_lengths(const Piece (&pieces)[N]) {
    for (const Piece& p : pieces) {
        if (!p.ref && p.size != p.file_size) return false;
    }
    return true;
}
static_assert(same_lengths(unit_pieces) && same_lengths(effect_pieces) && same_lengths(projectile_pieces) &&
                  same_lengths(player_pieces),
              "a unit, effect, projectile or player run differs in length from the file's");
static_assert(offsetof(Unit, effects) + MAX_EFFECTS * sizeof(Effect) == offsetof(Unit, spells) &&
                  sizeof(Effect) == FILE_EFFECT_SIZE,
              "effects lie as in the file between the unit's first runs");
static_assert(offsetof(ShopBlock, shown_unit) - offsetof(ShopBlock, choice) >= sizeof(int32_t) &&
                  offsetof(ShopBlock, selected_unit) - offsetof(ShopBlock, rolled_detail) >=
                      SHOP_DETAIL_SIZE + 3 * sizeof(int32_t),
              "shop runs hold their fields");
static_assert(FILE_PLAYER_AT + FILE_PLAYER_SIZE == FILE_COMPUTER_AT &&
                  FILE_COMPUTER_AT + FILE_PLAYER_SIZE == FILE_SIZE && FILE_SHOP_AT + FILE_SHOP_SIZE == FILE_PLAYER_AT,
              "file blocks follow each other");

// Writes a record's pieces into its file image.
template <size_t N>
void pack_pieces(const Piece (&pieces)[N], const void* record, uint8_t* out, const RefCoder* coder = nullptr) {
    const uint8_t* in = (const uint8_t*)record;
    for (const Piece& p : pieces) {
        if (p.ref) {
            void* address;
            memcpy(&address, in + p.at, sizeof address);
            uint64_t stored = coder ? coder->encode(address) : (uint64_t)(uintptr_t)address;
            for (size_t i = 0; i < FILE_REF_SIZE; i++) out[p.file_at + i] = (uint8_t)(stored >> (8 * i));
        } else {
            memcpy(out + p.file_at, in + p.at, p.size);
            memset(out + p.file_at + p.size, 0, p.file_size - p.size);
        }
    }
}

// Reads a record's pieces from its file image. A stored address that is not 0 stays not null even
// where it does not fit a pointer.
template <size_t N>
void unpack_pieces(const Piece (&pieces)[N], const uint8_t* in, void* record, const RefCoder* coder = nullptr) {
    uint8_t* out = (uint8_t*)record;
    for (const Piece& p : pieces) {
        if (p.ref) {
            uint64_t stored = 0;
            for (size_t i = 0; i < FILE_REF_SIZE; i++) stored |= (uint64_t)in[p.file_at + i] << (8 * i);
            uintptr_t value = (uintptr_t)stored;
            if (stored != 0 && value == 0) value = 1;
            void* address = coder ? coder->decode(stored) : (void*)value;
            memcpy(out + p.at, &address, sizeof address);
        } else {
            memcpy(out + p.at, in + p.file_at, p.size);
        }
    }
}

} // namespace

void pack_unit(const Unit& u, uint8_t* out, const RefCoder* coder) {
    pack_pieces(unit_pieces, &u, out, coder);
    for (int i = 0; i < MAX_EFFECTS; i++)
        pack_pieces(effect_pieces, &u.effects[i], out + FILE_EFFECTS_AT + i * FILE_EFFECT_SIZE, coder);
}

void pack_projectile(const Projectile& shot, uint8_t* out, const RefCoder* coder) {
    pack_pieces(projectile_pieces, &shot, out, coder);
}

void unpack_unit(const uint8_t* in, Unit& u, const RefCoder* coder) {
    memset((void*)&u, 0, sizeof u); // tail padding of the record, where it has some
    unpack_pieces(unit_pieces, in, &u, coder);
    for (int i = 0; i < MAX_EFFECTS; i++)
        unpack_pieces(effect_pieces, in + FILE_EFFECTS_AT + i * FILE_EFFECT_SIZE, &u.effects[i], coder);
}

void pack_player(const Player& p, uint8_t* out, const RefCoder* coder) {
    const uint8_t* record = (const uint8_t*)&p;
    pack_pieces(player_pieces, &p, out, coder);
    for (const Pool& pool : player_units) {
        const Unit* units = (const Unit*)(record + pool.at);
        for (size_t i = 0; i < pool.count; i++) pack_unit(units[i], out + pool.file_at + i * FILE_UNIT_SIZE, coder);
    }
    for (size_t i = 0; i < player_projectiles.count; i++)
        pack_projectile(p.projectiles[i], out + player_projectiles.file_at + i * FILE_PROJECTILE_SIZE, coder);
}

void unpack_player(const uint8_t* in, Player& p, const RefCoder* coder) {
    uint8_t* record = (uint8_t*)&p;
    unpack_pieces(player_pieces, in, &p, coder);
    for (const Pool& pool : player_units) {
        Unit* units = (Unit*)(record + pool.at);
        for (size_t i = 0; i < pool.count; i++) unpack_unit(in + pool.file_at + i * FILE_UNIT_SIZE, units[i], coder);
    }
    for (size_t i = 0; i < player_projectiles.count; i++) {
        Projectile& shot = p.projectiles[i];
        memset((void*)&shot, 0, sizeof shot);
        unpack_pieces(projectile_pieces, in + player_projectiles.file_at + i * FILE_PROJECTILE_SIZE, &shot, coder);
    }
}

void pack_shop(const ShopBlock& shop, uint8_t* out) {
    for (int i = 0; i < SHOP_OFFERS; i++) pack_unit(shop.offers[i], out + i * FILE_UNIT_SIZE);
    pack_pieces(shop_pieces, &shop, out);
}

void unpack_shop(const uint8_t* in, ShopBlock& shop) {
    memset((void*)&shop, 0, sizeof shop);
    for (int i = 0; i < SHOP_OFFERS; i++) unpack_unit(in + i * FILE_UNIT_SIZE, shop.offers[i]);
    unpack_pieces(shop_pieces, in, &shop);
}
