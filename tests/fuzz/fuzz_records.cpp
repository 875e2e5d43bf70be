// Service response bodies: strict parsing, then every record type's decoding, as the fetches do it.
// Anything but a DecodeError escaping is a fault (the program would end with status 101).
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "services/manifest.hpp"
#include "services/maven.hpp"
#include "services/meta.hpp"
#include "text/json_record.hpp"

namespace {

using veltane::fuzz::check;
using veltane::text::DecodeError;
using veltane::text::Json;

template <class T>
void decode_as(const Json& document) {
  try {
    (void)veltane::text::decode<T>(document);
  } catch (const DecodeError&) {
  }
  try {
    (void)veltane::text::decode<std::vector<T>>(document);
  } catch (const DecodeError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace meta = veltane::services::meta;
  namespace manifest = veltane::services::manifest;
  const std::string_view text = veltane::fuzz::as_text(data, size);

  Json document;
  try {
    document = veltane::text::parse_json_strict(text);
  } catch (const DecodeError& error) {
    // What plain parsing accepts, the strict parser may refuse only for a duplicate member or depth.
    const bool plain_accepts = !Json::parse(text.begin(), text.end(), nullptr, false).is_discarded();
    const std::string_view message = error.what();
    check(
        !plain_accepts || message.starts_with("duplicate field") || message.starts_with("invalid document: "),
        "the strict parser refuses only malformed text, duplicates and deep nesting");
    return 0;
  }
  check(Json::parse(text.begin(), text.end(), nullptr, false) == document,
        "a strictly parsed document equals the plainly parsed one");
  // The compact text of a parsed document is a document again, the same one.
  check(veltane::text::parse_json_strict(document.dump()) == document,
        "dump then parse gives the document back");

  decode_as<std::string>(document);
  decode_as<bool>(document);
  decode_as<std::int32_t>(document);
  decode_as<std::uint32_t>(document);
  decode_as<Json>(document);
  decode_as<meta::LoaderVersion>(document);
  decode_as<meta::IntermediaryVersion>(document);
  decode_as<meta::IntermediaryGenerations>(document);
  decode_as<meta::ProfileJsonLibrary>(document);
  decode_as<manifest::LatestVersions>(document);
  decode_as<manifest::MinecraftVersion>(document);
  decode_as<manifest::VersionManifest>(document);
  decode_as<manifest::VersionDownload>(document);
  decode_as<manifest::VersionDownloads>(document);
  decode_as<manifest::VersionDetails>(document);
  decode_as<veltane::services::maven::MavenVersion>(document);
  return 0;
}
