// The Windows clipboard: UTF-16 text in global memory that the clipboard takes over.
#include <windows.h>

#include <cstring>
#include <utility>

#include "os/clipboard.hpp"

namespace veltane::os {
namespace {

// Closes the clipboard on every return path, but only if this object opened it: while it is held
// open, other programs cannot use it.
class OpenClipboardGuard {
 public:
  OpenClipboardGuard() : open_(OpenClipboard(nullptr) != 0) {}
  ~OpenClipboardGuard() {
    if (open_) CloseClipboard();
  }
  OpenClipboardGuard(const OpenClipboardGuard&) = delete;
  OpenClipboardGuard& operator=(const OpenClipboardGuard&) = delete;
  bool open() const { return open_; }

 private:
  bool open_;
};

// Owns the block until release() empties the handle, after which the destructor frees nothing.
// SetClipboardData requires memory allocated as moveable, hence the lock before writing to it.
class GlobalMemory {
 public:
  explicit GlobalMemory(std::size_t bytes) : handle_(GlobalAlloc(GMEM_MOVEABLE, bytes)) {}
  ~GlobalMemory() {
    if (handle_ != nullptr) GlobalFree(handle_);
  }
  GlobalMemory(const GlobalMemory&) = delete;
  GlobalMemory& operator=(const GlobalMemory&) = delete;
  HGLOBAL get() const { return handle_; }
  HGLOBAL release() { return std::exchange(handle_, nullptr); }

 private:
  HGLOBAL handle_;
};

}  // namespace

ClipboardResult copy_to_clipboard(std::string_view text) {
  constexpr auto failed = ClipboardResult::failed;
  const int source_length = static_cast<int>(text.size());
  // A call without a buffer only measures, in UTF-16 units and without a terminator. A two-byte
  // "é" gives 1, so two units are allocated below. Empty text skips the call, which would report a
  // zero length as an error.
  const int length =
      text.empty() ? 0 : MultiByteToWideChar(CP_UTF8, 0, text.data(), source_length, nullptr, 0);
  if (!text.empty() && length == 0) return failed;
  GlobalMemory memory((static_cast<std::size_t>(length) + 1) * sizeof(wchar_t));
  if (memory.get() == nullptr) return failed;
  auto* wide = static_cast<wchar_t*>(GlobalLock(memory.get()));
  if (wide == nullptr) return failed;
  if (length > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), source_length, wide, length);
  wide[length] = L'\0';
  GlobalUnlock(memory.get());

  // Opened only once the text is ready, so a failed conversion leaves the old content in place.
  OpenClipboardGuard clipboard;
  if (!clipboard.open() || !EmptyClipboard()) return failed;
  // On failure the block is still ours and the guard frees it.
  if (SetClipboardData(CF_UNICODETEXT, memory.get()) == nullptr) return failed;
  memory.release();  // the clipboard owns it now
  return ClipboardResult::copied;
}

}  // namespace veltane::os
