/*
 * Writes the function's name, the calling thread's id and a stack trace to stderr, then aborts.
 */
#include "UIKit/MainThreadCheck.hpp"

#include <execinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

void uikitMainThreadViolation(const char* function) {
    // A thread id can be streamed but has no printf format.
    std::ostringstream thread;
    thread << std::this_thread::get_id();
    std::fprintf(stderr,
                 "UIKit: %s called off the main thread (thread %s); the UI layer is main-thread only\n",
                 function, thread.str().c_str());
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_print_stack_trace();
#else
    void* frames[64];
    // Writes straight to the descriptor without allocating, so it works even with a damaged heap.
    backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
#endif
    std::fflush(stderr);
    std::abort();
}
