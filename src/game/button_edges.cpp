// Mouse button edges kept between frames, hooked beside raylib's GLFW mouse button callback.
#include "game/button_edges.h"

// GLFW's own declarations of the two calls used, so no GLFW header (and no OpenGL header) is needed:
// the desktop's GLFW and emscripten's GLFW both provide it.
extern "C" {
struct GLFWwindow;
typedef void (*GLFWmousebuttonfun)(GLFWwindow* window, int button, int action, int mods);
GLFWmousebuttonfun glfwSetMouseButtonCallback(GLFWwindow* window, GLFWmousebuttonfun callback);
GLFWwindow* glfwGetCurrentContext(void);
}

bool take_button_edge(ButtonEdges& edges, ButtonEdge edge) {
    int b = edge.button;
    if (b < 0 || b >= EDGE_BUTTONS) return true;  // not one of ours: raylib decides
    bool down = edge.action != 0;
    if (down == edges.down[b]) return false;       // no change (a repeated release)
    bool waiting = false;
    for (int i = 0; i < edges.nwaiting; i++) waiting = waiting || edges.waiting[i].button == b;
    if (!edges.handed[b] && !waiting) {
        edges.down[b] = down;
        edges.handed[b] = true;
        return true;
    }
    if (edges.nwaiting == EDGE_WAITING) {
        // A burst no hand makes: this edge and the button's newest waiting one cancel out (a click
        // is dropped) so that the button still ends in its true state.
        for (int i = edges.nwaiting - 1; i >= 0; i--) {
            if (edges.waiting[i].button != b) continue;
            for (int j = i; j + 1 < edges.nwaiting; j++) edges.waiting[j] = edges.waiting[j + 1];
            edges.nwaiting -= 1;
            edges.down[b] = down;
            return false;
        }
        edges.down[b] = down;
        return true;  // nothing of the button waits: on at once, in order
    }
    edges.waiting[edges.nwaiting++] = edge;
    edges.down[b] = down;
    return false;
}

int start_button_edge_frame(ButtonEdges& edges, ButtonEdge out[EDGE_BUTTONS]) {
    // Edges handed on since the last frame began were read by that frame, except those that came
    // after its input was read: those mark their button as served in the frame now beginning.
    int n = 0, kept = 0;
    bool served[EDGE_BUTTONS];
    for (int b = 0; b < EDGE_BUTTONS; b++) served[b] = false;
    for (int i = 0; i < edges.nwaiting; i++) {
        ButtonEdge e = edges.waiting[i];
        if (!served[e.button] && !edges.handed[e.button]) {
            served[e.button] = true;
            out[n++] = e;
        } else {
            served[e.button] = true;  // later edges of the button keep their order behind this one
            edges.waiting[kept++] = e;
        }
    }
    edges.nwaiting = kept;
    for (int b = 0; b < EDGE_BUTTONS; b++) edges.handed[b] = false;
    return n;
}

static ButtonEdges edges;
static GLFWmousebuttonfun raylib_callback;
static GLFWwindow* window;

static void on_mouse_button(GLFWwindow* w, int button, int action, int mods) {
    if (take_button_edge(edges, ButtonEdge{(int8_t)button, (int8_t)action, (int8_t)mods}) && raylib_callback)
        raylib_callback(w, button, action, mods);
}

void hook_button_edges() {
    window = glfwGetCurrentContext();  // raylib's window (its handle is not given out in a browser)
    if (!window) return;
    raylib_callback = glfwSetMouseButtonCallback(window, on_mouse_button);
}

void deliver_button_edges() {
    ButtonEdge out[EDGE_BUTTONS];
    int n = start_button_edge_frame(edges, out);
    for (int i = 0; i < n; i++)
        if (raylib_callback) raylib_callback(window, out[i].button, out[i].action, out[i].mods);
}
