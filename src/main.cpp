// Process entry: hands over to the front end and turns its end into the exit status.
#include "cli/cli.hpp"

int main(int argc, char** argv) { return veltane::cli::main_entry(argc, argv); }
