// The profile icon: unpadded standard Base64 of the embedded logo behind the PNG data URL prefix.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "launcher_files/icon.hpp"
#include "resources/resources.hpp"

namespace veltane::launcher_files {
namespace {

// An independent decoder, so the encoder is not checked against itself.
std::string decode_base64(std::string_view text) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (char c : text) {
    // The position in the alphabet is the six-bit value. '=' is not in it, so padded text throws
    // here.
    const auto value = alphabet.find(c);
    if (value == std::string::npos) throw std::invalid_argument(std::string("not Base64: ") + c);
    // Old bits run off the top of the unsigned buffer, which is harmless because at most 12 are
    // pending. For "Zg", 25 and 32 give 1632; shifted right by 4 that is 102, 'f'.
    buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  // Up to six leftover bits are dropped without a look at their value.
  return out;
}

TEST(Base64Unpadded, EncodesTheStandardVectorsWithoutPadding) {
  // The bytes FB FF split into 62, 63 and 60, which covers '+' and '/', the two characters that
  // differ in the URL-safe alphabet.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},           {"f", "Zg"},          {"fo", "Zm8"},          {"foo", "Zm9v"},
      {"foob", "Zm9vYg"}, {"fooba", "Zm9vYmE"}, {"foobar", "Zm9vYmFy"}, {"\xFB\xFF", "+/8"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(base64_unpadded(input), expected) << input;
}

TEST(Base64Unpadded, LongInputsSurviveTheRoundTrip) {
  // Longer than one encoding chunk and not a multiple of three.
  std::string input(3 * 1024 * 1024 + 7, '\0');
  for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<char>((i * 131) % 251);
  const std::string encoded = base64_unpadded(input);
  // This is 4n/3 rounded up: 1 byte gives 2 characters, 2 give 3, and 3 give 4.
  EXPECT_EQ(encoded.size(), (input.size() * 4 + 2) / 3);
  EXPECT_EQ(encoded.find('='), std::string::npos);
  EXPECT_EQ(decode_base64(encoded), input);
}

TEST(IconString, IsADataUrlOfTheEmbeddedLogo) {
  const std::string prefix = "data:image/png;base64,";
  const std::string icon = get_icon_string();
  ASSERT_EQ(icon.substr(0, prefix.size()), prefix);
  const std::string payload = icon.substr(prefix.size());
  EXPECT_EQ(payload.find('='), std::string::npos);
  EXPECT_EQ(payload.size(), (resources::logo_png.size() * 4 + 2) / 3);
  EXPECT_EQ(decode_base64(payload), resources::logo_png);
  // The PNG signature, so the media type in the prefix is true of the logo.
  EXPECT_EQ(resources::logo_png.substr(0, 8), std::string_view("\x89PNG\r\n\x1A\n", 8));
}

}  // namespace
}  // namespace veltane::launcher_files
