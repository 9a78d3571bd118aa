// The UI font's glyph metrics as the game loads them (ASCII and the Cyrillic the story needs), read
// without a window, for tests that lay out text and buttons.
#pragma once

#include "raylib.h"

namespace ui_font {

// DejaVu Serif at size 40 with the game's codepoints. MeasureTextEx reads only the glyph advances
// and rectangles; it merely refuses a font whose texture id is 0, so the id is set to 1 while no
// texture exists (nothing may draw with this font). glyphs is null when the file is missing.
inline Font load_metrics() {
    int codepoints[256];
    for (int i = 0; i < 128; i++) codepoints[i] = i;
    for (int i = 128; i <= 206; i++) codepoints[i] = 1040 + (i - 128);
    for (int i = 207; i < 256; i++) codepoints[i] = i;
    int data_size = 0;
    unsigned char* data = LoadFileData("assets/DejaVuSerif.ttf", &data_size);
    Font font{};
    if (data == nullptr) return font;
    font.baseSize = 40;
    font.glyphPadding = 4;
    font.glyphs = LoadFontData(data, data_size, 40, codepoints, 256, FONT_DEFAULT, &font.glyphCount);
    Image atlas = GenImageFontAtlas(font.glyphs, &font.recs, font.glyphCount, 40, 4, 0);
    UnloadImage(atlas);
    UnloadFileData(data);
    font.texture.id = 1;
    return font;
}

}  // namespace ui_font
