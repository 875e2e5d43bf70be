# Installation and the Debian package: the program, its manual page and its shell completions, all
# made from the built program itself so that none of them can drift from its command tree.
include(GNUInstallDirs)
# Two packages from one build (CPack components): everything installed without a COMPONENT is the command
# line's, package veltane-installer; the window is component `gui`, package veltane-installer-gui.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME cli)

option(VELTANE_DOCS "Make the manual page and the shell completions (runs the built program)"
       ${VELTANE_DOCS_DEFAULT})

install(TARGETS veltane-installer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped installation (the package's) also loses the compiler's notes, as Debian's dh_strip does.
function(veltane_strip_notes program component)
  if(CMAKE_OBJCOPY)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
                        COMMAND_ERROR_IS_FATAL ANY)
      endif()" COMPONENT ${component})
  endif()
endfunction()
veltane_strip_notes(veltane-installer cli)

# The copyright file (Debian's machine-readable format, naming what is compiled into the program) and the
# changelog, whose newest entry must be this version.
set(package_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/veltane-installer)
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/deb/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^veltane-installer \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/deb/changelog must begin with an entry for ${PROJECT_VERSION}: ${changelog_head}")
endif()
find_program(VELTANE_GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
  # -n: no name or time stamp in the archive, so equal changelogs give equal files.
  COMMAND ${VELTANE_GZIP} -9n < ${PROJECT_SOURCE_DIR}/packaging/deb/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/deb/changelog
  COMMENT "Compressing the changelog")
add_custom_target(veltane_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/deb/copyright ${CMAKE_BINARY_DIR}/changelog.gz
        DESTINATION ${package_doc_dir})
# Each override says why, in the comment above it (tests/e2e/test_package.py checks that).
install(FILES ${PROJECT_SOURCE_DIR}/packaging/deb/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME veltane-installer)
# The server service: a template unit, not enabled (nothing in the package enables it), below the prefix's
# lib/systemd/system, where systemd looks for /usr and /usr/local alike; its settings file as an example.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/systemd/veltane-server@.service DESTINATION lib/systemd/system)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/systemd/veltane-server.conf DESTINATION ${package_doc_dir}/examples)

if(VELTANE_DOCS)
  set(docs_dir ${CMAKE_BINARY_DIR}/docs)
  set(completion_outputs ${docs_dir}/completions/veltane-installer ${docs_dir}/completions/_veltane-installer
                         ${docs_dir}/completions/veltane-installer.fish)
  add_custom_command(
    OUTPUT ${completion_outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${docs_dir}/completions
    COMMAND $<TARGET_FILE:veltane-installer> completions bash > ${docs_dir}/completions/veltane-installer
    COMMAND $<TARGET_FILE:veltane-installer> completions zsh > ${docs_dir}/completions/_veltane-installer
    COMMAND $<TARGET_FILE:veltane-installer> completions fish > ${docs_dir}/completions/veltane-installer.fish
    DEPENDS veltane-installer
    COMMENT "Generating the shell completions"
    VERBATIM)
  set(doc_outputs ${completion_outputs})

  find_program(VELTANE_HELP2MAN help2man)
  if(VELTANE_HELP2MAN)
    add_custom_command(
      OUTPUT ${docs_dir}/veltane-installer.1 ${docs_dir}/veltane-installer.1.gz
      COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:veltane-installer> -DHELP2MAN=${VELTANE_HELP2MAN}
              -DINCLUDE=${PROJECT_SOURCE_DIR}/man/veltane-installer.h2m -DWORK_DIR=${docs_dir}/man-work
              -DOUTPUT=${docs_dir}/veltane-installer.1 -P ${PROJECT_SOURCE_DIR}/cmake/man_page.cmake
      # -n: no time stamp in the archive, so equal pages give equal files.
      COMMAND ${VELTANE_GZIP} -9nkf ${docs_dir}/veltane-installer.1
      DEPENDS veltane-installer ${PROJECT_SOURCE_DIR}/man/veltane-installer.h2m
              ${PROJECT_SOURCE_DIR}/cmake/man_page.cmake
      COMMENT "Generating the manual page"
      VERBATIM)
    list(APPEND doc_outputs ${docs_dir}/veltane-installer.1.gz)
    install(FILES ${docs_dir}/veltane-installer.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    message(WARNING "help2man not found: no manual page (scripts/install-deps.sh installs help2man)")
  endif()
  add_custom_target(veltane_docs ALL DEPENDS ${doc_outputs})

  # bash-completion's own folder, below whatever prefix we install to.
  set(bash_dir ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  pkg_get_variable(bash_completion_dir bash-completion completionsdir)
  if(bash_completion_dir MATCHES "^/usr/(.+)$")
    set(bash_dir ${CMAKE_MATCH_1})
  endif()
  install(FILES ${docs_dir}/completions/veltane-installer DESTINATION ${bash_dir})
  install(FILES ${docs_dir}/completions/veltane-installer.fish
          DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
  # Debian's zsh reads packages' functions from /usr/share/zsh/vendor-completions, and a local
  # administrator's from /usr/local/share/zsh/site-functions; the prefix is known only when installing
  # (a package is installed below /usr).
  install(CODE "
    if(CMAKE_INSTALL_PREFIX MATCHES \"(^|/)usr$\")
      set(zsh_dir vendor-completions)
    else()
      set(zsh_dir site-functions)
    endif()
    file(INSTALL \"${docs_dir}/completions/_veltane-installer\"
         DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/zsh/\${zsh_dir}\")")
endif()

if(TARGET veltane-installer-gui)
  include(cmake/GuiPackaging.cmake)
endif()

# The Debian packages: cpack -G DEB in the build folder makes one per component.
set(CPACK_PACKAGE_NAME veltane-installer)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Veltane project <maintainers@veltanemc.net>")
# No CPACK_PACKAGE_DESCRIPTION_SUMMARY: CPack would put that one line above every package's description.
# Each package's description begins with its own summary line instead. A build without the window has one
# component, which CPack packages as a whole (CPACK_DEBIAN_PACKAGE_DESCRIPTION).
set(CPACK_DEBIAN_CLI_DESCRIPTION
    "installer for the Fabric and Quilt loaders on old Minecraft versions
veltane-installer prepares the Fabric or Quilt mod loader for old versions of
Minecraft through the Veltane intermediary mappings and the Wendle remapper:
a client installation for the official launcher, an instance for MultiMC or
PrismLauncher, or a dedicated server, which it can also start. It lists the
game, loader and intermediary versions that can be installed, as text or JSON.")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_CLI_DESCRIPTION}")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://veltanemc.net")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_CLI_PACKAGE_NAME veltane-installer)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A tool in /usr/bin; "games" is for games, which Debian installs in /usr/games.
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from dpkg-shlibdeps; every request is HTTPS, checked against the system's CAs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS ca-certificates)
set(CPACK_STRIP_FILES ON)
# Java runs only the server that "server … run" starts (which names the package when Java is missing),
# and is most of what a default installation would pull in; a clipboard tool only serves "-c true".
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "default-jre-headless | java-runtime-headless, xclip | xsel | wl-clipboard")
include(CPack)
