# Debian's default hardening for everything we compile: what `dpkg-buildflags` gives with every hardening
# feature on (fortify, stack protector, format checks, full RELRO, bind-now; PIE is the compiler's default
# there and is asked for explicitly below). Optimisation and debug flags stay the build type's, and the
# file-prefix map is left out: it names the source folder, which would keep ccache from sharing objects
# between checkouts.
#
# Off for sanitizer and fuzzing builds (fortified functions hide errors from AddressSanitizer and
# _FORTIFY_SOURCE needs optimisation) and for cross builds, whose toolchain dpkg-buildflags does not describe.
if(VELTANE_SANITIZE OR VELTANE_FUZZ OR CMAKE_CROSSCOMPILING OR WIN32)
  set(hardening_default OFF)
else()
  set(hardening_default ON)
endif()
option(VELTANE_HARDENING "Compile and link with Debian's hardening flags (dpkg-buildflags)" ${hardening_default})

if(VELTANE_HARDENING)
  find_program(VELTANE_DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT VELTANE_DPKG_BUILDFLAGS)
    message(FATAL_ERROR "VELTANE_HARDENING needs dpkg-buildflags (package dpkg-dev), or -DVELTANE_HARDENING=OFF")
  endif()

  function(veltane_buildflags variable out)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${VELTANE_DPKG_BUILDFLAGS} --get ${variable}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${variable} failed: ${status}")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-O|^-g$|^-ffile-prefix-map=")
    set(${out} ${flags} PARENT_SCOPE)
  endfunction()

  veltane_buildflags(CPPFLAGS hardening_cppflags)
  veltane_buildflags(CXXFLAGS hardening_cxxflags)
  veltane_buildflags(LDFLAGS hardening_ldflags)
  # A Debug build (no optimisation) would only be warned that _FORTIFY_SOURCE does nothing.
  foreach(flag IN LISTS hardening_cppflags)
    add_compile_options("$<$<NOT:$<CONFIG:Debug>>:${flag}>")
  endforeach()
  add_compile_options(${hardening_cxxflags})
  add_link_options(${hardening_ldflags})

  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  message(STATUS "Hardening: ${hardening_cppflags} ${hardening_cxxflags} ${hardening_ldflags}, PIE")
endif()
