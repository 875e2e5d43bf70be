// The front end: command tree, dispatch to listings or an installation, and the final report.
#pragma once

namespace veltane::cli {

// Runs the whole program for one command line and returns the process exit status.
int main_entry(int argc, char** argv);

}  // namespace veltane::cli
