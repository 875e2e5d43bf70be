// The progress bar's pure parts: fraction to position, and the bar line for a terminal width.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "cli/progress_display.hpp"
#include "support/scoped_env.hpp"

namespace veltane::cli {
namespace {

// The fraction is multiplied by 100 and the rest cut off, so 0.999 gives 99 and the bar does not
// show completion early.
TEST(FractionToPosition, TruncatesInSinglePrecisionAndSaturates) {
  struct Case {
    float fraction;
    std::uint64_t position;
  };
  // Converting a float outside the integer's range is undefined in C++, so these inputs need
  // handling before the cast: negative values and NaN give 0, and values too large give the
  // maximum.
  const Case cases[] = {
      {0.0F, 0},
      {0.2F, 20},
      {0.4F, 40},
      {0.6F, 60},
      {0.8F, 80},
      {1.0F, 100},
      {0.29F, 29},  // 28.99… in double precision; the bar follows float arithmetic
      {0.999F, 99},
      {0.5F, 50},
      {-0.5F, 0},
      {-std::numeric_limits<float>::infinity(), 0},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {1.5F, 150},  // kept as is; the display clamps
      {std::numeric_limits<float>::infinity(), std::numeric_limits<std::uint64_t>::max()},
      {1e30F, std::numeric_limits<std::uint64_t>::max()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fraction_to_position(c.fraction), c.position) << "fraction " << c.fraction;
  }
}

TEST(RenderBarLine, FillsTheWidthWithFilledHeadAndEmptyCells) {
  struct Case {
    std::uint64_t position;
    std::size_t width;
    std::string line;
  };
  // Cells are what the width leaves after the brackets and the percentage. For 50 at width 20,
  // "[", "]" and " [50%]" take 8 columns, leaving 12 cells: 6 filled, the head and 5 empty.
  // Position 0 has no head, and neither has a full bar.
  const Case cases[] = {
      {0, 20, "[-------------] [0%]"},
      {50, 20, "[######>-----] [50%]"},
      {20, 21, "[##>----------] [20%]"},
      {100, 20, "[###########] [100%]"},
      {250, 20, "[###########] [100%]"},  // beyond the length shows as full
      {std::numeric_limits<std::uint64_t>::max(), 20, "[###########] [100%]"},
      {1, 10, "[>--] [1%]"},
      {99, 12, "[###>] [99%]"},
      {50, 7, "[] [50%]"},  // too narrow: no cells at all rather than a wrapped line
  };
  for (const auto& c : cases) {
    EXPECT_EQ(render_bar_line(c.position, progress_bar_length, c.width, Colour::Off), c.line)
        << "position " << c.position << " width " << c.width;
  }
}

TEST(RenderBarLine, LineIsExactlyTheTerminalWidthWhenItFits) {
  // The percentage takes one to three digits, so the number of cells has to shrink or grow with it
  // to keep the total constant. Colour is off because escape sequences would add to size().
  for (std::size_t width : {20U, 80U, 213U}) {
    for (std::uint64_t position : {0U, 7U, 10U, 100U}) {
      EXPECT_EQ(render_bar_line(position, progress_bar_length, width, Colour::Off).size(), width);
    }
  }
}

TEST(RenderBarLine, ColoursFilledGreenAndUnfilledCyan) {
  // The head shares the green of the filled part. The cells are the same as without colour at
  // width 20, so the escape sequences are not counted as columns.
  EXPECT_EQ(render_bar_line(50, progress_bar_length, 20, Colour::On),
            "[\x1b[32m######>\x1b[0m\x1b[36m-----\x1b[0m] [50%]");
  // With nothing filled there is no green sequence at all, and a full bar likewise has no cyan
  // one.
  EXPECT_EQ(render_bar_line(0, progress_bar_length, 12, Colour::On), "[\x1b[36m-----\x1b[0m] [0%]");
  EXPECT_EQ(render_bar_line(100, progress_bar_length, 12, Colour::On), "[\x1b[32m###\x1b[0m] [100%]");
}

TEST(ProgressDisplay, ColourFollowsNoColorAndDumbTerminals) {
  struct Case {
    std::optional<std::string> no_color;
    std::optional<std::string> term;
    Colour expected;
  };
  // A non-empty NO_COLOR switches colour off whatever its text, and so does a dumb terminal. With
  // neither variable set colour stays on.
  const Case cases[] = {
      {std::nullopt, "xterm-256color", Colour::On},
      {std::nullopt, std::nullopt, Colour::On},
      {"1", "xterm", Colour::Off},
      {"", "xterm", Colour::On},  // present but empty asks for nothing
      {std::nullopt, "dumb", Colour::Off},
      {"yes", "dumb", Colour::Off},
  };
  for (const auto& c : cases) {
    // nullopt stands for an unset variable, which must be kept apart from one set to the empty
    // string.
    testing::ScopedEnv environment("NO_COLOR", c.no_color);
    environment.set("TERM", c.term);
    EXPECT_EQ(colour_from_environment(), c.expected)
        << c.no_color.value_or("(unset)") << " " << c.term.value_or("(unset)");
  }
}

TEST(ProgressDisplay, BarLeavesRoomForAnEchoedControlCharacter) {
  // Two columns are held back from the terminal width.
  EXPECT_EQ(bar_width(80), 78U);
  EXPECT_EQ(bar_width(3), 1U);
  // The width is unsigned, so subtracting 2 from 0 would wrap to a huge number; the result is held
  // at a minimum of 1.
  EXPECT_EQ(bar_width(0), 1U);
}

}  // namespace
}  // namespace veltane::cli
