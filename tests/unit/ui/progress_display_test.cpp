// The progress bar's pure parts: fraction to position, and the bar line for a terminal width.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/progress_display.hpp"

namespace veltane::ui {
namespace {

TEST(FractionToPosition, TruncatesInSinglePrecisionAndSaturates) {
  struct Case {
    float fraction;
    std::uint64_t position;
  };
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
  for (std::size_t width : {20U, 80U, 213U}) {
    for (std::uint64_t position : {0U, 7U, 10U, 100U}) {
      EXPECT_EQ(render_bar_line(position, progress_bar_length, width, Colour::Off).size(), width);
    }
  }
}

TEST(RenderBarLine, ColoursFilledGreenAndUnfilledCyan) {
  EXPECT_EQ(render_bar_line(50, progress_bar_length, 20, Colour::On),
            "[\x1b[32m######>\x1b[0m\x1b[36m-----\x1b[0m] [50%]");
  EXPECT_EQ(render_bar_line(0, progress_bar_length, 12, Colour::On), "[\x1b[36m-----\x1b[0m] [0%]");
  EXPECT_EQ(render_bar_line(100, progress_bar_length, 12, Colour::On), "[\x1b[32m###\x1b[0m] [100%]");
}

}  // namespace
}  // namespace veltane::ui
