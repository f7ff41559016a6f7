#include "shell/program.h"

namespace clientdb {

int RunProgram(int, char**) { return 0; }

}  // namespace clientdb
