// The loader against thousands of damaged save files (flipped bits, truncations, extensions, random
// counts and unit fields): a refused file changes nothing, an accepted one leaves a consistent game
// that can go on to its next battle.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/save.h"
#include "game/stages.h"
#include "game_start.h"

using namespace game_start;

namespace {

const size_t BATTLES_AT = 8192, STAGE_AT = 8196, SHOP_AT = 8200;
const size_t SIDE_AT[2] = {26264, 1041040};
const int ITERATIONS = 3000;

Game snapshot;

// Standard error goes to a scratch file while the object lives, so the test can see whether the
// loader complained.
class StderrToFile {
public:
    explicit StderrToFile(const std::string& path) {
        fflush(stderr);
        saved_ = dup(2);
        fd_ = open(path.c_str(), O_CREAT | O_TRUNC | O_RDWR, 0644);
        dup2(fd_, 2);
    }
    ~StderrToFile() {
        fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        close(fd_);
    }
    // Bytes written to standard error so far.
    off_t size() const {
        struct stat st;
        fstat(fd_, &st);
        return st.st_size;
    }
    // True when what was written from byte `from` on holds `text`.
    bool said_since(off_t from, const char* text) const {
        fflush(stderr);
        std::string said(size() - from, '\0');
        ssize_t got = pread(fd_, &said[0], said.size(), from);
        return got > 0 && said.find(text) != std::string::npos;
    }

private:
    int saved_, fd_;
};

// Save files of different moments of a game: the first setup, a shop entered straight from a busy
// battlefield, the mutation screen after both crossovers, and the setup of battle 2 with tier 2.
std::vector<std::vector<unsigned char>> make_base_images(const std::string& path) {
    std::vector<std::vector<unsigned char>> images;
    new_game();
    set_stage(STAGE_FIRST_SETUP);
    images.push_back(read_file(path));

    game.autoplay = true;
    game.stage = STAGE_BATTLE;
    for (int i = 0; i < 2500 && battle_step(); i++) {
    }
    if (game.stage == STAGE_BATTLE) record_battle(game.player);
    set_stage(STAGE_SHOP);
    images.push_back(read_file(path));
    set_stage(STAGE_CROSSOVER);
    set_stage(STAGE_MUTATION);
    images.push_back(read_file(path));

    game.battles = 2;
    set_stage(STAGE_SETUP);
    images.push_back(read_file(path));
    return images;
}

// Where a damaged number does the most harm: the header and each side's counts and tiers.
std::vector<size_t> count_offsets() {
    std::vector<size_t> at = {BATTLES_AT, STAGE_AT, SHOP_AT + 17760, SHOP_AT + 18040, SHOP_AT + 18044, 4 * 7};
    for (size_t side : SIDE_AT) {
        for (size_t field : {offsetof(Player, nroster), offsetof(Player, nsaved), offsetof(Player, nbanned),
                             offsetof(Player, nunits), offsetof(Player, first_army_unit),
                             offsetof(Player, nprojectiles), offsetof(Player, army_size), offsetof(Player, tier),
                             offsetof(Player, max_tier), offsetof(Player, money)})
            at.push_back(side + field);
    }
    return at;
}

// The start of a unit record that the game reads: a roster, parent or shop unit, an army cell or
// one of the first pool slots.
size_t some_unit_record(std::mt19937& rng) {
    size_t side = SIDE_AT[rng() % 2];
    switch (rng() % 5) {
    case 0: return SHOP_AT + sizeof(Unit) * (rng() % SHOP_OFFERS);
    case 1: return side + offsetof(Player, roster) + sizeof(Unit) * (rng() % MAX_ROSTER);
    case 2: return side + offsetof(Player, parents) + sizeof(Unit) * (rng() % MAX_ROSTER);
    case 3: return side + offsetof(Player, army) + sizeof(Unit) * (rng() % (ARMY_ROWS * ARMY_COLS));
    default: return side + offsetof(Player, units) + sizeof(Unit) * (rng() % 24);
    }
}

// A number that tests a bound (0, 12, 13, 512, 2048, INT_MIN ...) or, one time in three, any number.
int32_t some_number(std::mt19937& rng) {
    static const int32_t edges[] = {0,  1,  2,   3,   4,   5,   7,   8,    11,   12,   13,      -1,
                                    -2, 71, 72,  73,  511, 512, 513, 2047, 2048, 2049, INT_MIN, INT_MAX};
    if (rng() % 3 == 0) return (int32_t)rng();
    return edges[rng() % (sizeof edges / sizeof edges[0])];
}

// Damages a copy of a good image in one of several ways and says how.
std::string damage(std::vector<unsigned char>& bytes, std::mt19937& rng, const std::vector<size_t>& counts) {
    int rounds = rng() % 4 == 0 ? 2 + rng() % 3 : 1;
    std::string how;
    for (int r = 0; r < rounds; r++) {
        switch (rng() % 6) {
        case 0: { // flipped bits anywhere
            int n = 1 + rng() % 8;
            for (int i = 0; i < n; i++) bytes[rng() % bytes.size()] ^= (unsigned char)(1u << (rng() % 8));
            how += "bits;";
            break;
        }
        case 1: { // a count or header field set to an edge or random number
            int32_t v = some_number(rng);
            size_t at = counts[rng() % counts.size()];
            memcpy(&bytes[at], &v, 4);
            how += "count@" + std::to_string(at) + "=" + std::to_string(v) + ";";
            break;
        }
        case 2:
        case 3: { // a field of a unit record that the game reads
            size_t at = some_unit_record(rng) + 4 * (rng() % (sizeof(Unit) / 4));
            if (rng() % 2) {
                int32_t v = some_number(rng);
                memcpy(&bytes[at], &v, 4);
            } else {
                bytes[at + rng() % 4] ^= (unsigned char)(1u << (rng() % 8));
            }
            how += "unit@" + std::to_string(at) + ";";
            break;
        }
        case 4: { // the results and the shop block
            size_t at = rng() % (SIDE_AT[0]);
            bytes[at] = (unsigned char)rng();
            how += "head@" + std::to_string(at) + ";";
            break;
        }
        default: // a short or a long file
            if (rng() % 2) {
                bytes.resize(rng() % bytes.size());
                how += "short;";
            } else {
                bytes.resize(bytes.size() + 1 + rng() % 64, (unsigned char)rng());
                how += "long;";
            }
            return how;
        }
    }
    return how;
}

// Takes an accepted game on to its next battle the way the screens do, and fights a few waves of it.
void play_on() {
    switch (game.stage) {
    case STAGE_SHOP: set_stage(STAGE_CROSSOVER); [[fallthrough]];
    case STAGE_CROSSOVER: set_stage(STAGE_MUTATION); [[fallthrough]];
    case STAGE_MUTATION: set_stage(STAGE_SETUP); break;
    default: break;
    }
    game.autoplay = true;
    game.stage = STAGE_BATTLE;
    for (int i = 0; i < 400 && battle_step(); i++) {
    }
}

TEST(SaveFuzz, DamagedFilesNeverCrashAndNeverLeaveAHalfLoadedGame) {
    SaveDir save(true);
    const std::vector<std::vector<unsigned char>> bases = make_base_images(save.path());
    for (const auto& image : bases) ASSERT_EQ(image.size(), (size_t)SAVE_FILE_SIZE);
    const std::vector<size_t> counts = count_offsets();

    std::mt19937 rng(20240611);
    int accepted = 0, refused = 0, played = 0;
    std::vector<unsigned char> bytes;
    bytes.reserve(SAVE_FILE_SIZE + 64); // one buffer for every damaged copy
    const std::string error_path = save.dir() + "/stderr.txt";
    {
        StderrToFile errors(error_path);
        for (int iteration = 0; iteration < ITERATIONS; iteration++) {
            const std::vector<unsigned char>& base = bases[rng() % bases.size()];
            bytes.assign(base.begin(), base.end());
            std::string how = damage(bytes, rng, counts);
            write_file(save.path(), bytes.data(), bytes.size());

            memcpy((void*)&snapshot, &game, sizeof(Game));
            off_t complaints = errors.size();
            load_game();
            // The save loader's own complaint; the family tree's line about its side file (which
            // belongs to whichever base image was saved last) is not a refusal of the save.
            if (errors.said_since(complaints, "ave file")) {
                refused++;
                ASSERT_EQ(memcmp(&snapshot, &game, sizeof(Game)), 0)
                    << "iteration " << iteration << " (" << how << "): a refused file changed the game";
                continue;
            }
            accepted++;
            std::string problem = loaded_state_problem();
            ASSERT_EQ(problem, "") << "iteration " << iteration << " (" << how << ")";
            if (accepted % 8 == 0) {
                play_on();
                played++;
            }
        }
    }
    // Sanitizer reports of the loop went to the scratch file with the loader's complaints.
    std::vector<unsigned char> log = read_file(error_path);
    std::string text(log.begin(), log.end());
    EXPECT_EQ(text.find("runtime error"), std::string::npos) << text.substr(0, 4000);
    printf("Damaged save files: %d refused, %d accepted, %d of them played on to a battle\n", refused, accepted,
           played);
    EXPECT_GT(refused, ITERATIONS / 10);
    EXPECT_GT(accepted, ITERATIONS / 10);
}

} // namespace
