// `kalderun serve`: the answers of kalderun locate, cells and pattern and
// the base map's layers over HTTP, and the page that shows them, from one
// loading of the navigation data.
#pragma once

#include <string>
#include <vector>

namespace kalderun::serve {

// Runs the server with the words after "serve" until SIGINT, SIGTERM or
// SIGHUP (then ended by that signal, as the commands are: exit status
// 128 + N). The address to open is written to `out` once the server
// listens; messages go to `err`. Exit codes as kalderun locate's (2 a bad
// command line or an address that cannot be taken, 3 no data).
int RunServe(const std::vector<std::string>& args, int out, int err);

std::string ServeHelp();
inline constexpr char kServeUsage[] =
    "Usage: kalderun serve [--port N] [--bind ADDRESS] [--tiles FILE] [OPTION]...\n       "
    "(kalderun serve --help for "
    "more)\n";

}  // namespace kalderun::serve
