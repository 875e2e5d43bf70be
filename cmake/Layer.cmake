# One static library per folder of src/, named veltane_<folder>. LAYERS are the libraries of the folders it
# may include (those to its right in the rule that .ci/check-layers enforces); linking only those keeps a
# call upward from linking. PRIVATE names third-party libraries that only this folder's sources use.
function(veltane_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LAYERS;PRIVATE")
  add_library(veltane_${name} STATIC ${arg_SOURCES})
  target_include_directories(veltane_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(veltane_${name}
    PUBLIC ${arg_LAYERS} nlohmann_json::nlohmann_json spdlog::spdlog fmt::fmt-header-only Threads::Threads
           veltane_sanitizers
    PRIVATE veltane_warnings ${arg_PRIVATE})
endfunction()
