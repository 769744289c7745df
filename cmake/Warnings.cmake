add_library(harl_warnings INTERFACE)
target_compile_options(harl_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                       $<$<BOOL:${HARL_WARNINGS_AS_ERRORS}>:-Werror>)
add_library(Harl::warnings ALIAS harl_warnings)
