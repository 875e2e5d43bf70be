# The window program on Windows: a GUI-subsystem program (no console window) that runs from any folder like
# the command-line one (C++ runtime, threads and wxMSW linked in), with the logo as its icon and a manifest
# for themed controls, per-monitor DPI awareness and UTF-8 (src/gui/windows/). The icon is made from the
# logo when building.
find_program(VELTANE_PYTHON3 python3 REQUIRED)
set(icon_dir ${CMAKE_BINARY_DIR}/gui-resources)
add_custom_command(
  OUTPUT ${icon_dir}/veltane-installer-gui.ico
  COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
  COMMAND ${VELTANE_PYTHON3} ${PROJECT_SOURCE_DIR}/scripts/make-icons.py ico
          ${PROJECT_SOURCE_DIR}/src/resources/veltane.png ${icon_dir}/veltane-installer-gui.ico
  DEPENDS ${PROJECT_SOURCE_DIR}/scripts/make-icons.py ${PROJECT_SOURCE_DIR}/src/resources/veltane.png
  COMMENT "Making the window's icon from the logo"
  VERBATIM)

# The target lives in src/gui: the icon reaches it through a target of this folder, and the resource
# script's dependencies are set in that folder.
add_custom_target(veltane_gui_icon DEPENDS ${icon_dir}/veltane-installer-gui.ico)
add_dependencies(veltane-installer-gui veltane_gui_icon)
set(rc ${PROJECT_SOURCE_DIR}/src/gui/windows/veltane-installer-gui.rc)
target_sources(veltane-installer-gui PRIVATE ${rc})
set_source_files_properties(${rc} TARGET_DIRECTORY veltane-installer-gui PROPERTIES
  OBJECT_DEPENDS "${icon_dir}/veltane-installer-gui.ico;${PROJECT_SOURCE_DIR}/src/gui/windows/veltane-installer-gui.manifest")
# windres finds the icon, the manifest and wx.rc's own files through the include path.
target_include_directories(veltane-installer-gui PRIVATE ${icon_dir} ${PROJECT_SOURCE_DIR}/src/gui/windows)
target_link_options(veltane-installer-gui PRIVATE -static)
