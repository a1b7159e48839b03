// Vormix entry point: everything happens in the shell layer.
#include "shell/vormix_main.h"

int main(int argc, char** argv) { return vx::vormix_main(argc, argv); }
