# The client's tests (client_*_test.cpp) start the two built clients; they
# find them by the paths passed here.
add_dependencies(win32_tests qvr_client qvr_client_v216)
target_compile_definitions(win32_tests PRIVATE
  "QVR_TEST_CLIENT_EXE=\"$<TARGET_FILE:qvr_client>\""
  "QVR_TEST_CLIENT_V216_EXE=\"$<TARGET_FILE:qvr_client_v216>\"")
target_link_libraries(win32_tests PRIVATE shell32 advapi32 user32 crypt32)

# The update tests run our dyndns2 test server (dyndns2_server.py) on the
# host: Wine starts a Linux program by its Z: path like a Windows one and
# passes the arguments unchanged (Unix paths). The interpreter is the
# system's own, named by its real file (not a link to it, which Wine would
# not start), never whichever comes first on a PATH; its folder for the
# server's files is in the build tree, which both sides can name. Without
# the server the update tests cannot run, so its absence stops the configure.
set(QVR_TEST_PYTHON_LINK /usr/bin/python3)
if(NOT EXISTS ${QVR_TEST_PYTHON_LINK})
  message(FATAL_ERROR "No ${QVR_TEST_PYTHON_LINK} for the client tests' dyndns2 test server: "
    "scripts/setup.sh installs it (Debian's python3)")
endif()
file(REAL_PATH ${QVR_TEST_PYTHON_LINK} QVR_TEST_PYTHON)
# The x86 stage's Wine runs in the i386 chroot of scripts/x86-setup.sh and
# looks for the interpreter at the same path there. A chroot not built yet
# is left to the harness, which refuses to start without the whole set-up.
if(QVR_ARCH STREQUAL "x86")
  if(DEFINED ENV{QVR_X86_ROOT})
    set(QVR_X86_CHROOT $ENV{QVR_X86_ROOT}/chroot)
  else()
    set(QVR_X86_CHROOT /var/cache/qvr-x86/chroot)
  endif()
  if(EXISTS ${QVR_X86_CHROOT}/usr/lib/wine/wine AND NOT EXISTS ${QVR_X86_CHROOT}${QVR_TEST_PYTHON})
    message(FATAL_ERROR "The x86 chroot ${QVR_X86_CHROOT} has no ${QVR_TEST_PYTHON} for the "
      "dyndns2 test server: run scripts/x86-setup.sh (as root), which installs it there")
  endif()
endif()
target_compile_definitions(win32_tests PRIVATE
  "QVR_TEST_PYTHON=\"${QVR_TEST_PYTHON}\""
  "QVR_TEST_DYNDNS2_SERVER=\"${CMAKE_CURRENT_SOURCE_DIR}/dyndns2_server.py\""
  "QVR_TEST_SCRATCH=\"${CMAKE_CURRENT_BINARY_DIR}/scratch\"")
