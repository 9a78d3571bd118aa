// The one static game record with every field in order, the stages, Duration and the pool limits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "battle/notes.h"
#include "battle/projectile.h"
#include "battle/sounds.h"
#include "battle/world.h"
#include "game/commands.h"
#include "players/player.h"
#include "raylib.h"
#include "units/unit.h"

// The game's screens.
enum GameStage : int32_t {
    STAGE_TITLE = 0,
    STAGE_INTRO = 1,
    STAGE_FIRST_SETUP = 2,
    STAGE_SETUP = 3,
    STAGE_BATTLE = 4,
    STAGE_POST_BATTLE = 5,
    STAGE_SHOP = 6,
    STAGE_CROSSOVER = 7,
    STAGE_MUTATION = 8,
    STAGE_CUTSCENE = 9,
    STAGE_FINALE = 10,
    STAGE_COUNT = 11,
};

// A span of time in nanoseconds, passed by value.
struct Duration {
    uint64_t ns;
};

enum {
    MAX_BATTLES = 2048,
    MAX_SOUND_ALIASES = 18,
    SHOP_OFFERS = 12,
};

// Game clock length of one simulation step (1/60 s).
constexpr uint64_t STEP_NS = 16666668;

struct Game {
    float step_dt;                 // seconds of the step being run: 1/60 while running, 0 when paused
    uint64_t now;                  // game clock, ns; advanced only by battle steps
    float real_time;               // seconds since start-up, summed frame by frame
    Vector2 screen_size;           // window size in pixels
    int32_t single_steps;          // battle frames still to simulate while paused
    Vector2 mouse_world;           // mouse in battlefield coordinates
    Vector2 ui_size;               // (3840, 2160), the virtual UI canvas
    Vector2 ui_mouse;              // mouse in UI canvas units
    Unit* hovered_roster_unit;
    Unit* hovered_army_unit;
    Unit* dragged_roster_unit;
    Unit* dragged_army_unit;
    int32_t hovered_cell[2];       // row, column of the army cell under the mouse; (-1, -1) when none
    bool in_ui;                    // between begin_ui and end_ui
    bool mouse_over_army_panel;
    Rectangle army_panel;          // the left bar of the battle screen, window pixels
    bool show_info;                // the damage/armour chart is shown
    int32_t slide;                 // current story slide
    uint64_t slide_start;          // monotonic ns when the slide began; 0 = not begun
    float ui_scale;                // window height / 2160
    float scaled_font_size;
    float scaled_line_height;

    // The shop block: saved and cleared as one 18,064-byte piece, from shop_offers to shop_selected_unit.
    Unit shop_offers[SHOP_OFFERS];
    int32_t shop_choice;
    Unit* shop_shown_unit;
    const char* shop_rolled_name;
    char shop_rolled_detail[SHOP_DETAIL_SIZE];
    int32_t shop_action;
    int32_t shop_purchases;
    int32_t shop_max_purchases;
    Unit* shop_selected_unit;

    int32_t battle_results[MAX_BATTLES];  // 0 not fought, 1 victory, 2 defeat
    int32_t battles;                      // battles fought; index of the next battle
    uint64_t ticks = 0;                   // simulation steps since start-up; never reset
    uint64_t frames;                      // frames begun since start-up
    uint64_t volume_frame;                // frames + 1 of the frame whose volume and quit buttons were handled
    float volume_frame_volume;            // the master volume as that frame found it
    int32_t font_size = 40;
    float line_height = 40.0f;
    float ui_margin = 10.0f;
    bool paused;
    GameStage stage;
    Vector2 field_size;                   // battlefield size, world units
    int32_t round;                        // waves spawned in this battle
    uint64_t round_length;                // ns until the next wave
    uint64_t next_round_at;               // game clock of the next wave
    uint64_t round_started_at;            // game clock of the last wave
    Player player;
    Player computer;
    Explosion explosions[MAX_EXPLOSIONS];
    int32_t nexplosions;
    Note notes[MAX_NOTES];
    int32_t nnotes;
    SoundQueue sounds;                    // sounds made this frame, played after its steps
    Player* leader;                       // side with more units in the enemy half; null on a tie
    Unit* hovered_unit;
    Unit* inspected_unit;
    Texture backgrounds[3];
    Texture cross_texture;
    Texture units_texture;
    Texture projectiles_texture;
    Texture icons;
    Texture dmg_armor_info_texture;
    Texture intro_slides[7];
    Texture cutscene_slides[2];
    Texture finale_slides[3];
    Font font;
    float icon_size = 42.0f;
    Sound sound_pew;
    Sound sound_not_enough_money[2];
    Sound sound_click;
    Sound sound_hit;
    Sound sound_explosion;
    Sound sound_swing;
    Sound sound_shot;
    Sound sound_death;
    Sound sound_upgrade;
    Sound sound_victory;
    Sound sound_defeat;
    Sound sound_pause;
    Sound sound_unpause;
    Sound sound_aliases[MAX_SOUND_ALIASES];
    Music music;
    const char* warning_text;
    uint64_t warning_time;                // monotonic ns
    const char* note_text;
    uint64_t note_time;                   // monotonic ns
    Vector2 note_pos;                     // top-left of the note banner, canvas units; (0, 0) = the centre
    Camera2D camera;
    float zoom_goal;
    int32_t camera_mode = 2;              // 0 free, 1 auto, 2 auto follow
    bool save_exists;
    int32_t story_language;               // StoryLanguage of the story slides; kept in kelvo.cfg
    int32_t sim_speed = 1;                // steps per frame: 1, 2, 4 or 8
    bool verbose;                         // per-hit and per-cast log on standard output
    bool show_computer_army;              // the HUD shows the computer's roster and army
    bool autoplay;                        // the computer opponent also plays for the human
    bool use_mana;                        // casting spends mana
    bool win_button;                      // "PRESS [X] TO WIN" is offered
    bool normal_mode;                     // false "Easy Mode", true "Normal Mode"
    Command commands[MAX_FRAME_COMMANDS];  // the commands issued in this frame, in order
    int32_t ncommands;
};

// Bytes of the shop block in the game record (18,064 in the save file's layout).
constexpr size_t SHOP_BLOCK_SIZE = offsetof(Game, shop_selected_unit) + sizeof(Unit*) - offsetof(Game, shop_offers);
#if KELVO_FILE_LAYOUT
static_assert(SHOP_BLOCK_SIZE == 18064, "shop block is one 18,064-byte piece");
static_assert(offsetof(Game, shop_choice) - offsetof(Game, shop_offers) == 17760 &&
                  offsetof(Game, shop_shown_unit) - offsetof(Game, shop_offers) == 17768 &&
                  offsetof(Game, shop_rolled_name) - offsetof(Game, shop_offers) == 17776 &&
                  offsetof(Game, shop_rolled_detail) - offsetof(Game, shop_offers) == 17784 &&
                  offsetof(Game, shop_action) - offsetof(Game, shop_offers) == 18040 &&
                  offsetof(Game, shop_purchases) - offsetof(Game, shop_offers) == 18044 &&
                  offsetof(Game, shop_max_purchases) - offsetof(Game, shop_offers) == 18048 &&
                  offsetof(Game, shop_selected_unit) - offsetof(Game, shop_offers) == 18056,
              "shop block layout");
#else
static_assert(SHOP_BLOCK_SIZE == 17948 && offsetof(Game, shop_choice) - offsetof(Game, shop_offers) == 17664 &&
                  offsetof(Game, shop_rolled_detail) - offsetof(Game, shop_offers) == 17676,
              "shop block with 4-byte pointers");
#endif

extern Game game;

// The pulsing clear colour of the title and between-battle screens; recomputed every frame.
extern Color default_bg_color;

// The save file name, "game.save" in the working directory.
extern const char* save_game_path;

// Puts the record back to its state before start-up: all zero but the static initial values.
void reset_game();

// Starts over at the title screen as start-up leaves it, keeping every loaded asset.
void restart_at_title();

// Reads CLOCK_MONOTONIC as nanoseconds.
uint64_t monotonic_ns();

// LoadTexture with bilinear filtering.
Texture load_texture(const char* path);

// Refreshes screen_size, ui_scale, scaled_font_size and scaled_line_height from the window.
void update_ui();

// What is wrong with a TrueType/OpenType file's table directory for a file of `size` bytes (a table
// reaching past its end, a cut directory), or null when every table lies inside the file.
const char* font_file_fault(const unsigned char* data, int size);

// Start-up: window, audio, assets, damage matrix, both players and the first battle.
void init_game();

// The start-up steps that need no window: damage matrix, both players named, coloured and linked,
// the seed-3 rosters and the first battle prepared. The title screen opens on this state.
void init_game_state();

// One frame of the loop: clocks, music, input, UI metrics, clear colour, the stage routine, the sounds.
void run_frame();
