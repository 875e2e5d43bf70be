# Builds the Java server launcher into ${CMAKE_BINARY_DIR}/server_launcher.jar and embeds it into
# veltane_resources as veltane::resources::server_launcher_jar. Any edit to a Java source or to the
# build scripts rebuilds the jar; new source files are picked up at the next configure.
find_program(VELTANE_BASH bash REQUIRED)

file(GLOB_RECURSE VELTANE_SERVER_LAUNCHER_SOURCES CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/src/resources/server_launcher/*.java)
set(VELTANE_SERVER_LAUNCHER_JAR ${CMAKE_BINARY_DIR}/server_launcher.jar)

add_custom_command(
  OUTPUT ${VELTANE_SERVER_LAUNCHER_JAR}
  COMMAND ${VELTANE_BASH} ${PROJECT_SOURCE_DIR}/scripts/build-launcher-jar.sh ${VELTANE_SERVER_LAUNCHER_JAR}
  DEPENDS ${PROJECT_SOURCE_DIR}/scripts/build-launcher-jar.sh ${PROJECT_SOURCE_DIR}/scripts/DeterministicJar.java
          ${VELTANE_SERVER_LAUNCHER_SOURCES}
  COMMENT "Building the server launcher jar"
  VERBATIM)
add_custom_target(veltane_server_launcher_jar DEPENDS ${VELTANE_SERVER_LAUNCHER_JAR})

veltane_embed(veltane_resources server_launcher_jar ${VELTANE_SERVER_LAUNCHER_JAR})
