// Process entry: hands over to the front end and turns its end into the exit status.
#include "ui/cli.hpp"

int main(int argc, char** argv) { return veltane::ui::main_entry(argc, argv); }
