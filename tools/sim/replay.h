// kelvo-sim --replay FILE: re-simulates a replay file headless and checks its end against the one
// recorded in it.
#pragma once

// The exit status of `kelvo-sim --replay FILE` when the command line asks for it, else -1: 0 when
// the battle ends as recorded (the same outcome, steps, state hash and ledger), 1 when the file is
// refused (missing, damaged, foreign), 3 when the replayed battle differs from the recorded one.
// `kelvo-sim --record-replay FILE` records the first battle of a new game, both sides played by the
// computer's rule and the human's with a fixed hand of commands (buys, a move, a sale, a pause,
// speeds, clicks), and writes its replay to FILE: 0 when written, 1 when not.
int sim_replay_option(int argc, char** argv);
