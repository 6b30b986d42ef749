# The client's tests (client_*_test.cpp) start the two built clients; they
# find them by the paths passed here.
add_dependencies(win32_tests qvr_client qvr_client_v216)
target_compile_definitions(win32_tests PRIVATE
  "QVR_TEST_CLIENT_EXE=\"$<TARGET_FILE:qvr_client>\""
  "QVR_TEST_CLIENT_V216_EXE=\"$<TARGET_FILE:qvr_client_v216>\"")
target_link_libraries(win32_tests PRIVATE shell32 advapi32 user32)

# The update tests run our dyndns2 test server (dyndns2_server.py) on the
# host: Wine starts a Linux program by its Z: path like a Windows one and
# passes the arguments unchanged (Unix paths). The interpreter is named by
# its real file, not a link to it; its folder for the server's files is in
# the build tree, which both sides can name.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  file(REAL_PATH ${Python3_EXECUTABLE} QVR_TEST_PYTHON)
else()
  set(QVR_TEST_PYTHON "")
endif()
target_compile_definitions(win32_tests PRIVATE
  "QVR_TEST_PYTHON=\"${QVR_TEST_PYTHON}\""
  "QVR_TEST_DYNDNS2_SERVER=\"${CMAKE_CURRENT_SOURCE_DIR}/dyndns2_server.py\""
  "QVR_TEST_SCRATCH=\"${CMAKE_CURRENT_BINARY_DIR}/scratch\"")
