// The asset generator's job list and driver: which files exist, how each is made, writing only what
// is missing (or everything when forced or when the generator's art version changed), on two threads.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio.h"
#include "contact.h"
#include "ground.h"
#include "sheets.h"
#include "story.h"
#include "game/platform.h"
#include "units.h"
#include "units/unit.h"

namespace art {

// Bump whenever the art or the sounds change, so that set-up regenerates existing asset folders.
constexpr const char* ASSETS_VERSION = "kelvo-assets 2";
constexpr const char* STAMP_FILE = ".assets-version";
constexpr const char* FONT_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// One unit of work: the files it writes (relative to the output folder) and how it makes them.
struct Job {
    std::vector<std::string> files;
    bool (*make)(const std::string& dir, const Job& job, const Fonts& fonts);
};

// Whether a file exists.
inline bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Creates a folder (and its parents); true when it exists afterwards.
inline bool make_dir(const std::string& path) {
    for (size_t i = 1; i <= path.size(); i++)
        if (i == path.size() || path[i] == '/') make_folder(path.substr(0, i).c_str());
    return exists(path);
}

// Story picture file names in slide order: intro, cutscene, finale.
inline std::string story_file(int k) {
    char buf[32];
    if (k < 7) std::snprintf(buf, sizeof buf, "powerpoint/a%d.jpg", k + 1);
    else if (k < 9) std::snprintf(buf, sizeof buf, "cutscene/b%d.jpg", k - 6);
    else std::snprintf(buf, sizeof buf, "finale/c%d.jpg", k - 8);
    return buf;
}

// Encodes a WAV file to MP3 with Debian's lame at 128 kbit/s; the LAME header it writes carries
// the encoder delay and padding, which the game's MP3 decoder strips, so the loop stays exact.
inline bool encode_mp3(const std::string& wav, const std::string& mp3) {
    std::string cmd = "lame --silent --noreplaygain -b 128 '" + wav + "' '" + mp3 + "'";
    return std::system(cmd.c_str()) == 0 && exists(mp3);
}

// Makes the music: renders the loop, writes it as a temporary WAV beside the target, encodes it.
inline bool job_music(const std::string& dir, const Job& job, const Fonts&) {
    std::string mp3 = dir + "/" + job.files[0], wav = mp3 + ".tmp.wav";
    bool ok = save_wav(make_music(), wav) && encode_mp3(wav, mp3);
    std::remove(wav.c_str());
    return ok;
}

// Makes every sound effect.
inline bool job_sounds(const std::string& dir, const Job& job, const Fonts&) {
    bool ok = true;
    for (const std::string& f : job.files) ok = save_wav(make_sound(f.substr(0, f.size() - 4)), dir + "/" + f) && ok;
    return ok;
}

inline bool job_units(const std::string& dir, const Job& job, const Fonts&) { return save(make_units(), dir + "/" + job.files[0]); }
inline bool job_projectiles(const std::string& dir, const Job& job, const Fonts&) {
    return save(make_projectiles(), dir + "/" + job.files[0]);
}
inline bool job_icons(const std::string& dir, const Job& job, const Fonts&) { return save(make_icons(), dir + "/" + job.files[0]); }
// The chart reads dmg_matrix, which the caller has filled with init_dmg_matrix.
inline bool job_chart(const std::string& dir, const Job& job, const Fonts& f) {
    return save(make_chart(f.big, f.mid, make_icons()), dir + "/" + job.files[0]);
}
inline bool job_floors(const std::string& dir, const Job& job, const Fonts&) {
    return make_floors({dir + "/" + job.files[0], dir + "/" + job.files[1], dir + "/" + job.files[2]});
}
inline bool job_app_icon(const std::string& dir, const Job& job, const Fonts&) {
    return save(make_app_icon(), dir + "/" + job.files[0]);
}
inline bool job_cross(const std::string& dir, const Job& job, const Fonts&) { return save(make_cross(), dir + "/" + job.files[0]); }
// Story picture jobs find their index from their file name.
inline bool job_story(const std::string& dir, const Job& job, const Fonts&) {
    for (int k = 0; k < 12; k++)
        if (story_file(k) == job.files[0]) return save(make_story(k), dir + "/" + job.files[0]);
    return false;
}

// Every job, slowest first so that two threads finish close together.
inline std::vector<Job> all_jobs() {
    std::vector<Job> jobs;
    jobs.push_back({{"bg1.jpg", "bg2.jpg", "bg3.jpg"}, job_floors});
    jobs.push_back({{"ambient_r2.mp3"}, job_music});
    jobs.push_back({{"units.png"}, job_units});
    for (int k = 0; k < 12; k++) jobs.push_back({{story_file(k)}, job_story});
    jobs.push_back({{"projectiles.png"}, job_projectiles});
    jobs.push_back({{"cross.png"}, job_cross});
    jobs.push_back({{"icons.png"}, job_icons});
    jobs.push_back({{"kelvo.png"}, job_app_icon});
    jobs.push_back({{"dmg_armor_info.png"}, job_chart});
    Job sounds{{}, job_sounds};
    for (const std::string& n : sound_names()) sounds.files.push_back(n + ".wav");
    jobs.push_back(sounds);
    return jobs;
}

// Loads the label and chart fonts.
inline Fonts load_fonts() { return {load_font(FONT_PATH, 24), load_font(FONT_PATH, 40), load_font(FONT_PATH, 52)}; }

// Reads the version stamp of an asset folder ("" when there is none).
inline std::string read_stamp(const std::string& dir) {
    std::string s;
    if (FILE* f = std::fopen((dir + "/" + STAMP_FILE).c_str(), "rb")) {
        char buf[128];
        size_t n = std::fread(buf, 1, sizeof buf, f);
        s.assign(buf, n);
        std::fclose(f);
    }
    return s;
}

// Generates the assets into dir: every job whose files are not all there (all jobs when force is
// set or the folder's stamp is from another version), then the contact sheet when anything was
// made. Returns the number of failed jobs; made counts the jobs run.
inline int generate(const std::string& dir, bool force, int threads, int* made = nullptr, bool contact = true) {
    init_dmg_matrix();
    if (read_stamp(dir) != ASSETS_VERSION) force = true;
    std::vector<Job> jobs = all_jobs(), todo;
    for (const Job& j : jobs) {
        bool missing = force;
        for (const std::string& f : j.files) missing = missing || !exists(dir + "/" + f);
        if (missing) todo.push_back(j);
    }
    if (made) *made = (int)todo.size();
    if (todo.empty()) return 0;
    if (!make_dir(dir) || !make_dir(dir + "/powerpoint") || !make_dir(dir + "/cutscene") || !make_dir(dir + "/finale")) {
        std::fprintf(stderr, "kelvo-assets: cannot create %s\n", dir.c_str());
        return (int)todo.size();
    }
    Fonts fonts = load_fonts();
    if (fonts.small.count == 0 || fonts.mid.count == 0 || fonts.big.count == 0) {
        std::fprintf(stderr, "kelvo-assets: cannot read the font %s (package fonts-dejavu-core)\n", FONT_PATH);
        return (int)todo.size();
    }
    std::atomic<size_t> next{0};
    std::atomic<int> failed{0};
    std::mutex log;
    auto worker = [&]() {
        for (size_t i; (i = next++) < todo.size();) {
            bool ok = todo[i].make(dir, todo[i], fonts);
            if (!ok) {
                failed++;
                std::lock_guard<std::mutex> g(log);
                std::fprintf(stderr, "kelvo-assets: failed to write %s\n", todo[i].files[0].c_str());
            }
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; t++) pool.emplace_back(worker);
    worker();
    for (std::thread& t : pool) t.join();
    if (failed == 0)
        if (FILE* f = std::fopen((dir + "/" + STAMP_FILE).c_str(), "wb")) {
            std::fputs(ASSETS_VERSION, f);
            std::fclose(f);
        }
    if (contact) save(make_contact_sheet(dir, fonts), dir + "/contact-sheet.png");
    return failed;
}

} // namespace art
