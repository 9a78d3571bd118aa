// The picture loader: worker threads decode the picture files (no GL state is touched there), at a
// low priority while the main thread opens the window and at normal priority once the first screen
// is drawn; the main thread uploads one decoded picture per frame, the current screen's first, and
// the frame loop shows a loading bar until the screen's pictures are all uploaded. A build without
// threads (the browser's, or -DKELVO_NO_THREADS) decodes one picture per frame on the main thread
// instead, with the same bar.
#include "game/loader.h"

#include <algorithm>
#include <atomic>

#if defined(__EMSCRIPTEN__) || defined(KELVO_NO_THREADS)
#define KELVO_LOADER_THREADS 0
#else
#define KELVO_LOADER_THREADS 1
#include <thread>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "ui/kit.h"

// Where one picture is on its way from file to texture.
enum PictureState : int {
    PICTURE_WAITING,  // not taken by any decoder yet
    PICTURE_DECODING, // a decoder has it
    PICTURE_DECODED,  // the image is in memory, ready to upload
    PICTURE_UPLOADED, // the texture is in its slot, the image freed
};

constexpr int MAX_LOADER_WORKERS = 3;
// Each start-up has two crews of decoders: the first while the window opens, the second once the
// first frame of a screen (not the loading bar) has been drawn.
constexpr int LOADER_CREWS = 2;

// Bilinear filtering for every picture, as the game has always drawn them.
constexpr int BILINEAR = TEXTURE_FILTER_BILINEAR;

static const PictureEntry pictures[PICTURE_COUNT] = {
    {"assets/powerpoint/a1.jpg", &game.intro_slides[0], BILINEAR, USE_TITLE | USE_INTRO},
    {"assets/icons.png", &game.icons, BILINEAR, USE_TITLE | USE_FIELD},
    {"assets/powerpoint/a2.jpg", &game.intro_slides[1], BILINEAR, USE_INTRO},
    {"assets/powerpoint/a3.jpg", &game.intro_slides[2], BILINEAR, USE_INTRO},
    {"assets/powerpoint/a4.jpg", &game.intro_slides[3], BILINEAR, USE_INTRO},
    {"assets/powerpoint/a5.jpg", &game.intro_slides[4], BILINEAR, USE_INTRO},
    {"assets/powerpoint/a6.jpg", &game.intro_slides[5], BILINEAR, USE_INTRO},
    {"assets/powerpoint/a7.jpg", &game.intro_slides[6], BILINEAR, USE_INTRO},
    {"assets/units.png", &game.units_texture, BILINEAR, USE_FIELD},
    {"assets/projectiles.png", &game.projectiles_texture, BILINEAR, USE_FIELD},
    {"assets/dmg_armor_info.png", &game.dmg_armor_info_texture, BILINEAR, USE_FIELD},
    {"assets/cross.png", &game.cross_texture, BILINEAR, USE_FIELD},
    {"assets/bg1.jpg", &game.backgrounds[0], BILINEAR, USE_FIELD},
    {"assets/bg2.jpg", &game.backgrounds[1], BILINEAR, USE_FIELD},
    {"assets/bg3.jpg", &game.backgrounds[2], BILINEAR, USE_FIELD},
    {"assets/cutscene/b1.jpg", &game.cutscene_slides[0], BILINEAR, USE_CUTSCENE},
    {"assets/cutscene/b2.jpg", &game.cutscene_slides[1], BILINEAR, USE_CUTSCENE},
    {"assets/finale/c1.jpg", &game.finale_slides[0], BILINEAR, USE_FINALE},
    {"assets/finale/c2.jpg", &game.finale_slides[1], BILINEAR, USE_FINALE},
    {"assets/finale/c3.jpg", &game.finale_slides[2], BILINEAR, USE_FINALE},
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
    std::atomic<bool> screen_shown; // a frame has drawn a screen: the first crew stops
    int crew_size;                  // decoders per crew; 0 = decoding on the main thread
    int nworkers;                   // threads started (and not yet joined)
    bool frame_shown;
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

// Decodes picture i into memory; the file may be missing or damaged (an empty image results,
// which uploads as an empty texture, as a missing file always has).
static void decode_picture(int i) {
    uint64_t t0 = monotonic_ns();
    loader.images[i] = LoadImage(pictures[i].path);
    loader.decode_ns.fetch_add(monotonic_ns() - t0, std::memory_order_relaxed);
    loader.state[i].store(PICTURE_DECODED, std::memory_order_release);
}

// Claims and decodes the next waiting picture in table order; false when none is left.
static bool decode_next() {
    int i = loader.next_to_decode.fetch_add(1, std::memory_order_relaxed);
    if (i >= PICTURE_COUNT) return false;
    int expected = PICTURE_WAITING;
    if (loader.state[i].compare_exchange_strong(expected, PICTURE_DECODING, std::memory_order_acq_rel))
        decode_picture(i);
    return true;
}

#if KELVO_LOADER_THREADS
// A decoder of the first crew: runs at a lower priority than the main thread, which meanwhile
// opens the window and draws the first frames, and stops once a screen has been drawn (a thread
// cannot raise its priority again), leaving the rest to the second crew.
static void decode_worker_early() {
    (void)setpriority(PRIO_PROCESS, (id_t)syscall(SYS_gettid), 10); // a failure only costs speed
    while (!loader.stop.load(std::memory_order_relaxed) && !loader.screen_shown.load(std::memory_order_relaxed) &&
           decode_next()) {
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
    loader.screen_shown.store(false);
    loader.nworkers = 0;
    loader.crew_size = 0;
#if KELVO_LOADER_THREADS
    // Two decoders keep both cores of a small machine busy.
    unsigned cores = std::thread::hardware_concurrency();
    loader.crew_size = std::clamp((int)cores, 2, MAX_LOADER_WORKERS);
    start_crew(decode_worker_early);
#endif
}

void note_window_open() { loader.times.window_open = monotonic_ns(); }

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

// Makes picture i's texture from its decoded image, with the picture's filter, and frees the image.
static void upload_picture(int i) {
    uint64_t t0 = monotonic_ns();
    Texture texture = LoadTextureFromImage(loader.images[i]);
    UnloadImage(loader.images[i]);
    loader.images[i] = Image{};
    SetTextureFilter(texture, pictures[i].filter);
    *pictures[i].slot = texture;
    loader.state[i].store(PICTURE_UPLOADED, std::memory_order_release);
    uint64_t took = monotonic_ns() - t0;
    loader.times.upload_ns += took;
    loader.times.biggest_upload_ns = std::max(loader.times.biggest_upload_ns, took);
}

void pump_loading(GameStage stage) {
    uint8_t wanted = stage_picture_uses(stage);
    if (loader.crew_size == 0) {
        // No decoder threads: decode one picture here, the stage's first.
        int i = first_in_state(PICTURE_WAITING, wanted);
        if (i < 0) i = first_in_state(PICTURE_WAITING, 0xff);
        if (i >= 0) {
            loader.state[i].store(PICTURE_DECODING, std::memory_order_relaxed);
            decode_picture(i);
        }
    }
    int i = first_in_state(PICTURE_DECODED, wanted);
    if (i < 0) i = first_in_state(PICTURE_DECODED, 0xff);
    if (i >= 0) upload_picture(i);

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
#if KELVO_LOADER_THREADS
    if (!loading_bar && loader.crew_size > 0 && !loader.screen_shown.load()) {
        loader.screen_shown.store(true);
        if (!loader.times.all_uploaded) start_crew(decode_worker);
    }
#endif
}

const LoadTimes& load_times() { return loader.times; }
