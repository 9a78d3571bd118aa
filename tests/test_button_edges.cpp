// Mouse button edges kept between frames: every press and release reaches the game once, in order,
// at most one per button per frame, whatever the frame rate.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "game/button_edges.h"

namespace {

// raylib's view of a button, as its callback and its once-a-frame copy make it.
struct FakeRaylib {
    bool current[EDGE_BUTTONS] = {};
    bool previous[EDGE_BUTTONS] = {};
};

// Plays `script`: "P0"/"R1" a press of button 0 / a release of button 1 arriving from the system,
// "|" one frame (held edges handed on, the game reads its edges, raylib copies the state). Returns
// what the game read frame by frame: "P0R1" for a frame that saw both, "-" for none.
std::string play(const char* script) {
    ButtonEdges edges{};
    FakeRaylib raylib;
    std::istringstream in(script);
    std::string token, seen;
    while (in >> token) {
        if (token == "|") {
            ButtonEdge out[EDGE_BUTTONS];
            int n = start_button_edge_frame(edges, out);
            for (int i = 0; i < n; i++) raylib.current[out[i].button] = out[i].action != 0;
            std::string frame;
            for (int b = 0; b < EDGE_BUTTONS; b++) {
                if (raylib.current[b] && !raylib.previous[b]) frame += "P" + std::to_string(b);
                if (!raylib.current[b] && raylib.previous[b]) frame += "R" + std::to_string(b);
                raylib.previous[b] = raylib.current[b];
            }
            seen += (seen.empty() ? "" : " ") + (frame.empty() ? std::string("-") : frame);
        } else {
            ButtonEdge e{(int8_t)(token[1] - '0'), (int8_t)(token[0] == 'P'), 0};
            if (take_button_edge(edges, e)) raylib.current[e.button] = e.action != 0;
        }
    }
    return seen;
}

struct EdgeCase {
    const char* name;
    const char* script;
    const char* seen;
};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class ButtonEdgesTest : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(ButtonEdgesTest, EveryEdgeIsSeenOnceInOrder) {
    EXPECT_EQ(play(GetParam().script), GetParam().seen);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ButtonEdgesTest,
    ::testing::Values(
        EdgeCase{"click_across_frames", "P0 | R0 | |", "P0 R0 -"},
        EdgeCase{"click_inside_one_frame", "P0 R0 | | |", "P0 R0 -"},
        EdgeCase{"double_click_inside_one_frame", "P0 R0 P0 R0 | | | | |", "P0 R0 P0 R0 -"},
        EdgeCase{"new_click_behind_a_held_release", "P0 R0 | P0 | | | R0 |", "P0 R0 P0 - R0"},
        EdgeCase{"edge_after_a_delivered_one_waits_no_longer", "P0 R0 | | P0 | R0 |", "P0 R0 P0 R0"},
        EdgeCase{"repeated_release_is_ignored", "P0 | R0 R0 | |", "P0 R0 -"},
        EdgeCase{"buttons_are_independent", "P0 P1 R0 R1 | | |", "P0P1 R0R1 -"}),
    [](const ::testing::TestParamInfo<EdgeCase>& info) { return info.param.name; });

// A burst longer than the waiting room drops whole clicks, never overruns it, and leaves the button
// let go at the end as it really is.
TEST(ButtonEdges, ABurstBeyondTheWaitingRoomDropsClicksNotTheRelease) {
    std::string script;
    for (int i = 0; i < 2 * EDGE_WAITING; i++) script += "P0 R0 ";
    const int frames = 2 * EDGE_WAITING + 2;
    for (int i = 0; i < frames; i++) script += "| ";
    std::string expected = "P0";
    for (int i = 0; i < EDGE_WAITING - 1; i++) expected += i % 2 ? " P0" : " R0";
    for (int i = EDGE_WAITING; i < frames; i++) expected += " -";
    EXPECT_EQ(play(script.c_str()), expected);
}

}  // namespace
