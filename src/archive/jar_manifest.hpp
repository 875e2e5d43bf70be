// JAR manifests: reading one attribute from a jar, folding long lines, and the launch archive's manifest.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltane::archive {

inline constexpr std::string_view manifest_entry_name = "META-INF/MANIFEST.MF";

// The value of the first line that starts with "<attribute>: " (case-sensitive), trimmed of ASCII
// whitespace. Lines are split at LF only and continuation lines are not joined, so only the first
// physical line of a folded value is returned; per-entry sections are searched too.
std::optional<std::string> find_manifest_attribute(std::string_view manifest, std::string_view attribute);

// find_manifest_attribute over the jar's META-INF/MANIFEST.MF. InstallerError with the system's message
// when the file cannot be read, the ZIP reader's when it is no archive or the entry is missing, encrypted
// or damaged, and "server.error.failed_to_find_manifest_attribute" when no line carries the attribute.
std::string read_jar_manifest_attribute(const std::filesystem::path& jar, std::string_view attribute);

// The value of `attribute` in the jar's manifest with its continuation lines joined (a line that starts
// with a space continues the one before, without that space), as long values such as Class-Path are
// written; nothing when no line carries it. Errors as read_jar_manifest_attribute.
std::optional<std::string> read_folded_jar_manifest_attribute(const std::filesystem::path& jar,
                                                              std::string_view attribute);
// The jar's manifest as text: errors as read_jar_manifest_attribute, less the missing attribute.
std::string read_jar_manifest(const std::filesystem::path& jar);
// find_manifest_attribute over `manifest` with its continuation lines joined first.
std::optional<std::string> find_folded_manifest_attribute(std::string_view manifest,
                                                          std::string_view attribute);
// The same over a jar held in memory.
std::string read_jar_manifest_attribute_from_bytes(std::string_view jar, std::string_view attribute);

// Folds one logical line into physical lines of at most 72 bytes: after the 72nd byte, or before a
// character whose bytes would not fit, comes CR LF and one space. A space that ends a physical line is
// repeated after that marker. No line end follows the last character; the caller adds it.
std::string wrap_manifest_line(std::string_view line);

struct LaunchManifestInputs {
  // With Wendle: the launcher archive's own manifest, whose lines open the new one. Without: nothing, and
  // the manifest starts with its version and `main_class`.
  std::optional<std::string> launcher_manifest;
  std::string main_class;
  // The class path, in this order: files relative to the server folder (where the launch archive is),
  // "/"-separated. Held by the caller: twenty thousand entries are not copied.
  std::span<const std::string> class_path;
  // Further main-section attributes (name, value), written after the class path in this order; the
  // JVM ignores attributes it does not know.
  std::vector<std::pair<std::string, std::string>> extra_attributes;
  std::string game_version;
};

// The launch archive's manifest, byte for byte, handed to `write` in pieces as it is made (a class path of
// twenty thousand entries is never held whole). The "Minecraft-Version" line ends in CR CR LF, which also
// closes the main section. Class-path entries that are not valid UTF-8 are left out; one that is not
// inside the server folder (absolute, or with a ".." component) is an InstallerError.
void write_launch_manifest(const LaunchManifestInputs& inputs,
                           const std::function<void(std::string_view piece)>& write);
// The same manifest as one string.
std::string compose_launch_manifest(const LaunchManifestInputs& inputs);

}  // namespace veltane::archive
