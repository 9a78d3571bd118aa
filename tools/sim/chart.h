// The simulator's PNG chart: battle lengths and army sizes over the battles of a run, drawn on a
// CPU image (no window, no GPU).
#pragma once

#include <vector>

#include "record.h"

// Draws the chart of `battles` and writes it as a PNG file; false when it could not be written.
bool write_chart(const char* path, const std::vector<BattleRecord>& battles, unsigned seed);
