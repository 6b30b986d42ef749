# Files stored LZMA-compressed in a Windows program's resources, as the
# installer reads them back (unpack/lzma_decode.h).
# qvr_lzma_pack(<output> <input> [BITMAP] [FAST]): a build rule that writes
# <output> from <input>; a resource script names <output> and lists it in
# its OBJECT_DEPENDS.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
set(QVR_LZMA_PACK ${CMAKE_CURRENT_LIST_DIR}/lzma_pack.py)
function(qvr_lzma_pack output input)
  cmake_parse_arguments(PARSE_ARGV 2 arg "BITMAP;FAST" "" "")
  set(flags)
  if(arg_BITMAP)
    list(APPEND flags --bitmap)
  endif()
  if(arg_FAST)
    list(APPEND flags --fast)
  endif()
  get_filename_component(name ${output} NAME)
  add_custom_command(OUTPUT ${output}
    COMMAND ${Python3_EXECUTABLE} ${QVR_LZMA_PACK} ${flags} ${input} ${output}
    DEPENDS ${input} ${QVR_LZMA_PACK}
    COMMENT "Packing ${name}"
    VERBATIM)
endfunction()
