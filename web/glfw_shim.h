/* Force-included into raylib's C sources for the web build: the two GLFW functions that raylib's
   web platform calls and that emscripten's GLFW (3.1.6) lacks. Neither matters in a browser (window
   attributes and content-scale changes of a desktop window), so both do nothing. */
#ifndef KELVO_GLFW_SHIM_H
#define KELVO_GLFW_SHIM_H
#include <stddef.h>
typedef struct GLFWwindow GLFWwindow;
typedef void (*GLFWwindowcontentscalefun)(GLFWwindow* window, float xscale, float yscale);
static inline void glfwSetWindowAttrib(GLFWwindow* window, int attrib, int value) {
    (void)window;
    (void)attrib;
    (void)value;
}
static inline GLFWwindowcontentscalefun glfwSetWindowContentScaleCallback(GLFWwindow* window,
                                                                          GLFWwindowcontentscalefun callback) {
    (void)window;
    (void)callback;
    return NULL;
}
#endif
