# The shipped programs built again from copies of the sources elsewhere must
# come out the same (reproducible.py), and the build must sign them when
# given a certificate (signed_build.py, on the second copy). Each costs two
# configures and the links: ccache takes the tree's objects for the copies'.
# The shipped tree runs them; a test tree of the same build (win32-test) has
# nothing to add.
if(QVR_SHIPPED_BUILD_DIR)
  return()
endif()
find_package(Python3 COMPONENTS Interpreter REQUIRED)
set(QVR_REBUILDS ${CMAKE_BINARY_DIR}/rebuilds)
set(QVR_REBUILD_TARGETS)
if(TARGET package_manifest)
  set(QVR_REBUILD_TARGETS package_manifest)
endif()
add_test(NAME static.reproducible COMMAND ${Python3_EXECUTABLE}
  ${CMAKE_CURRENT_LIST_DIR}/reproducible.py ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR} ${QVR_REBUILDS}
  ${QVR_REBUILD_TARGETS})
set_tests_properties(static.reproducible PROPERTIES FIXTURES_SETUP rebuilds TIMEOUT 1200
  RESOURCE_LOCK rebuilds)

set(signed_args ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR} ${QVR_REBUILDS} ${QVR_ARCH}
  ${CMAKE_CURRENT_LIST_DIR}/pe_check.py)
# The 64-bit tree also runs the signed installer under its Wine; the x86
# tree's programs run only on the x86 stage.
if(QVR_BUILD_TESTS AND NOT QVR_ARCH STREQUAL "x86")
  list(APPEND signed_args --wine ${QVR_WINE_HARNESS} ${QVR_WINE_HOME})
endif()
add_test(NAME static.signed COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/signed_build.py
  ${signed_args})
set_tests_properties(static.signed PROPERTIES FIXTURES_REQUIRED rebuilds TIMEOUT 1200
  RESOURCE_LOCK rebuilds)
if(QVR_BUILD_TESTS AND NOT QVR_ARCH STREQUAL "x86")
  set_tests_properties(static.signed PROPERTIES FIXTURES_REQUIRED "rebuilds;wine" RUN_SERIAL TRUE)
endif()
