// Whether the user wants colour at all: shared by the progress bar and the log, which both follow it.
#pragma once

namespace veltane::runtime {

enum class Colour { Off, On };

// Off when the user asked for no colour: NO_COLOR set and not empty (no-color.org), or TERM=dumb.
Colour colour_from_environment();

}  // namespace veltane::runtime
