# One folder = one static library. Two helpers define them, so every folder's CMakeLists.txt is one call.
#
# harl_subsystem(<name> [SOURCES] <files...> [PUBLIC <targets...>] [PRIVATE <targets...>])
#   In src/<name>/CMakeLists.txt: the library harl_<name>, alias Harl::<name>. Its headers are included as
#   "<name>/Header.h" (src/ is on the include path of every user). PUBLIC is what its headers need, PRIVATE
#   what only its sources need; the project's warnings always apply.
#
# harl_engine_module(<folder> [SOURCES] <files...> [DEPS <targets...>] [PRIVATE <targets...>])
#   In src/engine/<folder>/CMakeLists.txt: the library harl_engine_<folder>, alias Harl::engine_<folder>,
#   built on the engine root (Harl::engine, always linked). DEPS are the other engine folders and libraries
#   its headers need (users get them too); PRIVATE links only into this folder, e.g.
#     harl_engine_module(render SOURCES Camera.cpp Mesh.cpp DEPS Harl::engine_assets PRIVATE OpenGL::GLES3)
#   src/engine/CMakeLists.txt adds every folder that has a CMakeLists.txt; a user links the folders it uses:
#     target_link_libraries(harl_camera PUBLIC Harl::engine_render)

function(harl_subsystem name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  set(sources ${ARG_UNPARSED_ARGUMENTS} ${ARG_SOURCES})
  if(NOT sources)
    message(FATAL_ERROR "harl_subsystem(${name}): no source files")
  endif()
  add_library(harl_${name} ${sources})
  # A script registration instantiates the binding templates by the thousand: grouped with others in a unity
  # build, one compiler needs gigabytes, so each stays a compilation of its own. Under AddressSanitizer the
  # undefined-behaviour checks would double the time spent on that generated glue; the binding's own tests
  # instantiate the same templates with them, so the glue is checked for memory errors only.
  foreach(source IN LISTS sources)
    get_filename_component(file ${source} NAME)
    if(file MATCHES "^Register.*\\.cpp$")
      set_source_files_properties(${source} TARGET_DIRECTORY harl_${name} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      if(HARL_SANITIZE STREQUAL "address")
        set_property(SOURCE ${source} TARGET_DIRECTORY harl_${name} APPEND PROPERTY COMPILE_OPTIONS
                     -fno-sanitize=undefined)
      endif()
    endif()
  endforeach()
  add_library(Harl::${name} ALIAS harl_${name})
  target_include_directories(harl_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(harl_${name} PUBLIC ${ARG_PUBLIC} PRIVATE Harl::warnings ${ARG_PRIVATE})
endfunction()

function(harl_engine_module folder)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE" ${ARGN})
  set(sources ${ARG_UNPARSED_ARGUMENTS} ${ARG_SOURCES})
  if(NOT CMAKE_CURRENT_SOURCE_DIR STREQUAL "${PROJECT_SOURCE_DIR}/src/engine/${folder}")
    message(FATAL_ERROR "harl_engine_module(${folder}) belongs in src/engine/${folder}/CMakeLists.txt")
  endif()
  harl_subsystem(engine_${folder} SOURCES ${sources} PUBLIC Harl::engine ${ARG_DEPS} PRIVATE ${ARG_PRIVATE})
endfunction()

# Adds src/<layer> for every listed layer, and fails the configure when a listed layer has no folder or a
# folder under src/ is not listed: neither is ever skipped in silence.
function(harl_add_layers)
  foreach(layer IN LISTS ARGN)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/src/${layer}/CMakeLists.txt)
      message(FATAL_ERROR "The layer '${layer}' is listed in HARL_SUBSYSTEMS but src/${layer}/CMakeLists.txt "
                          "does not exist")
    endif()
  endforeach()
  file(GLOB folders LIST_DIRECTORIES true RELATIVE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/src/*)
  foreach(folder IN LISTS folders)
    if(EXISTS ${PROJECT_SOURCE_DIR}/src/${folder}/CMakeLists.txt AND NOT folder IN_LIST ARGN)
      message(FATAL_ERROR "src/${folder} is not listed in HARL_SUBSYSTEMS (top CMakeLists.txt): add it in its "
                          "layer's place")
    endif()
  endforeach()
  foreach(layer IN LISTS ARGN)
    add_subdirectory(${PROJECT_SOURCE_DIR}/src/${layer} ${PROJECT_BINARY_DIR}/src/${layer})
  endforeach()
endfunction()

# Adds every folder of src/engine; each must define itself with harl_engine_module.
function(harl_add_engine_modules)
  file(GLOB folders LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(folder IN LISTS folders)
    if(NOT IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
      continue()
    endif()
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/CMakeLists.txt)
      message(FATAL_ERROR "src/engine/${folder} has no CMakeLists.txt: define it with "
                          "harl_engine_module(${folder} SOURCES ...) (cmake/Modules.cmake)")
    endif()
    add_subdirectory(${folder})
    if(NOT TARGET harl_engine_${folder})
      message(FATAL_ERROR "src/engine/${folder}/CMakeLists.txt does not call harl_engine_module(${folder} ...)")
    endif()
  endforeach()
endfunction()
