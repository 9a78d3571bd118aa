// The UI font's glyph metrics without a window, for tests that measure text.
#pragma once

#include <string>
#include <vector>

#include "game/game.h"
#include "raylib.h"
#include "ui_font.h"
#include "ui/kit.h"
#include "units/unit.h"

namespace font_metrics {

inline const char* const FONT_PATH = "assets/DejaVuSerif.ttf";

// The UI font's glyph metrics at size 40 with the game's codepoints, loaded without a window.
inline Font load_font_metrics() { return ui_font::load_metrics(); }

// The metrics, loaded once for the whole test program.
inline const Font& shared_font() {
    static Font font = load_font_metrics();
    return font;
}

// Puts the metrics into the game record with the UI canvas size, so that the screens' layouts can
// be measured; false when the font file is missing.
inline bool use_ui_font() {
    game.font = shared_font();
    game.ui_size = Vector2{3840, 2160};
    return game.font.glyphs != nullptr;
}

// The widest of the texts at the UI font size (game.font must hold the metrics).
inline std::string widest(const std::vector<std::string>& texts) {
    std::string best;
    for (const std::string& t : texts)
        if (measure_text(t.c_str(), 40) > measure_text(best.c_str(), 40)) best = t;
    return best;
}

// The widest unit name the generator can make: any prefix row with any suffix table.
inline std::string widest_unit_name() {
    std::vector<std::string> names;
    for (const auto& row : armor_names)
        for (const char* prefix : row)
            for (const char* const* suffixes : {caster_names, ranged_names, melee_names})
                for (int k = 0; k < 10; k++) names.push_back(std::string(prefix) + " " + suffixes[k]);
    return widest(names);
}

} // namespace font_metrics
