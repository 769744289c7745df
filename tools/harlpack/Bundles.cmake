# `harlpack bundles`: the builder and readers live in a library so that the tests drive the same code.
add_library(harlpack_bundles STATIC
  ${CMAKE_CURRENT_LIST_DIR}/BundleBuilder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BundleInspect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BuildState.cpp
)
target_include_directories(harlpack_bundles PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(harlpack_bundles
  PUBLIC Harl::assets Harl::engine_import
  PRIVATE Harl::warnings fmt::fmt nlohmann_json::nlohmann_json)
target_sources(harlpack PRIVATE ${CMAKE_CURRENT_LIST_DIR}/BundlesCommand.cpp)
target_link_libraries(harlpack PRIVATE harlpack_bundles)
