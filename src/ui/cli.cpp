// Placeholder front end until the command tree lands.
#include "ui/cli.hpp"

#include <cstdio>

namespace veltane::ui {

int main_entry(int /*argc*/, char** /*argv*/) {
  std::fputs("veltane-installer: the command line is not available yet\n", stderr);
  return 2;
}

}  // namespace veltane::ui
