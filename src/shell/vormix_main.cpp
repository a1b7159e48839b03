// The program's top level: parses the start options and runs what they ask for.
#include "shell/vormix_main.h"

namespace vx {
int vormix_main(int, char**) { return 0; }
}  // namespace vx
