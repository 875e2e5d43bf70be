// The LWJGL component an instance requires: its version, major (first character) and uid.
#pragma once

#include <string>
#include <string_view>

namespace veltane::launcher_files {

struct LwjglComponent {
  std::string version;
  std::string major;  // the first character of the version
  std::string uid;    // "org.lwjgl3" for major "3", otherwise "org.lwjgl"

  // An empty version has no major and therefore no uid: that is an InstallerError.
  static LwjglComponent from_version(std::string_view version);
};

}  // namespace veltane::launcher_files
