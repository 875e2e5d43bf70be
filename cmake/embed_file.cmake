# Script mode: writes OUTPUT, a C++ source holding INPUT's bytes as veltane::resources::SYMBOL.
file(READ "${INPUT}" hex HEX)
file(SIZE "${INPUT}" size)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX REPLACE "(([^,]*,){24})" "\\1\n  " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT}; do not edit.\n#include <string_view>\n"
  "namespace veltane::resources {\n"
  "static const char ${SYMBOL}_bytes[${size} + 1] = {\n  ${bytes}'\\0'};\n"
  "extern const std::string_view ${SYMBOL};\n"
  "const std::string_view ${SYMBOL}{${SYMBOL}_bytes, ${size}};\n"
  "}  // namespace veltane::resources\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
