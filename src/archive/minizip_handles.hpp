// Owners of minizip's C handles, so every exit path closes the archive exactly once.
#pragma once

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <utility>

namespace veltane::archive::detail {

// An archive being written. close() reports the result of writing the central directory; the destructor
// closes quietly for owners that never got that far.
class ZipHandle {
 public:
  ZipHandle() = default;
  explicit ZipHandle(zipFile handle) : handle_(handle) {}
  ~ZipHandle() {
    if (handle_ != nullptr) zipClose(handle_, nullptr);
  }
  ZipHandle(ZipHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  ZipHandle& operator=(ZipHandle&& other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  ZipHandle(const ZipHandle&) = delete;
  ZipHandle& operator=(const ZipHandle&) = delete;

  zipFile get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  int close() { return zipClose(std::exchange(handle_, nullptr), nullptr); }

 private:
  zipFile handle_ = nullptr;
};

// An archive being read.
class UnzHandle {
 public:
  UnzHandle() = default;
  explicit UnzHandle(unzFile handle) : handle_(handle) {}
  ~UnzHandle() {
    if (handle_ != nullptr) unzClose(handle_);
  }
  UnzHandle(UnzHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  UnzHandle& operator=(UnzHandle&& other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  UnzHandle(const UnzHandle&) = delete;
  UnzHandle& operator=(const UnzHandle&) = delete;

  unzFile get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  unzFile handle_ = nullptr;
};

// The entry opened with unzOpenCurrentFile*, closed when the reader is done with it. close() returns
// UNZ_CRCERROR when a fully read entry fails its checksum.
class OpenEntry {
 public:
  explicit OpenEntry(unzFile handle) : handle_(handle) {}
  ~OpenEntry() {
    if (handle_ != nullptr) unzCloseCurrentFile(handle_);
  }
  OpenEntry(const OpenEntry&) = delete;
  OpenEntry& operator=(const OpenEntry&) = delete;

  int close() { return unzCloseCurrentFile(std::exchange(handle_, nullptr)); }

 private:
  unzFile handle_;
};

}  // namespace veltane::archive::detail
