/*
 * Runs the whole program inside GuardedMain, whose result is the exit status.
 */
#include "shell/program.h"
#include "ui/guarded_main.h"

int main(int argc, char** argv) {
  return clientdb::GuardedMain("clientdb", [&] { return clientdb::RunProgram(argc, argv); });
}
