#include <cstdio>
#include <cstdlib>

#include "window.h"

namespace kova::ui {

namespace {
thread_local Backend* current = nullptr;   // the backend of this thread's dialogs
}  // namespace

Backend& CurrentBackend() {
    if (!current) {
        std::fputs("kova-viewer: no windowing backend was chosen\n", stderr);
        std::abort();
    }
    return *current;
}

void SetBackend(Backend* backend) { current = backend; }

}  // namespace kova::ui
