// Strict JSON parsing: every refusal is a DecodeError (which the fetches turn into the error line),
// including inputs the fuzzers found escaping as other exceptions or crashing the process.
#include "text/json_record.hpp"

#include <gtest/gtest.h>

#include <string>

namespace veltane::text {
namespace {

std::string nested_arrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

std::string message_of(std::string_view text) {
  try {
    (void)parse_json_strict(text);
  } catch (const DecodeError& error) {
    return error.what();
  }
  return "<parsed>";
}

TEST(ParseJsonStrict, NumberBeyondTheDoubleRangeIsADecodeError) {
  // Found by fuzzing: the JSON library reports these as out_of_range, not as a parse error.
  for (const char* text : {"1e400", "-1e400", R"({"size":1E+999})", "[0, 2e308]"}) {
    EXPECT_NE(message_of(text).find("number overflow"), std::string::npos) << text;
  }
  EXPECT_EQ(parse_json_strict("[1e308, -1e-400]"), Json::parse("[1e308, -0.0]"));
}

TEST(ParseJsonStrict, DeepNestingIsADecodeErrorNotAStackOverflow) {
  // Parsing is iterative but copying, comparing and printing the document recurse per level.
  EXPECT_EQ(message_of(nested_arrays(200000)),
            "invalid document: arrays and objects nested more than 512 levels deep");
  EXPECT_EQ(message_of(R"({"a":)" + nested_arrays(600) + "}"),
            "invalid document: arrays and objects nested more than 512 levels deep");
  std::string objects;
  for (int i = 0; i < 513; ++i) objects += R"({"a":)";
  objects += "0" + std::string(513, '}');
  EXPECT_EQ(message_of(objects), "invalid document: arrays and objects nested more than 512 levels deep");
}

TEST(ParseJsonStrict, NestingUpToTheLimitParses) {
  const Json document = parse_json_strict(nested_arrays(512));
  const Json* level = &document;
  std::size_t depth = 0;
  while (level->is_array()) {
    ++depth;
    if (level->empty()) break;
    level = &level->front();
  }
  EXPECT_EQ(depth, 512u);
  EXPECT_EQ(parse_json_strict(document.dump()), document);
}

TEST(ParseJsonStrict, DuplicateMemberIsRefusedAtAnyLevel) {
  EXPECT_EQ(message_of(R"({"a":1,"a":2})"), "duplicate field `a`");
  EXPECT_EQ(message_of(R"([{"a":{"b":1,"c":{},"b":2}}])"), "duplicate field `b`");
  EXPECT_EQ(parse_json_strict(R"([{"a":1},{"a":2}])").size(), 2u);
}

}  // namespace
}  // namespace veltane::text

namespace veltane::text {
namespace {

// The elements of one top-level list are handed out in order as they are parsed, and the list stays in
// the document, empty; lists of the same name elsewhere, and the rest of the document, are kept whole. The
// strict checks hold inside the elements too.
TEST(ParseJsonStrictHandingOut, ElementsOfTheTopLevelListGoOutInOrder) {
  std::vector<Json> elements;
  const auto take = [&elements](Json&& element) { elements.push_back(std::move(element)); };
  const Json document =
      parse_json_strict(R"({"id":"x","libraries":[{"name":"a"},"b",[1],{"name":"c","n":{"libraries":[1]}}],)"
                        R"("other":{"libraries":[2]},"after":true})",
                        "libraries", take);
  EXPECT_EQ(document, Json::parse(R"({"id":"x","libraries":[],"other":{"libraries":[2]},"after":true})"));
  EXPECT_EQ(Json(elements), Json::parse(R"([{"name":"a"},"b",[1],{"name":"c","n":{"libraries":[1]}}])"));

  elements.clear();
  EXPECT_EQ(parse_json_strict(R"({"libraries":{"a":1},"x":[1]})", "libraries", take),
            Json::parse(R"({"libraries":{"a":1},"x":[1]})"));
  EXPECT_EQ(parse_json_strict(R"([{"libraries":[1]}])", "libraries", take),
            Json::parse(R"([{"libraries":[1]}])"));
  EXPECT_TRUE(elements.empty());

  EXPECT_THROW(parse_json_strict(R"({"libraries":[{"name":"a","name":"b"}]})", "libraries", take),
               DecodeError);
  EXPECT_THROW(parse_json_strict(R"({"libraries":[],"libraries":[]})", "libraries", take), DecodeError);
  EXPECT_THROW(parse_json_strict(R"({"libraries":[{"name":"a"})", "libraries", take), DecodeError);
}

}  // namespace
}  // namespace veltane::text
