add_library(harl_warnings INTERFACE)
target_compile_options(harl_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                       $<$<BOOL:${HARL_WARNINGS_AS_ERRORS}>:-Werror>)
# In a unity build every source is an included file, so g++ takes a coroutine frame holding a type of the
# source's anonymous namespace for a header's and warns; in a source of its own it is no finding.
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(harl_warnings INTERFACE -Wno-subobject-linkage)
endif()
add_library(Harl::warnings ALIAS harl_warnings)
