# The Windows build's third-party libraries, as scripts/build-windows.sh prepares them: curl (Schannel,
# HTTP/2 through nghttp2) and minizip built statically under VELTANE_WINDOWS_DEPS, zlib from Debian's
# MinGW package, and the header-only libraries from a copy of their Debian headers (never the build
# machine's /usr/include as a whole).
set(VELTANE_WINDOWS_DEPS "$ENV{VELTANE_WINDOWS_DEPS}" CACHE PATH "Third-party libraries for the Windows build")
if(NOT EXISTS "${VELTANE_WINDOWS_DEPS}/lib/libcurl.a")
  message(FATAL_ERROR "No Windows libraries in '${VELTANE_WINDOWS_DEPS}': build with scripts/build-windows.sh")
endif()
set(deps ${VELTANE_WINDOWS_DEPS})
# Where curl's and minizip's headers are, as /usr/include is for the Linux build: public headers of the
# layers include them.
include_directories(SYSTEM ${deps}/include)
add_compile_definitions(CURL_STATICLIB)

find_library(VELTANE_MINGW_ZLIB NAMES libz.a REQUIRED)
add_library(ZLIB::ZLIB STATIC IMPORTED)
set_target_properties(ZLIB::ZLIB PROPERTIES IMPORTED_LOCATION ${VELTANE_MINGW_ZLIB})

add_library(veltane_nghttp2 STATIC IMPORTED)
set_target_properties(veltane_nghttp2 PROPERTIES IMPORTED_LOCATION ${deps}/lib/libnghttp2.a
                                                 INTERFACE_COMPILE_DEFINITIONS NGHTTP2_STATICLIB)

add_library(CURL::libcurl STATIC IMPORTED)
set_target_properties(CURL::libcurl PROPERTIES
  IMPORTED_LOCATION ${deps}/lib/libcurl.a
  INTERFACE_INCLUDE_DIRECTORIES ${deps}/include
  INTERFACE_COMPILE_DEFINITIONS CURL_STATICLIB
  INTERFACE_LINK_LIBRARIES "veltane_nghttp2;ZLIB::ZLIB;ws2_32;crypt32;bcrypt;secur32;normaliz;advapi32;iphlpapi")

add_library(PkgConfig::MINIZIP STATIC IMPORTED)
set_target_properties(PkgConfig::MINIZIP PROPERTIES
  IMPORTED_LOCATION ${deps}/lib/libminizip.a
  INTERFACE_INCLUDE_DIRECTORIES ${deps}/include
  INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)

# nlohmann json, CLI11, fmt, spdlog and date: one folder of headers.
foreach(target nlohmann_json::nlohmann_json CLI11::CLI11 fmt::fmt-header-only spdlog::spdlog)
  add_library(${target} INTERFACE IMPORTED)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${deps}/header-only)
endforeach()
set_target_properties(fmt::fmt-header-only PROPERTIES INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY)
set_target_properties(spdlog::spdlog PROPERTIES INTERFACE_COMPILE_DEFINITIONS SPDLOG_FMT_EXTERNAL
                                                INTERFACE_LINK_LIBRARIES fmt::fmt-header-only)

# wxMSW for the window program, built statically into the same folder when scripts/build-windows.sh builds
# it. Its wx-config is told that folder as its prefix: the cache builds it elsewhere and moves it there.
if(EXISTS "${deps}/bin/wx-config")
  set(wxWidgets_CONFIG_EXECUTABLE "${deps}/bin/wx-config" CACHE FILEPATH "wx-config of the Windows build")
  set(wxWidgets_CONFIG_OPTIONS --prefix=${deps} --static=yes)
endif()
