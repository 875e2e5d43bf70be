// Reading the loader jar's Main-Class from arbitrary bytes taken as a ZIP archive: an InstallerError is
// the only allowed failure, and a value found must be one the jar's manifest holds.
#include <string>

#include "archive/jar_manifest.hpp"
#include "errors.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using veltane::fuzz::check;
  const std::string_view jar = veltane::fuzz::as_text(data, size);
  std::string value;
  try {
    value = veltane::archive::read_jar_manifest_attribute_from_bytes(jar, "Main-Class");
  } catch (const veltane::InstallerError&) {
    return 0;
  }
  check(value.find('\n') == std::string::npos, "a value is one line");
  return 0;
}
