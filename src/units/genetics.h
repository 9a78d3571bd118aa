// Breeding: crossover of two parents, mutation and the single-stat operators the shop sells.
#pragma once

#include "units/unit.h"

struct Player;
struct FigureMarks;

// Breeds the whole roster of one side into a new generation.
void crossover_units(Player& player);
// Replaces one roster unit by a mutated child of two parents of its tier.
void recombine_unit(Unit& unit);
// The child of a and b, before mutation.
Unit crossover(Unit& a, Unit& b);
// The same, noting in `marks` (when not null) which parent gave each figure and spell slot.
Unit crossover(Unit& a, Unit& b, FigureMarks* marks);
// Random changes after crossover.
void mutate(Unit& unit);
// A stat factor: strong 1.05 to 1.30 (one draw), normal 0.8 to 1.3 (two draws).
float characteristic_roll(bool big);

void randomize_dmg_type(Unit& unit);
void randomize_armor_type(Unit& unit);
void randomize_armor(Unit& unit, bool big);
void randomize_attack_radius(Unit& unit);
void randomize_hp(Unit& unit, bool big);
void randomize_spells(Unit& unit);
// The shop's "Upgrade 1 random characteristic"; writes shop_rolled_name and shop_rolled_detail.
void randomize_characteristic(Unit& unit);
