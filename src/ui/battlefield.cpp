// Drawing of the battle world: team plates, unit bodies with their effect overlays, health bars,
// projectiles, explosions (which retire here) and the drifting polygon backdrop.
#include "ui/battlefield.h"

#include <cmath>

#include "game/game.h"

// Game clock in seconds as one float, so every overlay animation stands still while paused.
static float clock_seconds() { return (float)((double)game.now * 1e-9); }

// Scans the effect slots in order for the first running effect of the type.
const Effect* first_active_effect(const Unit& unit, SpellType type, uint64_t now) {
    for (int i = 0; i < MAX_EFFECTS; i++) {
        const Effect& e = unit.effects[i];
        if (e.spell.type == type && interval_running(now, e.start_time, e.spell.duration_ms)) return &e;
    }
    return nullptr;
}

// Poison wins over Lighting Curse; without either the body is untinted.
Color unit_body_tint(const Unit& unit, uint64_t now) {
    if (first_active_effect(unit, SPELL_POISON, now)) return GREEN;
    if (first_active_effect(unit, SPELL_LIGHTING_CURSE, now)) return YELLOW;
    return WHITE;
}

// Which building this is decides its picture: player base 0, tower 512, computer base 1024, tower 1536.
float building_cell_x(const Unit& unit) {
    if (&unit == game.player.tower) return 512.0f;
    if (&unit == game.computer.base) return 1024.0f;
    if (&unit == game.computer.tower) return 1536.0f;
    return 0.0f;
}

// Buildings raise their bar by 100 (radius over 100) or 60 more, so it clears the sprite.
float bar_top(const Unit& unit) {
    float y = unit.pos.y - 79.0f;
    if (unit.tier == 0) y -= unit.radius > 100.0f ? 100.0f : 60.0f;
    return y;
}

// Frames 2d and 2d + 1 belong to damage type d (spell shots use 2 and 3); the odd one shows first.
int projectile_frame(int dmg_type, uint64_t ticks) {
    int first = dmg_type == DMG_SPELL ? 2 : 2 * dmg_type;
    return first + (ticks % 6 <= 2 ? 1 : 0);
}

// One frame per 50 ms of age, at most the ninth (8).
int explosion_frame(uint64_t age_ns) {
    int f = (int)((float)((double)age_ns * 1e-6) * 0.02f);
    return f > 8 ? 8 : f;
}

// Passes every explosion not yet older than EXPLOSION_NS, with its frame, to `draw`. The battle step
// retires the old ones; one that aged out in the frame's last step is skipped here until then.
void for_each_explosion(void (*draw)(const Explosion& explosion, int frame)) {
    for (int i = 0; i < game.nexplosions; i++) {
        uint64_t age = game.now - game.explosions[i].start_time;
        if (age <= EXPLOSION_NS) draw(game.explosions[i], explosion_frame(age));
    }
}

// Ranged units stand on a slightly turned diamond, the others on a rounded square; buildings on nothing.
void draw_unit_bg(Unit& unit, Color color) {
    if (unit.tier == 0) return;
    if (attacks_at_range(unit)) {
        DrawPoly(unit.pos, 4, 64.0f, 1.5707964f, color);
    } else {
        Rectangle plate{unit.pos.x - 80.0f + 24.8f, unit.pos.y - 80.0f + 24.8f, 110.4f, 110.4f};
        DrawRectangleRounded(plate, 0.1f, 12, color);
    }
}

// Plates of every live unit of the player, in its colour.
void draw_units_bg(Player& player) {
    for (int i = 0; i < player.nunits; i++)
        if (player.units[i].hp > 0) draw_unit_bg(player.units[i], player.color);
}

enum StandIn { STAND_IN_DISC, STAND_IN_DIAMOND, STAND_IN_SQUARE };

// The stand-in for a unit when the units' picture could not be loaded: a plain shape in the tint,
// a disc for a fighter that closes in, a diamond for one that shoots, a square for a building, so
// that the battle stays readable.
static void draw_unit_stand_in(Rectangle dest, Color color, StandIn shape) {
    Vector2 centre{dest.x + dest.width / 2.0f, dest.y + dest.height / 2.0f};
    float radius = fabsf(dest.width) * 0.36f;
    if (shape == STAND_IN_DISC) {
        DrawCircleV(centre, radius, color);
        DrawCircleLinesV(centre, radius, BLACK);
        return;
    }
    float rotation = shape == STAND_IN_SQUARE ? 45.0f : 0.0f; // four corners: a diamond unturned
    DrawPoly(centre, 4, radius, rotation, color);
    DrawPolyLinesEx(centre, 4, radius, rotation, 2.0f, BLACK);
}

// A fighter's damage-type body with the armour layer over it, mirrored for the computer.
void draw_unit_sprite(const Unit& unit, Rectangle dest, Color color) {
    Texture& sheet = game.units_texture;
    bool ranged = attacks_at_range(unit);
    if (sheet.id == 0) {
        draw_unit_stand_in(dest, color, ranged ? STAND_IN_DIAMOND : STAND_IN_DISC);
        return;
    }
    float width = unit.owner == &game.computer ? -512.0f : 512.0f;
    Rectangle body{ranged ? 1536.0f : 1024.0f, 512.0f * (float)unit.dmg_type, width, 512.0f};
    Rectangle armour{ranged ? 512.0f : 0.0f, 512.0f * (float)(3 - unit.armor_type), width, 512.0f};
    DrawTexturePro(sheet, body, dest, Vector2{0.0f, 0.0f}, 0.0f, color);
    DrawTexturePro(sheet, armour, dest, Vector2{0.0f, 0.0f}, 0.0f, color);
}

// A building is drawn from its own cell, untinted; a fighter from its sprite, then its tier pips.
void draw_unit_body(Unit& unit, Vector2 pos, Color tint, bool grey) {
    Texture& sheet = game.units_texture;
    if (unit.tier == 0) {
        float d = 2.0f * unit.radius;
        Rectangle source{building_cell_x(unit), 1536.0f, 512.0f, 512.0f};
        Rectangle dest{pos.x - d, pos.y - 1.1f * d, 2.0f * d, 2.0f * d};
        if (sheet.id == 0) draw_unit_stand_in(dest, unit.owner ? unit.owner->color : GRAY, STAND_IN_SQUARE);
        else DrawTexturePro(sheet, source, dest, Vector2{0.0f, 0.0f}, 0.0f, WHITE);
        return;
    }
    float half = attacks_at_range(unit) ? 80.0f : 96.0f;
    Rectangle dest{pos.x - half, pos.y - half, 2.0f * half, 2.0f * half};
    draw_unit_sprite(unit, dest, grey ? DARKGRAY : tint);
    for (int i = 0; i < unit.tier; i++) {
        Vector2 pip{pos.x + 55.0f, pos.y + 55.0f - 9.0f * (float)i};
        DrawCircleV(pip, 4.0f, LIGHTGRAY);
        DrawCircleLinesV(pip, 4.0f, BLACK);
    }
}

// Rising green-to-yellow pluses for 0.3 s after a heal.
static void draw_heal_flash(const Unit& unit, uint64_t elapsed) {
    float t = (float)elapsed * 2.6666667e-9f + 0.2f;
    Color color = ColorLerp(Fade(YELLOW, 0.7f), GREEN, t);
    float s = 0.08f * unit.radius;
    for (int j = 0; j < 6; j++) {
        float c = (float)(9 - 3 * j);
        float g = j == 0 ? 0.0f : sinf((float)j);
        float y = (g + 1.0f) * 3.0f * s - unit.radius * t;
        DrawRectangleRec(Rectangle{unit.pos.x + c * s, unit.pos.y + y, s, 3.0f * s}, color);
        DrawRectangleRec(Rectangle{unit.pos.x - s + c * s, unit.pos.y + s + y, 3.0f * s, s}, color);
    }
}

// Rings of `count` circle outlines spaced 4 apart, starting at radius `first`.
static void draw_rings(Vector2 centre, float first, int count, Color color) {
    for (int k = 0; k < count; k++) DrawCircleLinesV(centre, first + 4.0f * (float)k, color);
}

// The body and, over it in this order: hover ring, wind-up disc, cast discs, heal and dispel
// flashes, Slow pentagons, curse and shield rings, Silence wedges and the inspected unit's target mark.
void draw_unit(Unit& unit) {
    uint64_t now = game.now;
    Vector2 pos = unit.pos;
    float radius = unit.radius;
    float tau = clock_seconds();
    int w = (int)(8.0f * tau) % 6;

    draw_unit_body(unit, pos, unit_body_tint(unit, now), false);

    if (&unit == game.hovered_unit) DrawCircleLinesV(pos, radius, YELLOW);
    else if (&unit == game.inspected_unit) DrawCircleLinesV(pos, radius, GOLD);

    const Effect* slow = first_active_effect(unit, SPELL_SLOW, now);
    if (unit.target != nullptr) {
        float k = slow ? 1.0f / (1.0f - slow->spell.power / 100.0f) : 1.0f;
        uint64_t windup = (uint64_t)(unit.attack_delay_ms * k * 1000000.0f);
        uint64_t e = now - unit.last_attack_time;
        if (e < windup) {
            float fraction = (float)((double)e * 1e-6) / (float)((double)windup * 1e-6);
            DrawCircleV(pos, fraction * radius, Fade(BLACK, 0.5f));
        }
    }

    if (unit.cast_target != nullptr) {
        for (int i = 0; i < MAX_SPELLS; i++) {
            const Spell& spell = unit.spells[i];
            uint64_t e = now - spell.cast_start_time;
            if (e < (uint64_t)(spell.cast_time_ms * 1000000.0f)) {
                float fraction = (float)((double)e * 1e-6) / spell.cast_time_ms;
                DrawCircleV(pos, fraction * radius, Fade(PURPLE, 0.7f));
            }
        }
    }

    if (unit.last_healed_time != 0 && now - unit.last_healed_time <= 299999999ull)
        draw_heal_flash(unit, now - unit.last_healed_time);

    if (unit.last_dispelled_time != 0 && now - unit.last_dispelled_time <= 299999999ull) {
        float t = (float)(now - unit.last_dispelled_time) * 2.6666667e-9f + 0.2f;
        draw_rings(pos, radius * t * t, 4, WHITE);
    }

    if (slow) {
        float h = 0.5f * sinf(4.0f * tau) + 1.0f;
        for (int k = 1; k <= 4; k++)
            DrawPolyLines(pos, 5, radius - 8.0f * h * h * (float)k, h * 3.1415927f, LIGHTGRAY);
    }
    if (first_active_effect(unit, SPELL_LIGHTING_CURSE, now)) draw_rings(pos, radius + 4.0f + (float)w, 4, BLUE);
    if (first_active_effect(unit, SPELL_MAGIC_SHIELD, now)) draw_rings(pos, radius + 4.0f + (float)w, 2, PURPLE);
    if (first_active_effect(unit, SPELL_ARCANE_SHIELD, now)) draw_rings(pos, radius + 8.0f + (float)w, 2, BEIGE);

    if (first_active_effect(unit, SPELL_SILENCE, now)) {
        for (int i = 0; i < 3; i++) {
            float y = pos.y - (radius + 4.0f + 4.0f * (float)i + (float)w);
            float half = 20.0f - 4.0f * (float)i;
            DrawTriangleLines(pos, Vector2{pos.x - half, y}, Vector2{pos.x + half, y}, PURPLE);
        }
    }

    if (game.inspected_unit != nullptr && game.inspected_unit->target == &unit)
        DrawCircleLinesV(pos, radius + 2.0f, MAGENTA);
}

// Every live unit of the player with its overlays.
void draw_units(Player& player) {
    for (int i = 0; i < player.nunits; i++)
        if (player.units[i].hp > 0) draw_unit(player.units[i]);
}

// Shots are stretched along their flight line and turned towards the target's current position.
void draw_projectiles(Player& player) {
    for (int i = 0; i < player.nprojectiles; i++) {
        const Projectile& p = player.projectiles[i];
        if (p.target == nullptr || p.source == nullptr) continue;
        float k = 12.0f * p.radius / 739.0f;
        int dmg_type = p.source->dmg_type;
        int r = projectile_frame(dmg_type, game.ticks);
        Rectangle source{0.0f, 226.0f * (float)r, 739.0f, 226.0f};
        Rectangle dest{p.pos.x, p.pos.y, 739.0f * k, 226.0f * k};
        Vector2 origin{536.0f * k, 113.0f * k};
        float rotation = atan2f(p.target->pos.y - p.pos.y, p.target->pos.x - p.pos.x) * 360.0f / 6.2831855f;
        Color tint = dmg_type == DMG_SPELL ? MAROON : p.color;
        DrawTexturePro(game.projectiles_texture, source, dest, origin, rotation, tint);
    }
}

// One explosion frame, rising mostly above and to the right of the blast point, and a red dot on it.
static void draw_explosion(const Explosion& e, int frame) {
    Rectangle source{768.0f, 256.0f * (float)frame, 168.0f, 256.0f};
    Rectangle dest{e.pos.x, e.pos.y - 285.0f, 252.0f, 384.0f};
    DrawTexturePro(game.projectiles_texture, source, dest, Vector2{0.0f, 0.0f}, 0.0f, e.color);
    DrawCircle((int)e.pos.x, (int)e.pos.y, 12.0f, RED);
}

// Draws the live explosions and retires the old ones: the one place explosions end.
void draw_explosions() { for_each_explosion(draw_explosion); }

// Health bar (and mana bar when mana is in use) over every live unit of the player.
void draw_bars(Player& player) {
    for (int i = 0; i < player.nunits; i++) {
        const Unit& u = player.units[i];
        if (u.hp <= 0) continue;
        float width = 2.0f * u.radius;
        float x = u.pos.x - width / 2.0f;
        float y = bar_top(u);
        DrawRectangleRec(Rectangle{x, y, width, 8.0f}, BLACK);
        DrawRectangleRec(Rectangle{x + 1.0f, y + 1.0f, (width - 2.0f) * u.hp / u.max_hp, 6.0f}, DARKGREEN);
        if (u.max_mana != 0.0f && game.use_mana) {
            DrawRectangleRec(Rectangle{x, y + 9.0f, width, 8.0f}, BLACK);
            DrawRectangleRec(Rectangle{x + 1.0f, y + 10.0f, (width - 2.0f) * u.mana / u.max_mana, 6.0f}, DARKBLUE);
        }
    }
}

// 16 x 16 faint polygons that drift, pulse and spin over the screen in real time.
void draw_background_noise(float alpha) {
    float T = game.real_time;
    Vector2 S = game.screen_size;
    for (int i = 0; i < 16; i++) {
        for (int j = 0; j < 16; j++) {
            int d = 19 * i + 13 * j;
            int c = 33 * i + 27 * j;
            float hue = (float)(i + 3 * j);
            float e = sinf((float)((double)d + 0.5 * (double)T));
            float f = sinf((float)((double)d + 0.1 * (double)T));
            float g = sinf((float)((double)c + 0.1 * (double)T));
            float l = sinf((float)j + T + (float)i);
            Vector2 centre{(float)j * S.x / 16.0f + f * S.x / 2.0f, (float)i * S.y / 16.0f + g * S.y / 2.0f};
            Color color = Fade(ColorFromHSV(hue, 0.4f, 0.4f), (0.2f * l + 0.45f) * alpha);
            DrawPoly(centre, (int)(5.0f + l), 12.0f + 3.0f * e, 13.0f * T, color);
        }
    }
}
