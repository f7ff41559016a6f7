// The outermost frame of every program of the project: no exception leaves
// main. Alt-F10 (EmergencyExit) where no screen catches it, or a box that
// waits for an answer in a program without a terminal, ends the program with
// exit status 1 and a line on the standard error; so does any other
// exception, with what it says.
#ifndef CLIENTDB_UI_GUARDED_MAIN_H_
#define CLIENTDB_UI_GUARDED_MAIN_H_

#include <cstdio>
#include <exception>
#include <new>

#include "ui/keyboard.h"

namespace clientdb {

template <typename Run>
int GuardedMain(const char* program, Run&& run) noexcept {
  try {
    return run();
  } catch (const EmergencyExit&) {
    std::fprintf(stderr, "%s: ended at a message that waited for an answer\n", program);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: not enough memory\n", program);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s: %s\n", program, failure.what());
  } catch (...) {
    std::fprintf(stderr, "%s: ended by an unexpected fault\n", program);
  }
  return 1;
}

}  // namespace clientdb

#endif  // CLIENTDB_UI_GUARDED_MAIN_H_
