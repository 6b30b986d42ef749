# Two builds of the same sources give the same bytes, wherever and whenever
# they run: a rebuilder can then show that a shipped program was built from
# the commit it names.
#
# - No build paths in the objects: the source and build folders are recorded
#   under fixed names (file names in debug information and __FILE__ alike).
#   The build folder is often inside the source folder; GCC tries the maps
#   given last first, so the build folder's comes second.
# - No dates: __DATE__, __TIME__ and __TIMESTAMP__ are refused outright.
# - The linker's time stamp of the shipped programs is SOURCE_DATE_EPOCH:
#   taken from the environment of the build when a release pipeline sets it,
#   otherwise the time of the commit the sources are at (qvr_source_date
#   below), and 0 where the sources are not a git checkout.
# windres writes no time stamps into its objects, and the archives of
# Debian's binutils are deterministic.
if(NOT QVR_WINDOWS)
  return()
endif()

add_compile_options(
  "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=src>"
  "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_BINARY_DIR}=build>"
  "$<$<COMPILE_LANGUAGE:C,CXX>:-Werror=date-time>")

set(QVR_SOURCE_DATE_FILE ${PROJECT_BINARY_DIR}/source_date_epoch)
# Run on every build (a custom target is never up to date); the file changes
# only when the date does, so that a commit that changes no code still
# relinks the shipped programs with its own date, and one that changes
# nothing else relinks nothing.
add_custom_target(qvr_source_date
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUTPUT=${QVR_SOURCE_DATE_FILE}
    -P ${CMAKE_CURRENT_LIST_DIR}/source_date_epoch.cmake
  BYPRODUCTS ${QVR_SOURCE_DATE_FILE}
  COMMENT "Source date of the shipped programs"
  VERBATIM)

# qvr_reproducible_link(<target>): the target is linked with the source date
# as its time stamp, and again whenever that date changes.
function(qvr_reproducible_link target)
  add_dependencies(${target} qvr_source_date)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${QVR_SOURCE_DATE_FILE})
  set_target_properties(${target} PROPERTIES
    CXX_LINKER_LAUNCHER "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/link_with_source_date.sh;${QVR_SOURCE_DATE_FILE}")
endfunction()
