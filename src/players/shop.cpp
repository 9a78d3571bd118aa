// The rules of the screens between battles: what a shop purchase does to a roster unit, and the
// crossover screen's keep and ban marks with their limits.
#include "players/shop.h"

#include <cstdio>
#include <cstring>

#include "players/economy.h"
#include "units/generate.h"
#include "units/genetics.h"

bool shop_purchase_allowed(const Unit* selected, int32_t action, int32_t choice, int32_t purchases,
                           int32_t max_purchases) {
    if (selected == nullptr || action <= SHOP_NONE || action > SHOP_RANGE) return false;
    if (action == SHOP_EXCHANGE && (choice < 0 || choice >= SHOP_SHOWN_OFFERS)) return false;
    return purchases < max_purchases;
}

// Writes the names of the unit's spells, ", " between them, or "none".
static void spell_list(char* out, size_t size, const Unit& unit) {
    out[0] = '\0';
    size_t n = 0;
    for (const Spell& spell : unit.spells) {
        if (spell.type <= SPELL_NONE || spell.type >= SPELL_COUNT) continue;
        n += (size_t)snprintf(out + n, n < size ? size - n : 0, "%s%s", n > 0 ? ", " : "", spell_info[spell.type].name);
        if (n >= size) return;
    }
    if (n == 0) snprintf(out, size, "none");
}

// Every purchase leaves the unit priced by the cost formula: an exchange through prepare_roster,
// the upgrades here.
ShopRoll apply_shop_purchase(Player& player, Unit& sel, int32_t action, const Unit& offer, char* detail, size_t size) {
    ShopRoll roll = {nullptr, true};
    memset(detail, 0, size);
    int old_cost = sel.cost;
    switch (action) {
    case SHOP_EXCHANGE:
        sel = offer;
        prepare_roster(player);
        roll.keeps_unit = false;
        roll.name = "exchange for";
        snprintf(detail, size, "%.127s", sel.name);
        break;
    case SHOP_RANDOM_UPGRADE: randomize_characteristic(sel); break;
    case SHOP_ARMOR_TYPE:
        randomize_armor_type(sel);
        roll.name = armor_type_names[sel.armor_type];
        break;
    case SHOP_DMG_TYPE:
        randomize_dmg_type(sel);
        roll.name = dmg_type_names[sel.dmg_type];
        break;
    case SHOP_SPELLS:
        sel.max_mana = draw_stat(250, 150);
        generate_spells(sel);
        roll.name = "spells";
        spell_list(detail, size, sel);
        break;
    case SHOP_RANGE: {
        float old_range = sel.attack_range;
        randomize_attack_radius(sel);
        roll.name = "range";
        snprintf(detail, size, "%.f -> %.f", (double)old_range, (double)sel.attack_range);
        break;
    }
    default: break;
    }
    if (action != SHOP_EXCHANGE) sel.cost = unit_cost(sel);
    size_t n = strlen(detail);
    snprintf(detail + n, size - n, "%s($%d -> $%d)", n > 0 ? " " : "", old_cost, sel.cost);
    return roll;
}

// Clears a mark and counts it off.
static void clear_mark(bool& mark, int32_t& count) {
    if (!mark) return;
    mark = false;
    count -= 1;
}

// Clears a set mark, or sets a clear one while fewer than `limit` are set.
static void toggle_mark(bool& mark, int32_t& count, int limit) {
    if (mark) {
        clear_mark(mark, count);
    } else if (count < limit) {
        mark = true;
        count += 1;
    }
}

// A banned unit is unbanned first, so one left click turns a ban into a save (within the limit).
void crossover_left_click(Player& player, Unit& unit, int tier) {
    clear_mark(unit.banned, player.nbanned);
    toggle_mark(unit.saved, player.nsaved, 2 * tier);
}

// The mirror of the left click: a saved unit is unsaved first, then the ban toggles within t bans.
void crossover_right_click(Player& player, Unit& unit, int tier) {
    clear_mark(unit.saved, player.nsaved);
    toggle_mark(unit.banned, player.nbanned, tier);
}
