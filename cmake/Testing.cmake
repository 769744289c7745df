find_package(GTest REQUIRED)
include(GoogleTest)

# harl_add_test(<name> SOURCES <files...> LIBS <targets...>)
# One test executable per subsystem folder; cases are discovered by CTest and labelled with the executable's
# name, so a build can run the suites of some folders only (ctest -L).
function(harl_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Harl::warnings)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 LABELS ${name})
endfunction()
