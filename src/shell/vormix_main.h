// The program's top level: parses the start options and runs what they ask for.
#pragma once

namespace vx {
int vormix_main(int argc, char** argv);
}
