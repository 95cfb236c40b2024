// The command line of tevasm: options and the three names into one run request.
#pragma once

#include <string>

#include "session.h"

namespace tevcli {

// The usage text; with the long options when `long_options` is set.
std::string usage_text(bool long_options);

// Reads the options and names of a call into request. -1 when the run may go ahead,
// else the exit status, with what is wrong in `complaint` (for standard error, after
// the banner). A call without long options follows the one-letter rules exactly as
// they always were.
int read_command_line(int argc, char** argv, tev::run_request& request, std::string& complaint);

}  // namespace tevcli
