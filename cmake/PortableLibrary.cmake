# A library of rules both Windows programs link and the native tests cover:
# built without exceptions or run-time type information (the client has
# neither), and on the native build every header of it compiled on its own,
# which proves that no system header is reachable from it.
# Included by their path from the top folder ("common/log_line.h").
# qvr_portable_library(<target> <header>...)
function(qvr_portable_library target)
  target_sources(${target} PUBLIC FILE_SET HEADERS BASE_DIRS ${PROJECT_SOURCE_DIR} FILES ${ARGN})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE qvr_warnings)
  if(QVR_WINDOWS)
    qvr_compile_without_exceptions(${target})
  else()
    target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti)
    set_target_properties(${target} PROPERTIES VERIFY_INTERFACE_HEADER_SETS ON)
    add_custom_target(${target}_headers_alone ALL)
    add_dependencies(${target}_headers_alone ${target}_verify_interface_header_sets)
  endif()
endfunction()
