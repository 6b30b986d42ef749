# The installation step on the real API: win32_tests carries the installer's
# payload (the client built here and its readme), packed as the installer
# carries it, and
# starts a small program that holds a file open to stand in for a client
# that still runs. win32_tests is defined after this fragment is read, hence
# the deferred call.
enable_language(RC)
add_executable(qvr_test_file_holder file_holder.cpp)
target_include_directories(qvr_test_file_holder PRIVATE ${PROJECT_SOURCE_DIR})

function(qvr_install_files_tests_setup)
  if(NOT TARGET win32_tests)
    return()
  endif()
  set(QVR_TEST_PACKED ${CMAKE_CURRENT_BINARY_DIR}/packed)
  file(MAKE_DIRECTORY ${QVR_TEST_PACKED})
  qvr_lzma_pack(${QVR_TEST_PACKED}/QVR20.exe.lzma ${QVR_PAYLOAD_CLIENT})
  qvr_lzma_pack(${QVR_TEST_PACKED}/Readme.txt.lzma ${QVR_PAYLOAD_README})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/install_files_payload.rc)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/install_files_payload.rc.in ${rc} @ONLY)
  target_sources(win32_tests PRIVATE ${rc} ${QVR_TEST_PACKED}/QVR20.exe.lzma
    ${QVR_TEST_PACKED}/Readme.txt.lzma)
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS
    ${QVR_TEST_PACKED}/QVR20.exe.lzma ${QVR_TEST_PACKED}/Readme.txt.lzma)
  add_dependencies(win32_tests qvr_client qvr_test_file_holder)
  target_compile_definitions(win32_tests PRIVATE
    "QVR_TEST_PAYLOAD_CLIENT=\"${QVR_PAYLOAD_CLIENT}\""
    "QVR_TEST_PAYLOAD_README=\"${QVR_PAYLOAD_README}\""
    "QVR_TEST_FILE_HOLDER_EXE=\"$<TARGET_FILE:qvr_test_file_holder>\""
    "QVR_DEFAULT_TRAY_PASSWORD=\"${QVR_DEFAULT_TRAY_PASSWORD}\""
    "QVR_VENDOR_HOST=\"${QVR_VENDOR_HOST}\"")
endfunction()
cmake_language(DEFER CALL qvr_install_files_tests_setup)
