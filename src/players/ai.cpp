// The computer opponent: its buying turn at every wave (upgrades, then units into free army cells)
// and its choice of roster units to keep unchanged at crossover. Every decision is logged to stdout.
#include "players/ai.h"

#include <cstdio>

#include "battle/ledger.h"
#include "battle/world.h"
#include "players/army.h"
#include "players/economy.h"

// One buying turn: an income upgrade and the next tier when wanted, then units.
void setup_ai_army(Player& p) {
    const int money_at_entry = p.money;
    const bool leading = world.leader == &p;
    printf("--- AI move for %s---\n", p.name);
    printf("Zirev: %d (+%d) | Tier: %d\n", p.money, p.income + (leading ? 2 : 0), p.tier);

    int cap = p.max_income_upgrades < 4 ? p.max_income_upgrades : 4;
    int level = p.income_upgrades;
    if (level < cap) {
        float next = (float)(level + 1);
        bool wants = (float)world.round >= 3.0f * next * next || leading ||
                     (p.enemy && level < p.enemy->income_upgrades);
        if (wants && buy_income_upgrade(p) == PURCHASE_DONE) printf("Got income upgrade: %d\n", p.income_upgrades);
    }

    if (p.tier < p.max_tier) {
        float tier = (float)p.tier;
        bool wants = (float)world.round >= 4.0f * tier * tier || (p.enemy && p.tier < p.enemy->tier);
        if (wants) {
            // Without the money for the tier the whole turn is saved up for it.
            if (buy_tier_upgrade(p) != PURCHASE_DONE) return;
            printf("Got to the next tier: %d\n", p.tier);
        }
    }

    if (world.round > 30) {
        p.money += 200;
        ledger_income(p, 200);
    }
    do_simple_ai(p);
    printf("\tspent $%d\n", money_at_entry - p.money);
}

// Roster units of one kind that the opponent may buy, in roster order.
struct Candidates {
    Unit* units[MAX_ROSTER];
    int count;
};

// Places `u` into the army cell `spot`, pays for it and logs the branch that chose it.
static void place_unit(Player& p, const Unit& u, Spot spot, int& money, const char* branch) {
    place_army_unit(p, u, spot.row, spot.column);
    money -= u.cost;
    printf("Adding [%s|t%d] %s to %d, %d; Cost = $%d\n", branch, u.tier, u.name, spot.row, spot.column, u.cost);
}

// Buys the last affordable unit of `list` into a free cell found from `column`; true when one was placed.
static bool buy_from(Player& p, const Candidates& list, int column, int& money, const char* branch) {
    Spot spot = find_spot(p, column);
    if (!spot.found) return false;
    for (int j = list.count - 1; j >= 0; j--) {
        if (list.units[j]->cost <= money) {
            place_unit(p, *list.units[j], spot, money, branch);
            return true;
        }
    }
    return false;
}

// Puts a unit into the caster, ranged or melee list by the shared kind tests, casters first.
static void sort_by_kind(Unit& u, Candidates& casters, Candidates& ranged, Candidates& melee) {
    Candidates& list = is_caster(u) ? casters : attacks_at_range(u) ? ranged : melee;
    list.units[list.count++] = &u;
}

// Buys up to five rounds of units, keeping melee, casters and ranged units in balance.
void do_simple_ai(Player& p) {
    // Counts of the kinds already in the grid; purchases below do not update them.
    int mc = 0, rc = 0, cc = 0;
    for (int r = 0; r < ARMY_ROWS; r++) {
        for (int c = 0; c < ARMY_COLS; c++) {
            const Unit& u = p.army[r][c];
            if (u.id == 0) continue;
            if (is_caster(u)) cc++;
            else if (attacks_at_range(u)) rc++;
            else mc++;
        }
    }

    Candidates casters = {}, ranged = {}, melee = {}, everyone = {};
    for (int s = 0; s < p.nroster; s++) {
        everyone.units[everyone.count++] = &p.roster[s];
        if (p.roster[s].tier <= p.tier) sort_by_kind(p.roster[s], casters, ranged, melee);
    }

    int money = p.money;
    // The first nine waves of the first battle bring no casters.
    if (world.battles == 0 && world.round <= 9) {
        casters.count = 0;
        cc = mc;
    }
    if (!world.normal_mode) {
        money -= EASY_MODE_HANDICAP;
        if (money < 0) money = 0;
    }

    for (int repeat = 0; repeat < 5; repeat++) {
        int most_others = rc > cc ? rc : cc;
        if (mc <= most_others && buy_from(p, melee, 0, money, "melee")) continue;
        if (mc >= cc && buy_from(p, casters, 2, money, "caster")) continue;
        if (rc <= cc && buy_from(p, ranged, 4, money, "ranged")) continue;
        for (int k = 0; k < ARMY_COLS; k++) buy_from(p, everyone, k, money, "fallback");
    }
    p.money = money;
}

// Marks the first caster and the first melee unit of every tier up to the current one as saved.
void crossover_ai(Player& p) {
    enum { TIER_SLOTS = MAX_ROSTER / 4 + 1 };
    bool caster_kept[TIER_SLOTS] = {};
    bool melee_kept[TIER_SLOTS] = {};
    for (int s = 0; s < p.nroster; s++) {
        Unit& u = p.roster[s];
        if (u.tier > p.tier) break;
        if (u.tier < 0 || u.tier >= TIER_SLOTS) continue;
        if (is_caster(u) && !caster_kept[u.tier]) {
            u.saved = true;
            caster_kept[u.tier] = true;
            continue;
        }
        if (attacks_at_range(u)) continue;
        if (!melee_kept[u.tier]) {
            u.saved = true;
            melee_kept[u.tier] = true;
        }
    }
}
