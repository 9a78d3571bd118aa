// The picture loader: worker threads decode the picture files (no GL state is touched there): the
// title's at a low priority as soon as the window is open, the rest at normal priority from the
// frame after the first drawn screen; the main thread uploads the decoded pictures, the current
// screen's first, and the frame loop shows a loading bar until the screen's pictures are all
// uploaded. While the loading bar stands in for the screen a frame uploads a whole picture; while a
// screen is drawn a frame uploads a strip of rows at most, so that a frame of the title copies at
// most 4 MiB of a 39 MB battle background (the texture's storage is still made in one frame: a
// software renderer zero-fills all of it there). A build without threads (the browser's, or
// -DKELVO_NO_THREADS) decodes one picture per frame on the main thread instead, with the same bar;
// the browser's page decodes them off the main thread when it can.
#include "game/loader.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#if defined(__EMSCRIPTEN__) || defined(KELVO_NO_THREADS)
#define KELVO_LOADER_THREADS 0
#else
#define KELVO_LOADER_THREADS 1
#include <thread>
#endif

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "game/platform.h"
#include "rlgl.h"
#include "ui/kit.h"

// Where one picture is on its way from file to texture.
enum PictureState : int {
    PICTURE_WAITING,  // not taken by any decoder yet
    PICTURE_DECODING, // a decoder has it
    PICTURE_DECODED,  // the image is in memory, ready to upload
    PICTURE_UPLOADED, // the texture is in its slot, the image freed
};

#if KELVO_LOADER_THREADS
constexpr int MAX_LOADER_WORKERS = 3;
// Each start-up has two crews of decoders: the first, for the title's pictures, from the moment
// the window is open; the second, for the rest, from the frame after the first drawn screen.
constexpr int LOADER_CREWS = 2;
#endif

// The most picture bytes a frame that draws a screen uploads (copying 4 MiB took 1.7 ms on the
// software renderer of the machine the game is tested on).
constexpr size_t STRIP_BYTES = 4u << 20;
// How long a loading-bar frame goes on uploading whole pictures (it finishes the one it started).
constexpr uint64_t BAR_UPLOAD_NS = 50'000'000;

// Bilinear filtering for every picture, as the game has always drawn them.
constexpr int BILINEAR = TEXTURE_FILTER_BILINEAR;

static const PictureEntry pictures[PICTURE_COUNT] = {
    {"assets/powerpoint/a1.jpg", &game.intro_slides[0], BILINEAR, USE_TITLE | USE_INTRO, "its slide shows the plain background"},
    {"assets/icons.png", &game.icons, BILINEAR, USE_TITLE | USE_FIELD, "the icons are left out"},
    {"assets/powerpoint/a2.jpg", &game.intro_slides[1], BILINEAR, USE_INTRO, "its slide shows the plain background"},
    {"assets/powerpoint/a3.jpg", &game.intro_slides[2], BILINEAR, USE_INTRO, "its slide shows the plain background"},
    {"assets/powerpoint/a4.jpg", &game.intro_slides[3], BILINEAR, USE_INTRO, "its slide shows the plain background"},
    {"assets/powerpoint/a5.jpg", &game.intro_slides[4], BILINEAR, USE_INTRO, "its slide shows the plain background"},
    {"assets/powerpoint/a6.jpg", &game.intro_slides[5], BILINEAR, USE_INTRO, "its slide shows the plain background"},
    {"assets/powerpoint/a7.jpg", &game.intro_slides[6], BILINEAR, USE_INTRO, "its slide shows the plain background"},
    {"assets/units.png", &game.units_texture, BILINEAR, USE_FIELD, "units are drawn as plain shapes in their colours"},
    {"assets/projectiles.png", &game.projectiles_texture, BILINEAR, USE_FIELD, "projectiles are left out"},
    {"assets/dmg_armor_info.png", &game.dmg_armor_info_texture, BILINEAR, USE_FIELD, "the damage and armour table is left out"},
    {"assets/cross.png", &game.cross_texture, BILINEAR, USE_FIELD, "the crossover mark is left out"},
    {"assets/bg1.jpg", &game.backgrounds[0], BILINEAR, USE_FIELD, "the battlefield is drawn on the plain background"},
    {"assets/bg2.jpg", &game.backgrounds[1], BILINEAR, USE_FIELD, "the battlefield is drawn on the plain background"},
    {"assets/bg3.jpg", &game.backgrounds[2], BILINEAR, USE_FIELD, "the battlefield is drawn on the plain background"},
    {"assets/cutscene/b1.jpg", &game.cutscene_slides[0], BILINEAR, USE_CUTSCENE, "its slide shows the plain background"},
    {"assets/cutscene/b2.jpg", &game.cutscene_slides[1], BILINEAR, USE_CUTSCENE, "its slide shows the plain background"},
    {"assets/finale/c1.jpg", &game.finale_slides[0], BILINEAR, USE_FINALE, "its slide shows the plain background"},
    {"assets/finale/c2.jpg", &game.finale_slides[1], BILINEAR, USE_FINALE, "its slide shows the plain background"},
    {"assets/finale/c3.jpg", &game.finale_slides[2], BILINEAR, USE_FINALE, "its slide shows the plain background"},
};

// The loader's state. Workers write an image and then publish it by storing PICTURE_DECODED
// (release); the main thread reads the state (acquire) before it touches the image.
static struct {
    Image images[PICTURE_COUNT];
    std::atomic<int> state[PICTURE_COUNT];
    std::atomic<int> next_to_decode; // index into pictures, taken by fetch_add
    std::atomic<bool> stop;
    std::atomic<uint64_t> decode_ns;
#if KELVO_LOADER_THREADS
    std::thread workers[LOADER_CREWS * MAX_LOADER_WORKERS];
#endif
    bool screen_drawn;              // a frame has drawn a screen (not the loading bar)
    bool second_crew;               // the second crew has been started
    int crew_size;                  // decoders of the second crew; 0 = decoding on the main thread
    int nworkers;                   // threads started (and not yet joined)
    bool frame_shown;
    // The picture being uploaded in strips (main thread only): its index plus one (0 = none), the
    // texture that receives it (given to the game only once whole) and the rows already in it.
    int uploading_plus_one;
    Texture partial;
    int rows_done;
    LoadTimes times;
} loader;

const PictureEntry* picture_table() { return pictures; }

uint8_t stage_picture_uses(GameStage stage) {
    switch (stage) {
    case STAGE_TITLE: return USE_TITLE;
    case STAGE_INTRO: return USE_INTRO;
    case STAGE_FIRST_SETUP:
    case STAGE_SETUP:
    case STAGE_BATTLE:
    case STAGE_POST_BATTLE:
    case STAGE_SHOP:
    case STAGE_CROSSOVER:
    case STAGE_MUTATION: return USE_FIELD;
    case STAGE_CUTSCENE: return USE_CUTSCENE;
    case STAGE_FINALE: return USE_FINALE;
    default: return 0;
    }
}

// Whether the assets folder was found at start-up, and the first picture that failed (-1: none).
static bool assets_missing;
static std::atomic<int> first_failed_picture{-1};

bool assets_folder_missing() { return assets_missing; }

void report_asset_fault(const char* what, const char* path, const char* fault, const char* instead) {
    if (!assets_missing) fprintf(stderr, "%s %s is %s: %s\n", what, path, fault, instead);
}

const char* asset_notice() {
    static char text[160];
    if (assets_missing) return "No assets folder beside the game: it runs without pictures, sounds and music.";
    int i = first_failed_picture.load(std::memory_order_acquire);
    if (i < 0) return nullptr;
    snprintf(text, sizeof text, "Picture %s could not be loaded: %s.", pictures[i].path, pictures[i].instead);
    return text;
}

// Decodes picture i into memory; a missing or damaged file gives one line and an empty image,
// which uploads as an empty texture that the screens draw around (a missing file is not opened, so
// raylib adds no warnings of its own).
static void decode_picture(int i) {
    uint64_t t0 = monotonic_ns();
    const PictureEntry& p = pictures[i];
    bool present = FileExists(p.path);
    loader.images[i] = present ? LoadImage(p.path) : Image{};
    if (!loader.images[i].data) {
        report_asset_fault("Picture", p.path, present ? "damaged (not a readable picture)" : "missing", p.instead);
        int none = -1;
        first_failed_picture.compare_exchange_strong(none, i, std::memory_order_acq_rel);
    }
    loader.decode_ns.fetch_add(monotonic_ns() - t0, std::memory_order_relaxed);
    loader.state[i].store(PICTURE_DECODED, std::memory_order_release);
}

#if KELVO_LOADER_THREADS
// Claims and decodes the next waiting picture in table order; false when none is left. (Without
// threads the frame loop decodes the pictures itself, one per frame.)
static bool decode_next() {
    int i = loader.next_to_decode.fetch_add(1, std::memory_order_relaxed);
    if (i >= PICTURE_COUNT) return false;
    int expected = PICTURE_WAITING;
    if (loader.state[i].compare_exchange_strong(expected, PICTURE_DECODING, std::memory_order_acq_rel))
        decode_picture(i);
    return true;
}

// A decoder of the first crew: decodes the title's pictures (the first in the table) at a lower
// priority than the main thread, which meanwhile draws the loading bar, and nothing more, leaving
// the rest to the second crew (a thread cannot raise its priority again).
static void decode_worker_early() {
    lower_thread_priority();
    while (!loader.stop.load(std::memory_order_relaxed)) {
        int i = loader.next_to_decode.load(std::memory_order_relaxed);
        if (i >= PICTURE_COUNT || !(pictures[i].uses & USE_TITLE) || !decode_next()) break;
    }
}

// A decoder of the second crew, at normal priority: decodes pictures until all are taken.
static void decode_worker() {
    while (!loader.stop.load(std::memory_order_relaxed) && decode_next()) {
    }
}

// Starts a crew of decoders.
static void start_crew(void (*work)()) {
    for (int i = 0; i < loader.crew_size; i++) loader.workers[loader.nworkers++] = std::thread(work);
}
#endif

void start_loading(uint64_t start_ns) {
    stop_loading();
    first_failed_picture.store(-1);
    assets_missing = !DirectoryExists("assets");
    if (assets_missing) {
        fprintf(stderr, "No assets folder in %s: the game runs without its pictures, sounds, music and font\n",
                GetWorkingDirectory());
        SetTraceLogLevel(LOG_ERROR); // raylib would add a warning for each file it cannot open
    }
    for (int i = 0; i < PICTURE_COUNT; i++) {
        loader.images[i] = Image{};
        loader.state[i].store(PICTURE_WAITING, std::memory_order_relaxed);
    }
    loader.next_to_decode.store(0);
    loader.stop.store(false);
    loader.decode_ns.store(0);
    loader.frame_shown = false;
    loader.times = LoadTimes{};
    loader.times.start = start_ns;
    loader.screen_drawn = false;
    loader.second_crew = false;
    loader.nworkers = 0;
    loader.crew_size = 0;
#if KELVO_LOADER_THREADS
    // The second crew, of at least two, keeps both cores of a small machine busy.
    loader.crew_size = std::clamp((int)std::thread::hardware_concurrency(), 2, MAX_LOADER_WORKERS);
#endif
}

void note_window_open() {
    loader.times.window_open = monotonic_ns();
#if KELVO_LOADER_THREADS
    // The first crew, one core fewer than the machine has (at least one), decodes the title's two
    // pictures (about 50 ms) while the main thread draws the loading bar. Started any earlier,
    // beside the window's opening, decoding slowed the opening by 10-45 ms and brought the title
    // no sooner.
    if (loader.crew_size > 0) {
        int second = loader.crew_size;
        loader.crew_size = std::clamp((int)std::thread::hardware_concurrency() - 1, 1, MAX_LOADER_WORKERS);
        start_crew(decode_worker_early);
        loader.crew_size = second;
    }
#endif
}

// True when every picture with one of the use bits is uploaded.
static bool uploaded_all(uint8_t uses) {
    for (int i = 0; i < PICTURE_COUNT; i++) {
        if ((pictures[i].uses & uses) && loader.state[i].load(std::memory_order_acquire) != PICTURE_UPLOADED)
            return false;
    }
    return true;
}

// Index of the first picture in the given state with one of the use bits (any picture when uses is
// 0xff); -1 when there is none.
static int first_in_state(int state, uint8_t uses) {
    for (int i = 0; i < PICTURE_COUNT; i++) {
        if ((pictures[i].uses & uses) && loader.state[i].load(std::memory_order_acquire) == state) return i;
    }
    return -1;
}

#ifdef __EMSCRIPTEN__
// In the browser the title's files come first and the others arrive while the game runs: a picture
// waits for its file until the page says that every file is in (a file missing then is decoded as
// on the desktop: an empty texture).
static bool picture_file_arrived(int i) {
    static bool all_in = false;
    if (!all_in) all_in = EM_ASM_INT({ return Module.kelvoAllAssetsIn ? 1 : 0; }) != 0;
    return all_in || FileExists(pictures[i].path);
}
#else
static bool picture_file_arrived(int) { return true; }
#endif

// Index of the first picture waiting to be decoded whose file is there, one with the use bits if
// any such is waiting, else any; -1 when there is none.
static int first_to_decode(uint8_t uses) {
    for (uint8_t pick : {uses, (uint8_t)0xff}) {
        for (int i = 0; i < PICTURE_COUNT; i++) {
            if ((pictures[i].uses & pick) && loader.state[i].load(std::memory_order_acquire) == PICTURE_WAITING &&
                picture_file_arrived(i))
                return i;
        }
    }
    return -1;
}

// True when a picture the stage draws is still waiting for its file to arrive.
static bool stage_waits_for_files(GameStage stage) {
    uint8_t uses = stage_picture_uses(stage);
    for (int i = 0; i < PICTURE_COUNT; i++) {
        if ((pictures[i].uses & uses) && loader.state[i].load(std::memory_order_acquire) == PICTURE_WAITING &&
            !picture_file_arrived(i))
            return true;
    }
    return false;
}

// Puts picture i's texture in its slot, with the picture's filter, and frees the image.
static void finish_upload(int i, Texture texture) {
    UnloadImage(loader.images[i]);
    loader.images[i] = Image{};
    SetTextureFilter(texture, pictures[i].filter);
    *pictures[i].slot = texture;
    loader.state[i].store(PICTURE_UPLOADED, std::memory_order_release);
}

// Uploads the next rows of the picture being uploaded, at least one row and at most `budget`
// bytes, starting its texture with the first strip; finishes it with the last. Returns the bytes
// uploaded. A picture that is empty (its file missing or damaged) or of a packed format goes up
// whole, as raylib has always loaded it.
static size_t upload_strip(size_t budget) {
    int i = loader.uploading_plus_one - 1;
    Image& image = loader.images[i];
    size_t row_bytes = (size_t)GetPixelDataSize(image.width, 1, image.format);
    size_t bytes = (size_t)GetPixelDataSize(image.width, image.height, image.format);
    if ((loader.rows_done == 0 && budget >= bytes) || !image.data || image.width <= 0 || image.height <= 0 ||
        image.mipmaps != 1 || image.format >= PIXELFORMAT_COMPRESSED_DXT1_RGB) {
        finish_upload(i, LoadTextureFromImage(image));
        loader.uploading_plus_one = 0;
        return bytes;
    }
    if (loader.rows_done == 0) {
        // An empty texture of the picture's size and format, with raylib's parameters.
        loader.partial = Texture{rlLoadTexture(nullptr, image.width, image.height, image.format, 1), image.width,
                                 image.height, 1, image.format};
    }
    int rows = (int)std::clamp(budget / row_bytes, (size_t)1, (size_t)(image.height - loader.rows_done));
    const unsigned char* first = (const unsigned char*)image.data + row_bytes * (size_t)loader.rows_done;
    rlUpdateTexture(loader.partial.id, 0, loader.rows_done, image.width, rows, image.format, first);
    loader.rows_done += rows;
    if (loader.rows_done == image.height) {
        finish_upload(i, loader.partial);
        loader.partial = Texture{};
        loader.rows_done = 0;
        loader.uploading_plus_one = 0;
    }
    return row_bytes * (size_t)rows;
}

#ifdef __EMSCRIPTEN__
// In the browser the page decodes the pictures with the browser's own decoder in a worker, so that
// no frame waits for a decode (a battle background took the main thread 1.5 s): a few at a time,
// the stage's first; a picture arrives as RGBA pixels. False when the page has no such decoder;
// a picture it fails to decode is decoded here instead.
constexpr int PAGE_DECODES = 2;

static bool pump_page_decoding(uint8_t wanted) {
    if (!EM_ASM_INT({ return Module.kelvoDecodePicture ? 1 : 0; })) return false;
    int busy = 0;
    for (int i = 0; i < PICTURE_COUNT; i++) {
        if (loader.state[i].load(std::memory_order_relaxed) != PICTURE_DECODING) continue;
        int size[2] = {0, 0};
        int got = EM_ASM_INT({ return Module.kelvoDecodedPicture($0, $1); }, i, size);
        if (got == 0) {
            busy++;
        } else if (got < 0 || size[0] <= 0 || size[1] <= 0) {
            EM_ASM({ Module.kelvoForgetPicture($0); }, i);
            decode_picture(i);
        } else {
            void* pixels = MemAlloc((unsigned int)(size[0] * size[1] * 4));
            EM_ASM({ Module.kelvoTakePicture($0, $1); }, i, pixels);
            loader.images[i] = Image{pixels, size[0], size[1], 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
            loader.state[i].store(PICTURE_DECODED, std::memory_order_release);
        }
    }
    while (busy < PAGE_DECODES) {
        int i = first_to_decode(wanted);
        if (i < 0) break;
        loader.state[i].store(PICTURE_DECODING, std::memory_order_relaxed);
        if (!EM_ASM_INT({ return Module.kelvoDecodePicture($0, UTF8ToString($1)); }, i, pictures[i].path)) {
            decode_picture(i);  // the file could not be handed over: decoded here, one this frame
            break;
        }
        busy++;
    }
    return true;
}
#endif

void pump_loading(GameStage stage) {
    uint8_t wanted = stage_picture_uses(stage);
#if KELVO_LOADER_THREADS
    // The second crew starts with the frame after the first drawn screen, so as not to slow that
    // frame, or at once for a stage that needs more than the title's pictures.
    if (loader.crew_size > 0 && !loader.second_crew && (loader.screen_drawn || (wanted & ~USE_TITLE))) {
        loader.second_crew = true;
        start_crew(decode_worker);
    }
#endif
    bool page_decodes = false;
#ifdef __EMSCRIPTEN__
    page_decodes = loader.crew_size == 0 && pump_page_decoding(wanted);
#endif
    if (loader.crew_size == 0 && !page_decodes) {
        // No decoder threads: decode one picture here, the stage's first.
        int i = first_to_decode(wanted);
        if (i >= 0) {
            loader.state[i].store(PICTURE_DECODING, std::memory_order_relaxed);
            decode_picture(i);
        }
    }
    // While the stage lacks a picture the loading bar stands in for it: whole pictures go up, the
    // stage's first, for up to BAR_UPLOAD_NS of the frame. Once the stage draws, each frame uploads
    // one strip, except the stage's first frame, which shows as soon as its pictures are in.
    bool bar = !uploaded_all(wanted);
    if (bar || !loader.frame_shown) {
        uint64_t t0 = monotonic_ns();
        size_t bytes = 0;
        for (;;) {
            if (!loader.uploading_plus_one) {
                int i = first_in_state(PICTURE_DECODED, wanted);
                if (i < 0 && bytes == 0) i = first_in_state(PICTURE_DECODED, 0xff);
                if (i < 0) break;
                loader.uploading_plus_one = i + 1;
            }
            bytes += upload_strip(bar ? SIZE_MAX : STRIP_BYTES);
            if (!bar || monotonic_ns() - t0 >= BAR_UPLOAD_NS) break;
        }
        uint64_t took = monotonic_ns() - t0;
        loader.times.upload_ns += took;
        if (!bar) {
            loader.times.biggest_screen_upload_ns = std::max(loader.times.biggest_screen_upload_ns, took);
            loader.times.biggest_screen_upload_bytes =
                std::max(loader.times.biggest_screen_upload_bytes, (uint64_t)bytes);
        }
    }

    uint64_t now = monotonic_ns();
    if (!loader.times.title_ready && uploaded_all(USE_TITLE)) loader.times.title_ready = now;
    if (!loader.times.all_uploaded && uploaded_all(0xff)) {
        loader.times.all_uploaded = now;
        loader.times.decode_ns = loader.decode_ns.load();
        stop_loading(); // every worker has finished: join them now rather than at exit
    }
}

bool stage_pictures_ready(GameStage stage) { return uploaded_all(stage_picture_uses(stage)); }

float stage_loading_progress(GameStage stage) {
    uint8_t uses = stage_picture_uses(stage);
    int needed = 0, done = 0;
    for (int i = 0; i < PICTURE_COUNT; i++) {
        if (!(pictures[i].uses & uses)) continue;
        needed++;
        done += loader.state[i].load(std::memory_order_acquire) == PICTURE_UPLOADED;
    }
    return needed ? (float)done / (float)needed : 1.0f;
}

void draw_loading_bar(float progress) {
    ClearBackground(default_bg_color);
    float W = game.screen_size.x, H = game.screen_size.y, s = game.ui_scale;
    Rectangle frame = {W * 0.3f, H * 0.5f - 24 * s, W * 0.4f, 48 * s};
    DrawRectangleRec(frame, Fade(BLACK, 0.5f));
    float pad = 6 * s;
    Rectangle fill = {frame.x + pad, frame.y + pad, (frame.width - 2 * pad) * std::clamp(progress, 0.0f, 1.0f),
                      frame.height - 2 * pad};
    DrawRectangleRec(fill, GOLD);
    DrawRectangleLinesEx(frame, 2 * s, Color{81, 15, 29, 255});
    // Files still on their way (the browser's, after the title's): a plain line says so.
    if (stage_waits_for_files(game.stage))
        draw_text_centered("Loading...", Vector2{W * 0.5f, frame.y - 2.0f * game.scaled_font_size}, game.scaled_font_size,
                           RAYWHITE);
}

void stop_loading() {
    loader.stop.store(true);
#if KELVO_LOADER_THREADS
    for (int i = 0; i < loader.nworkers; i++) {
        if (loader.workers[i].joinable()) loader.workers[i].join();
    }
#endif
    loader.nworkers = 0;
    loader.crew_size = 0;
    // A picture half uploaded goes back to waiting with the rest, its texture deleted.
    if (loader.partial.id) rlUnloadTexture(loader.partial.id);
    loader.partial = Texture{};
    loader.rows_done = 0;
    loader.uploading_plus_one = 0;
    // No worker runs now, so no picture is mid-decode. Decoded images not yet uploaded are freed
    // and wait again: a later pump decodes them on the main thread if the game goes on.
    for (int i = 0; i < PICTURE_COUNT; i++) {
        if (loader.state[i].load(std::memory_order_acquire) == PICTURE_DECODED) {
            UnloadImage(loader.images[i]);
            loader.images[i] = Image{};
            loader.state[i].store(PICTURE_WAITING, std::memory_order_relaxed);
        }
    }
}

bool loading_frame_shown() { return loader.frame_shown; }

void note_frame(bool loading_bar) {
    if (!loader.times.first_frame) loader.times.first_frame = monotonic_ns();
    loader.frame_shown = loading_bar;
    if (!loading_bar) loader.screen_drawn = true;
}

const LoadTimes& load_times() { return loader.times; }
