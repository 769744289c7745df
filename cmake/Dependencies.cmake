# All third-party code comes from Debian packages (see scripts/deps.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(glm REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(CLI11 REQUIRED)
find_package(utf8cpp REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(CURL REQUIRED)
find_package(LibLZMA REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(Freetype REQUIRED)

# Lua 5.3 is compiled as C: its errors are longjmps, never C++ exceptions.
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.3)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
# The rich-text markup is matched on UTF-16, the units its indices count.
pkg_check_modules(PCRE2_16 REQUIRED IMPORTED_TARGET libpcre2-16)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)

add_library(harl_asio INTERFACE)
target_compile_definitions(harl_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
target_link_libraries(harl_asio INTERFACE Threads::Threads)
if(HARL_SANITIZE STREQUAL "thread")
  # g++ warns that ThreadSanitizer does not model the fences around Asio's handler calls; Asio's own locks
  # order those calls, so the warning says nothing about code that uses it.
  target_compile_options(harl_asio INTERFACE -Wno-tsan)
endif()
add_library(Harl::asio ALIAS harl_asio)
