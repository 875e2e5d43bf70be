# The window's package, veltane-installer-gui: the program, its desktop entry, the logo in the hicolor icon
# theme, its AppStream metadata and a manual page. Included from Packaging.cmake when the window is built.
set(app_id net.veltanemc.installer)
set(gui_dir ${CMAKE_BINARY_DIR}/gui-package)

install(TARGETS veltane-installer-gui RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT gui)
veltane_strip_notes(veltane-installer-gui gui)

if(NOT WIN32)
  # Software centres show the newest release of the metadata: it must be this version.
  file(READ ${PROJECT_SOURCE_DIR}/packaging/linux/${app_id}.metainfo.xml metainfo)
  if(NOT metainfo MATCHES "<releases>[ \n]*<release version=\"${PROJECT_VERSION}\"")
    message(FATAL_ERROR "packaging/linux/${app_id}.metainfo.xml must list release ${PROJECT_VERSION} first")
  endif()

  # The icon at the theme's usual sizes, made from the one 512-pixel logo when building. Not larger: with a
  # 512-pixel icon in the theme, GTK keeps only two sizes for the window.
  find_program(VELTANE_PYTHON3 python3 REQUIRED)
  set(logo ${PROJECT_SOURCE_DIR}/src/resources/veltane.png)
  set(gui_outputs)
  foreach(size 16 24 32 48 64 128 256)
    set(icon ${gui_dir}/icons/${size}/${app_id}.png)
    add_custom_command(
      OUTPUT ${icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${gui_dir}/icons/${size}
      COMMAND ${VELTANE_PYTHON3} ${PROJECT_SOURCE_DIR}/scripts/make-icons.py png ${logo} ${size} ${icon}
      DEPENDS ${PROJECT_SOURCE_DIR}/scripts/make-icons.py ${logo}
      COMMENT "Making the ${size}-pixel icon"
      VERBATIM)
    list(APPEND gui_outputs ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT gui)
  endforeach()

  configure_file(${PROJECT_SOURCE_DIR}/man/veltane-installer-gui.1.in ${gui_dir}/veltane-installer-gui.1 @ONLY)
  find_program(VELTANE_GZIP gzip REQUIRED)
  add_custom_command(
    OUTPUT ${gui_dir}/veltane-installer-gui.1.gz
    # -n: no time stamp in the archive, so equal pages give equal files.
    COMMAND ${VELTANE_GZIP} -9nkf ${gui_dir}/veltane-installer-gui.1
    DEPENDS ${gui_dir}/veltane-installer-gui.1
    VERBATIM)
  list(APPEND gui_outputs ${gui_dir}/veltane-installer-gui.1.gz)
  install(FILES ${gui_dir}/veltane-installer-gui.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT gui)

  install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/${app_id}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT gui)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/${app_id}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT gui)
  add_custom_target(veltane_gui_package_files ALL DEPENDS ${gui_outputs})

  # Both packages come from one source: the same copyright file and changelog (Packaging.cmake).
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/deb/copyright ${CMAKE_BINARY_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/veltane-installer-gui COMPONENT gui)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/deb/gui-lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME veltane-installer-gui COMPONENT gui)
endif()

set(CPACK_DEBIAN_GUI_PACKAGE_NAME veltane-installer-gui)
set(CPACK_DEBIAN_GUI_DESCRIPTION
    "installer for the Fabric and Quilt loaders on old Minecraft versions (window)
veltane-installer-gui opens a window that prepares the Fabric or Quilt mod
loader for old versions of Minecraft through the Veltane intermediary mappings
and the Wendle remapper: a client installation for the official launcher, an
instance for MultiMC or PrismLauncher, or a dedicated server. It makes the
same installations as the veltane-installer command.")
# Chinese and Japanese texts need a CJK font; the clipboard tools copy an instance archive's path.
set(CPACK_DEBIAN_GUI_PACKAGE_RECOMMENDS "fonts-noto-cjk | fonts-wqy-microhei")
set(CPACK_DEBIAN_GUI_PACKAGE_SUGGESTS "xclip | xsel | wl-clipboard")
