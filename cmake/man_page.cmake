# Makes the manual page from the program's own help (cmake -P): help2man formats what `--help-all` and
# `--version` print, and adds the hand-written sections of INCLUDE. The default directories in the help
# depend on the machine that builds, so the program runs with HOME=~ in an empty folder whose path is then
# written as ".".
# Variables: BINARY, HELP2MAN, INCLUDE, WORK_DIR, OUTPUT.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/cwd")
foreach(request IN ITEMS --help-all --version)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env HOME=~ LC_ALL=C VELTANE_LANG=en COLUMNS=80 "${BINARY}" ${request}
    WORKING_DIRECTORY "${WORK_DIR}/cwd"
    OUTPUT_VARIABLE text
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${BINARY} ${request} failed: ${status}")
  endif()
  string(REPLACE "${WORK_DIR}/cwd" "." text "${text}")
  # The about line above the usage would end DESCRIPTION as a stray paragraph; NAME already says it.
  if(request STREQUAL "--help-all" AND NOT text MATCHES "^Usage:")
    string(FIND "${text}" "\n" line_end)
    math(EXPR line_end "${line_end} + 1")
    string(SUBSTRING "${text}" ${line_end} -1 text)
  endif()
  file(WRITE "${WORK_DIR}/${request}.txt" "${text}")
endforeach()

# help2man runs a program: this one replays the captured texts.
file(WRITE "${WORK_DIR}/veltane-installer"
     "#!/bin/sh\ncase \"$1\" in\n--version) cat '${WORK_DIR}/--version.txt' ;;\n*) cat '${WORK_DIR}/--help-all.txt' ;;\nesac\n")
file(CHMOD "${WORK_DIR}/veltane-installer" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 "${HELP2MAN}" --no-info --no-discard-stderr
          --help-option=--help-all --version-option=--version --section=1
          "--name=install the Fabric and Quilt loaders for old Minecraft versions" "--include=${INCLUDE}"
          "--output=${OUTPUT}" "${WORK_DIR}/veltane-installer"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed: ${status}")
endif()
