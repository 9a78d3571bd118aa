// The sandbox on screen: the battle taken over from a replay with its "SANDBOX" label and the ways
// back, and at its end the comparison with the original battle and "Keep as Replay". The sandbox
// itself (game/replay.h) is played by the ordinary battle frame; these screens draw it and turn
// clicks and keys into commands.
#pragma once

#include "game/replay.h"
#include "raylib.h"

// The comparison's rows (outcome, battle length, units lost by each side) and columns (what the
// row is, the original, the sandbox); the sandbox's column reads "-" until its battle has ended.
enum { SANDBOX_ROWS = 4, SANDBOX_COLUMNS = 3, SANDBOX_CELL_SIZE = 48 };
void sandbox_comparison_cells(const SandboxResult& r, char (&cells)[SANDBOX_ROWS][SANDBOX_COLUMNS][SANDBOX_CELL_SIZE]);

// The sandbox's keys: Escape back to the campaign, B back to the replay, K keeps the finished run.
void sandbox_keys(bool escape, bool b_pressed, bool k_pressed);
// The sandbox's frame: the battle's steps and screen with the label, or the comparison at its end.
void do_sandbox_frame();
