# The client's transport (client/http.cpp) is tested in-process against a
# canned answer: what a server's headers become, and that a redirect is
# reported rather than followed.
target_sources(win32_tests PRIVATE
  ${PROJECT_SOURCE_DIR}/client/http.cpp
  ${PROJECT_SOURCE_DIR}/client/proxy.cpp
  ${PROJECT_SOURCE_DIR}/client/system_library.cpp)
target_link_libraries(win32_tests PRIVATE ws2_32)
