// vorma at a terminal: a prompt, with line editing and history where libedit is built in, and a
// few commands.
#pragma once

#include "report.h"

namespace vorma::cli {

// Reads texts from the terminal until :quit or end of input. False when a text failed, or the
// terminal could not be read or the output written.
bool run_interactive(Mode mode);

}  // namespace vorma::cli
