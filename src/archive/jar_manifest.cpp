// JAR manifests: reading one attribute, folding long lines, and the launch archive's manifest.
#include "archive/jar_manifest.hpp"

#include "archive/zip_reader.hpp"
#include "errors.hpp"
#include "files/read_file.hpp"
#include "files/relative_path.hpp"
#include "locales/catalogue.hpp"
#include "text/utf8.hpp"

namespace veltane::archive {

namespace {

constexpr std::size_t max_line_bytes = 72;
// Real manifests are a few hundred bytes; a jar from the network may claim or inflate to anything.
constexpr std::uint64_t max_manifest_bytes = 1u << 20;
constexpr std::string_view line_end = "\r\n";
constexpr std::string_view ascii_whitespace = " \t\n\f\r";

std::string_view trim_ascii(std::string_view text) {
  const auto first = text.find_first_not_of(ascii_whitespace);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(ascii_whitespace);
  return text.substr(first, last - first + 1);
}

std::string_view trim_ascii_end(std::string_view text) {
  const auto last = text.find_last_not_of(ascii_whitespace);
  return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

// Every LF CR LF becomes LF, scanning left to right without overlaps: this drops the empty line that
// closes the launcher's main section, so the attributes that follow join it.
std::string join_main_section(std::string_view manifest) {
  std::string joined;
  constexpr std::string_view empty_line = "\n\r\n";
  for (;;) {
    const auto found = manifest.find(empty_line);
    if (found == std::string_view::npos) break;
    joined.append(manifest.substr(0, found)).append("\n");
    manifest.remove_prefix(found + empty_line.size());
  }
  joined.append(manifest);
  return joined;
}

std::string attribute_from_jar(std::string_view jar, std::string_view attribute) {
  const ZipReader reader(jar);
  const std::string manifest = reader.read(manifest_entry_name, max_manifest_bytes);
  if (!text::is_valid_utf8(manifest)) {
    throw InstallerError("stream did not contain valid UTF-8: the jar manifest is not UTF-8 text");
  }
  auto value = find_manifest_attribute(manifest, attribute);
  if (!value) {
    throw InstallerError(locales::translate("server.error.failed_to_find_manifest_attribute",
                                            {{"attribute", std::string(attribute)}}));
  }
  return std::move(*value);
}

}  // namespace

std::optional<std::string> find_manifest_attribute(std::string_view manifest, std::string_view attribute) {
  const std::string prefix = std::string(attribute) + ": ";
  for (;;) {
    const auto end = manifest.find('\n');
    const std::string_view line = manifest.substr(0, end);
    if (line.substr(0, prefix.size()) == prefix) return std::string(trim_ascii(line.substr(prefix.size())));
    if (end == std::string_view::npos) return std::nullopt;
    manifest.remove_prefix(end + 1);
  }
}

std::string read_jar_manifest_attribute(const std::filesystem::path& jar, std::string_view attribute) {
  return attribute_from_jar(files::read_file(jar), attribute);
}

std::string read_jar_manifest_attribute_from_bytes(std::string_view jar, std::string_view attribute) {
  return attribute_from_jar(jar, attribute);
}

std::string wrap_manifest_line(std::string_view line) {
  std::string wrapped;
  wrapped.reserve(line.size() + line.size() / 32 + 4);
  std::size_t used = 0;  // bytes on the current physical line
  bool last_was_space = false;
  const auto break_line = [&] {
    wrapped.append(line_end).append(" ");
    used = 1;
    // Readers that trim line ends would lose a separating space; repeating it keeps the value readable.
    if (last_was_space) {
      wrapped.append(" ");
      used = 2;
    }
  };
  for (std::size_t at = 0; at < line.size();) {
    const std::size_t length = text::scalar_length(line, at);
    if (used + length > max_line_bytes) break_line();
    wrapped.append(line.substr(at, length));
    used += length;
    last_was_space = line[at] == ' ';
    at += length;
    if (used == max_line_bytes) break_line();
  }
  return wrapped;
}

std::string compose_launch_manifest(const LaunchManifestInputs& inputs) {
  std::string manifest;
  if (inputs.launcher_manifest) {
    manifest = join_main_section(*inputs.launcher_manifest);
  } else {
    manifest.append("Manifest-Version: 1.0").append(line_end);
    manifest.append(wrap_manifest_line("Main-Class: " + inputs.main_class)).append(line_end);
  }

  std::string class_path = "Class-Path: ";
  for (const auto& file : inputs.class_path) {
    if (const auto relative = files::portable_relative_path(file, inputs.server_dir)) {
      class_path.append(*relative).append(" ");
    }
  }
  manifest.append(wrap_manifest_line(trim_ascii_end(class_path))).append(line_end);

  // The CR before the line end leaves an empty line, which closes the main section.
  manifest.append(wrap_manifest_line("Minecraft-Version: " + inputs.game_version + "\r")).append(line_end);
  return manifest;
}

}  // namespace veltane::archive
