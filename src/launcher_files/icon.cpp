// Base64 through OpenSSL, which writes padded blocks; the padding is stripped afterwards.
#include "launcher_files/icon.hpp"

#include <openssl/evp.h>

#include "resources/resources.hpp"

namespace veltane::launcher_files {

std::string base64_unpadded(std::string_view bytes) {
  // EVP_EncodeBlock takes an int length, so encode in chunks whose size is a multiple of 3: only the
  // last chunk can then carry padding.
  constexpr std::size_t chunk = 3 * 1024 * 1024;
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t offset = 0; offset < bytes.size(); offset += chunk) {
    const std::string_view part = bytes.substr(offset, chunk);
    std::string encoded((part.size() + 2) / 3 * 4 + 1, '\0');
    const int written =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                        reinterpret_cast<const unsigned char*>(part.data()), static_cast<int>(part.size()));
    encoded.resize(static_cast<std::size_t>(written));
    out += encoded;
  }
  while (!out.empty() && out.back() == '=') out.pop_back();
  return out;
}

std::string get_icon_string() {
  return "data:image/png;base64," + base64_unpadded(resources::logo_png);
}

}  // namespace veltane::launcher_files
