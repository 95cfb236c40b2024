// The command line of tevasm: options and the three names into one run request.
#pragma once

#include <cstdio>

#include "session.h"

namespace tevcli {

// The usage text; with the long options when `long_options` is set.
void print_usage(std::FILE* out, bool long_options);

// Reads the options and names of a call into request, printing what is wrong on
// standard error. -1 when the run may go ahead, else the exit status. A call
// without long options follows the one-letter rules exactly as they always were.
int read_command_line(int argc, char** argv, tev::run_request& request);

}  // namespace tevcli
