# Web requests and the platform HTTP client on libcurl: part of the engine target.
target_sources(harl_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/HttpRequest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HttpTransport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WebRequest.cpp
)
target_link_libraries(harl_engine PRIVATE CURL::libcurl)
