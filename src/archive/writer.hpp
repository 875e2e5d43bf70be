// Output abstraction: the same generation code fills a directory or a deterministic ZIP archive.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace veltane::archive {

class Writer {
 public:
  virtual ~Writer() = default;
  // `path` is relative and uses "/" as separator.
  virtual void write_file(std::string_view path, std::string_view data) = 0;
  virtual void create_dir(std::string_view path) = 0;
};

// Rooted at a directory; write_file does not create missing parents (create_dir first).
class DirectoryWriter final : public Writer {
 public:
  explicit DirectoryWriter(std::filesystem::path root);
  void write_file(std::string_view path, std::string_view data) override;
  void create_dir(std::string_view path) override;

 private:
  std::filesystem::path root_;
};

// Writes a ZIP archive to `file` (created or truncated) with fixed entry settings: entries in call order,
// 1980-01-01 00:00:00 times, Unix modes 0644/040755, version made by Unix 4.5, no extra fields, files
// deflated at level 6, directories stored; so the same inputs give the same bytes. finish() writes the
// central directory and reports its failure; a writer destroyed unfinished (its owner failed) closes
// quietly and leaves an incomplete archive for the owner to discard.
class ZipWriter final : public Writer {
 public:
  explicit ZipWriter(const std::filesystem::path& file);
  ~ZipWriter() override;
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  void write_file(std::string_view path, std::string_view data) override;
  // As write_file, for data made in pieces: `produce` hands each piece to the writer it is given, and the
  // pieces are deflated as they come, so the whole is never held. The entry's bytes are those that
  // write_file gives for the pieces joined.
  using Producer = std::function<void(const std::function<void(std::string_view piece)>& write)>;
  void write_file_in_pieces(std::string_view path, const Producer& produce);
  void create_dir(std::string_view path) override;
  // Copies the entries of the ZIP archive held in `archive` unchanged (compressed bytes, name, times,
  // attributes, extra fields), leaving out those for which `skip(name)` is true. Data descriptors are not
  // kept: their sizes and checksum go into the local header.
  void copy_entries_raw(std::string_view archive, const std::function<bool(std::string_view)>& skip);
  // After finish() the writer accepts no more entries; calling it again does nothing.
  void finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace veltane::archive
