# The host's header-only JSON library for the WebAssembly build. Its own package would put the
# host's whole include folder on the compile line, where the host's C library headers would shadow
# the WebAssembly ones; this one offers a folder that holds the JSON headers alone.
find_path(KOVA_HOST_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include /usr/local/include
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT KOVA_HOST_JSON_INCLUDE)
  set(nlohmann_json_FOUND FALSE)
  set(nlohmann_json_NOT_FOUND_MESSAGE "nlohmann/json.hpp not found (Debian: nlohmann-json3-dev)")
  return()
endif()
if(NOT TARGET nlohmann_json::nlohmann_json)
  set(kova_json_folder ${CMAKE_BINARY_DIR}/host-json)
  file(MAKE_DIRECTORY ${kova_json_folder})
  file(CREATE_LINK ${KOVA_HOST_JSON_INCLUDE}/nlohmann ${kova_json_folder}/nlohmann SYMBOLIC)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${kova_json_folder})
endif()
set(nlohmann_json_FOUND TRUE)
