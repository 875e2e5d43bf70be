// JAR manifests: reading one attribute, folding long lines, and the launch archive's manifest.
#include "archive/jar_manifest.hpp"

#include "archive/zip_reader.hpp"
#include "errors.hpp"
#include "files/read_file.hpp"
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

std::string manifest_of(std::string_view jar) {
  const ZipReader reader(jar);
  std::string manifest = reader.read(manifest_entry_name, max_manifest_bytes);
  if (!text::is_valid_utf8(manifest)) {
    throw InstallerError(locales::translate("server.error.jar_manifest_not_utf8"));
  }
  return manifest;
}

std::string attribute_from_jar(std::string_view jar, std::string_view attribute) {
  const std::string manifest = manifest_of(jar);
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

std::string read_jar_manifest(const std::filesystem::path& jar) {
  return manifest_of(files::read_file(jar));
}

std::optional<std::string> find_folded_manifest_attribute(std::string_view manifest,
                                                          std::string_view attribute) {
  std::string unfolded;
  unfolded.reserve(manifest.size());
  for (std::size_t at = 0; at < manifest.size(); ++at) {
    const std::size_t line_break = manifest[at] == '\r' && manifest.compare(at, 2, "\r\n") == 0 ? 2
                                   : manifest[at] == '\n'                                       ? 1
                                                                                                : 0;
    if (line_break > 0 && at + line_break < manifest.size() && manifest[at + line_break] == ' ') {
      at += line_break;  // the loop steps over the space
      continue;
    }
    unfolded += manifest[at];
  }
  return find_manifest_attribute(unfolded, attribute);
}

std::optional<std::string> read_folded_jar_manifest_attribute(const std::filesystem::path& jar,
                                                              std::string_view attribute) {
  return find_folded_manifest_attribute(read_jar_manifest(jar), attribute);
}

std::string read_jar_manifest_attribute_from_bytes(std::string_view jar, std::string_view attribute) {
  return attribute_from_jar(jar, attribute);
}

namespace {

// Folds one logical line (see wrap_manifest_line) that arrives in pieces of whole characters into `out`.
class LineFolder {
 public:
  explicit LineFolder(std::string& out) : out_(out) {}

  void append(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t length = text::scalar_length(text, at);
      if (used_ + length > max_line_bytes) break_line();
      out_.append(text.substr(at, length));
      used_ += length;
      last_was_space_ = text[at] == ' ';
      at += length;
      if (used_ == max_line_bytes) break_line();
    }
  }

 private:
  void break_line() {
    out_.append(line_end).append(" ");
    used_ = 1;
    // Readers that trim line ends would lose a separating space; repeating it keeps the value readable.
    if (last_was_space_) {
      out_.append(" ");
      used_ = 2;
    }
  }

  std::string& out_;
  std::size_t used_ = 0;  // bytes on the current physical line
  bool last_was_space_ = false;
};

// An entry that would name a file outside the folder it is relative to.
bool leaves_folder(std::string_view entry) {
  if (entry.starts_with('/') || entry.starts_with('\\')) return true;
  for (;;) {
    const auto end = entry.find_first_of("/\\");
    if (entry.substr(0, end) == "..") return true;
    if (end == std::string_view::npos) return false;
    entry.remove_prefix(end + 1);
  }
}

}  // namespace

std::string wrap_manifest_line(std::string_view line) {
  std::string wrapped;
  wrapped.reserve(line.size() + line.size() / 32 + 4);
  LineFolder(wrapped).append(line);
  return wrapped;
}

void write_launch_manifest(const LaunchManifestInputs& inputs,
                           const std::function<void(std::string_view piece)>& write) {
  constexpr std::size_t piece_bytes = 64 * 1024;
  std::string out;
  const auto flush = [&out, &write] {
    if (!out.empty()) write(out);
    out.clear();
  };
  if (inputs.launcher_manifest) {
    out = join_main_section(*inputs.launcher_manifest);
  } else {
    out.append("Manifest-Version: 1.0").append(line_end);
    out.append(wrap_manifest_line("Main-Class: " + inputs.main_class)).append(line_end);
  }

  // "Class-Path: ", each entry followed by a space, less the whitespace that ends the line: whitespace
  // waits until something follows it.
  LineFolder class_path(out);
  std::string waiting_whitespace;
  const auto add = [&](std::string_view text) {
    const auto last = text.find_last_not_of(ascii_whitespace);
    if (last != std::string_view::npos) {
      class_path.append(waiting_whitespace);
      waiting_whitespace.clear();
      class_path.append(text.substr(0, last + 1));
    }
    waiting_whitespace.append(text.substr(last == std::string_view::npos ? 0 : last + 1));
  };
  add("Class-Path: ");
  for (const std::string& entry : inputs.class_path) {
    if (!text::is_valid_utf8(entry)) continue;
    if (leaves_folder(entry)) {
      throw InstallerError(locales::translate("server.error.class_path_outside", {{"entry", entry}}));
    }
    add(entry);
    add(" ");
    if (out.size() >= piece_bytes) flush();
  }
  out.append(line_end);

  for (const auto& [name, value] : inputs.extra_attributes) {
    out.append(wrap_manifest_line(name + ": " + value)).append(line_end);
  }

  // The CR before the line end leaves an empty line, which closes the main section.
  out.append(wrap_manifest_line("Minecraft-Version: " + inputs.game_version + "\r")).append(line_end);
  flush();
}

std::string compose_launch_manifest(const LaunchManifestInputs& inputs) {
  std::string manifest;
  write_launch_manifest(inputs, [&manifest](std::string_view piece) { manifest.append(piece); });
  return manifest;
}

}  // namespace veltane::archive
