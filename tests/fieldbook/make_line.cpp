// Writes the key script of a whole leveling line (see line_generator.h) to
// standard output:  make_line [SEED [STATIONS]]
#include <stdio.h>
#include <stdlib.h>

#include "line_generator.h"

int main(int argc, char** argv) {
    line::Options options;
    if (argc > 1) options.seed = (uint32_t)strtoul(argv[1], 0, 10);
    if (argc > 2) options.stations = atoi(argv[2]);
    fputs(line::Make(options).keys.c_str(), stdout);
    return 0;
}
