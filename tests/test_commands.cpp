// The player's commands: SPACE and each stage's button lead through the one transition to the same
// game, and a frame's command list, applied again to the same start, makes the same game.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/commands.h"
#include "game/game.h"
#include "game/input.h"
#include "game/stages.h"
#include "game_start.h"
#include "ui/battle_screen.h"
#include "ui/between_battles.h"
#include "units/random.h"

namespace {

using game_start::SaveDir;

// What a stage's main action leaves behind: the stage, the story and pause state, both sides, the
// shop block, the next number of the game's generator and the save file as written.
struct Outcome {
    GameStage stage;
    int32_t slide;
    bool paused;
    std::vector<unsigned char> sides;
    std::vector<unsigned char> shop;
    int next_random;
    std::vector<unsigned char> save;
};

Outcome outcome(const SaveDir& dir) {
    Outcome o;
    o.stage = game.stage;
    o.slide = game.slide;
    o.paused = game.paused;
    const unsigned char* player = (const unsigned char*)&game.player;
    const unsigned char* computer = (const unsigned char*)&game.computer;
    o.sides.assign(player, player + sizeof(Player));
    o.sides.insert(o.sides.end(), computer, computer + sizeof(Player));
    const unsigned char* shop = (const unsigned char*)&game.shop_offers;
    o.shop.assign(shop, shop + SHOP_BLOCK_SIZE);
    o.next_random = game_rand();
    o.save = game_start::read_file(dir.path());
    return o;
}

// One stage's main action: how the stage is reached, what its button does, where both lead.
struct StageCase {
    const char* name;
    std::function<void()> reach;
    std::function<void()> button;
    GameStage after;
};

// A new game after one battle won, its result screen shown.
void after_first_battle() {
    set_stage(STAGE_BATTLE);
    game.computer.units[0].hp = 0;
    ASSERT_TRUE(end_battle_if_decided());
}

// The shop with its offers, reached from the first battle's result.
void in_shop() {
    after_first_battle();
    set_stage(STAGE_SHOP);
}

const std::vector<StageCase>& stage_cases() {
    static const std::vector<StageCase> cases = {
        {"title", [] { game.stage = STAGE_TITLE; }, [] { issue_command(make_command(CMD_START)); }, STAGE_INTRO},
        {"intro, a slide before the last", [] { set_stage(STAGE_INTRO); game.slide = 2; },
         [] { issue_command(make_command(CMD_NEXT_SLIDE)); }, STAGE_INTRO},
        {"intro, the last slide", [] { set_stage(STAGE_INTRO); game.slide = 6; },
         [] { issue_command(make_command(CMD_END_STORY, STAGE_FIRST_SETUP)); }, STAGE_FIRST_SETUP},
        {"intro skipped with a save", [] { set_stage(STAGE_INTRO); game.save_exists = true; },
         [] { issue_command(make_command(CMD_END_STORY, STAGE_FIRST_SETUP)); }, STAGE_FIRST_SETUP},
        {"first setup", [] { set_stage(STAGE_FIRST_SETUP); }, click_fight, STAGE_BATTLE},
        {"battle", [] { set_stage(STAGE_BATTLE); }, click_pause, STAGE_BATTLE},
        {"result of battle 1", after_first_battle, click_post_battle, STAGE_SHOP},
        {"result of battle 4",
         [] {
             game.battles = 3;
             after_first_battle();
         },
         click_post_battle, STAGE_CUTSCENE},
        {"result of battle 9",
         [] {
             game.battles = 8;
             after_first_battle();
         },
         click_post_battle, STAGE_FINALE},
        {"cutscene, first slide", [] { set_stage(STAGE_CUTSCENE); },
         [] { issue_command(make_command(CMD_NEXT_SLIDE)); }, STAGE_CUTSCENE},
        {"cutscene, last slide",
         [] {
             game.battles = 4;
             set_stage(STAGE_CUTSCENE);
             game.slide = 1;
         },
         [] { issue_command(make_command(CMD_END_STORY, STAGE_SHOP)); }, STAGE_SHOP},
        {"finale, last slide",
         [] {
             game.battles = 9;
             set_stage(STAGE_FINALE);
             game.slide = 2;
         },
         [] { issue_command(make_command(CMD_END_STORY, STAGE_SHOP)); }, STAGE_SHOP},
        {"shop", in_shop, click_shop_next, STAGE_CROSSOVER},
        {"crossover",
         [] {
             in_shop();
             set_stage(STAGE_CROSSOVER);
             crossover_left_click(game.player, game.player.roster[1], game.player.max_tier);
         },
         click_crossover, STAGE_MUTATION},
        {"mutation",
         [] {
             in_shop();
             set_stage(STAGE_CROSSOVER);
             set_stage(STAGE_MUTATION);
         },
         click_next_battle, STAGE_SETUP},
        {"setup",
         [] {
             in_shop();
             set_stage(STAGE_CROSSOVER);
             set_stage(STAGE_MUTATION);
             set_stage(STAGE_SETUP);
         },
         click_fight, STAGE_BATTLE},
    };
    return cases;
}

// Reaches the case's stage in a new game with its own save folder, then runs `act`.
Outcome run_case(const StageCase& c, const std::function<void()>& act) {
    SaveDir dir;
    game_start::new_game();
    c.reach();
    act();
    return outcome(dir);
}

TEST(StageActions, SpaceAndEachStagesButtonLeadToTheSameGame) {
    InputFrame space = {};
    space.space = true;
    for (const StageCase& c : stage_cases()) {
        SCOPED_TRACE(c.name);
        Outcome by_key = run_case(c, [&] { apply_input(space); });
        ASSERT_FALSE(HasFatalFailure());
        // SPACE went through the command list as the stage's own command.
        ASSERT_EQ(game.ncommands, 1);
        Outcome by_button = run_case(c, c.button);
        ASSERT_EQ(game.ncommands, 1);

        EXPECT_EQ(by_key.stage, c.after);
        EXPECT_EQ(by_button.stage, c.after);
        EXPECT_EQ(by_key.slide, by_button.slide);
        EXPECT_EQ(by_key.paused, by_button.paused);
        EXPECT_TRUE(by_key.sides == by_button.sides) << "the players differ";
        EXPECT_TRUE(by_key.shop == by_button.shop) << "the shop blocks differ";
        EXPECT_EQ(by_key.next_random, by_button.next_random);
        EXPECT_TRUE(by_key.save == by_button.save) << "the save files differ";
    }
}

// A drag and drop on the army grid becomes commands naming slots and cells; the same commands
// applied to the same start make the same side, although every address they were made from is gone.
TEST(Commands, TheFramesCommandsReplayedOnTheSameStartGiveTheSameSide) {
    SaveDir dir;
    game_start::new_game();
    set_stage(STAGE_FIRST_SETUP);
    static Player start_player;
    static Player after;
    start_player = game.player;
    Player& p = game.player;

    begin_frame_commands();
    game.dragged_roster_unit = &p.roster[1];
    army_cell_input(p, 3, 2, false, true, false);  // buy roster slot 1 into (3, 2)
    game.dragged_roster_unit = &p.roster[0];
    army_cell_input(p, 5, 4, false, true, false);  // slot 0 into (5, 4)
    game.dragged_roster_unit = nullptr;
    army_cell_input(p, 3, 2, true, false, false);  // press on (3, 2): a free move starts
    army_cell_input(p, 8, 1, false, true, false);  // dropped on (8, 1)
    army_cell_input(p, 5, 4, false, false, true);  // right press sells (5, 4)
    army_cell_input(p, 0, 0, false, false, false); // only hovers an empty cell
    ASSERT_EQ(game.ncommands, 4);
    const int kinds[4] = {CMD_BUY, CMD_BUY, CMD_MOVE, CMD_SELL};
    for (int i = 0; i < 4; i++) EXPECT_EQ(game.commands[i].kind, kinds[i]) << i;
    EXPECT_EQ(p.army_size, 1);
    EXPECT_NE(p.army[8][1].id, 0);
    after = p;
    Command recorded[MAX_FRAME_COMMANDS];
    int n = game.ncommands;
    memcpy(recorded, game.commands, sizeof recorded);

    memcpy((void*)&game.player, &start_player, sizeof(Player));
    forget_pool_pointers();
    for (int i = 0; i < n; i++) apply_command(recorded[i]);
    EXPECT_EQ(memcmp(&game.player, &after, sizeof(Player)), 0);
}

// Commands from a damaged replay name slots, cells, speeds or stages that do not exist; they change
// nothing.
TEST(Commands, OutOfRangeSlotsAndCellsAreIgnored) {
    SaveDir dir;
    game_start::new_game();
    set_stage(STAGE_FIRST_SETUP);
    static Player before;
    before = game.player;
    Command buy = make_command(CMD_BUY);
    buy.slot = 12;
    apply_command(buy);
    buy.slot = 0;
    buy.row = 12;
    apply_command(buy);
    buy.row = 0;
    buy.col = -1;
    apply_command(buy);
    Command move = make_command(CMD_MOVE);
    move.to_row = 40;
    apply_command(move);
    Command sell = make_command(CMD_SELL);
    sell.col = 6;
    apply_command(sell);
    Command mark = make_command(CMD_MARK_KEEP);
    mark.slot = -3;
    apply_command(mark);
    EXPECT_EQ(memcmp(&game.player, &before, sizeof(Player)), 0);

    apply_command(make_command(CMD_SPEED, 3));
    apply_command(make_command(CMD_SPEED, 0));
    EXPECT_EQ(game.sim_speed, 1);
    apply_command(make_command(CMD_END_STORY, 42));
    apply_command(make_command(CMD_END_STORY, STAGE_BATTLE));
    EXPECT_EQ(game.stage, STAGE_FIRST_SETUP);
}

} // namespace
