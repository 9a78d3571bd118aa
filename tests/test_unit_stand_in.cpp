// When the units' picture cannot be loaded (its file damaged or missing), units are drawn as plain
// shapes in their colours instead of not at all: a fighter in its tint, a building in its side's
// colour.
#include <gtest/gtest.h>

#include "game/game.h"
#include "game_start.h"
#include "hidden_window.h"
#include "ui/battlefield.h"

namespace {

class UnitStandIn : public HiddenWindowTest {
protected:
    static void SetUpTestSuite() { open_window(400, 400, "stand-in test"); }

    // Draws `unit` at the middle of an empty black canvas, with no units' picture, and returns
    // the colour at `at` (canvas pixels).
    Color drawn_at(Unit& unit, Vector2 at, Color tint) {
        Texture kept = game.units_texture;
        game.units_texture = Texture{};
        RenderTexture2D canvas = LoadRenderTexture(400, 400);
        BeginTextureMode(canvas);
        ClearBackground(BLACK);
        draw_unit_body(unit, Vector2{200.0f, 200.0f}, tint, false);
        EndTextureMode();
        Image image = LoadImageFromTexture(canvas.texture);
        ImageFlipVertical(&image); // a render texture is stored bottom row first
        Color c = GetImageColor(image, (int)at.x, (int)at.y);
        UnloadImage(image);
        UnloadRenderTexture(canvas);
        game.units_texture = kept;
        return c;
    }
};

TEST_F(UnitStandIn, UnitsStayVisibleWithoutTheirPicture) {
    game_start::new_game();
    const Color tint{200, 40, 40, 255};
    const struct {
        const char* what;
        int tier;
        float attack_range;
        Color expected;
    } cases[] = {
        {"a fighter that closes in", 1, 10.0f, tint},
        {"a fighter that shoots", 2, 400.0f, tint},
        {"a building", 0, 10.0f, game.player.color},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Unit unit{};
        unit.owner = &game.player;
        unit.tier = c.tier;
        unit.radius = 40.0f;
        unit.attack_range = c.attack_range;
        // The middle of the shape (a building stands a little higher than its position).
        Vector2 middle{200.0f, c.tier == 0 ? 192.0f : 200.0f};
        Color got = drawn_at(unit, middle, tint);
        EXPECT_EQ(got.r, c.expected.r);
        EXPECT_EQ(got.g, c.expected.g);
        EXPECT_EQ(got.b, c.expected.b);
    }
}

} // namespace
