#pragma once
// The UI layer belongs to the main thread. Its mutating entry points (views, layers, controllers, the
// renderer) start with UIKIT_ASSERT_MAIN_THREAD(): in debug and test builds a call from any other
// thread prints what was touched, from which thread, with a stack, and aborts, so a worker that
// touches a view fails at once instead of corrupting a frame. Release builds (NDEBUG) compile it out.

#include "Foundation/RunLoop.hpp"

// Reports a call of function off the main run loop's thread and aborts.
[[noreturn]] void uikitMainThreadViolation(const char* function);

#ifdef NDEBUG
#define UIKIT_ASSERT_MAIN_THREAD() ((void)0)
#else
#define UIKIT_ASSERT_MAIN_THREAD() \
    (RunLoop::isMainThread() ? (void)0 : uikitMainThreadViolation(__PRETTY_FUNCTION__))
#endif
