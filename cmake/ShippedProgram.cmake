# Size settings of the programs we ship (the installer and the client it
# carries). Every Windows object is compiled -Os into sections of its own
# (top CMakeLists.txt), so that the link below keeps only what is reached.

# Stripped, unreferenced sections dropped, and the quiet terminate handler in
# place of the one that carries the demangler (runtime/quiet_terminate.cpp).
# The same bytes from every build of the same sources (cmake/Reproducible.cmake).
function(qvr_shipped_link target)
  target_link_options(${target} PRIVATE -s -Wl,--gc-sections)
  target_link_libraries(${target} PRIVATE qvr_quiet_terminate)
  qvr_reproducible_link(${target})
endfunction()

# qvr_shipped_program(<target>): the link above, and the library's failures
# thrown as plain exceptions (runtime/library_errors.cpp).
function(qvr_shipped_program target)
  qvr_shipped_link(${target})
  target_link_libraries(${target} PRIVATE qvr_library_errors)
endfunction()

# qvr_shipped_program_without_exceptions(<target>): the same link, for a program
# whose code neither throws nor catches: no exception tables, no run-time
# type information, and the library's failures end the program (as an
# uncaught exception would) instead of bringing in the unwinder, the
# exception classes and the threading library they lock with.
function(qvr_shipped_program_without_exceptions target)
  qvr_shipped_link(${target})
  qvr_compile_without_exceptions(${target})
  target_link_libraries(${target} PRIVATE qvr_fatal_library_errors)
endfunction()

# qvr_compile_without_exceptions(<target>): the compile side of the above,
# for such a program and for the libraries built into it alike.
function(qvr_compile_without_exceptions target)
  target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti)
  # Without exceptions the 32-bit program needs no unwind tables (x86 Windows
  # unwinds through SEH frames, not tables); the 64-bit one keeps them, since
  # its system unwinder walks the stack through them.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    target_compile_options(${target} PRIVATE -fno-asynchronous-unwind-tables -fno-unwind-tables)
  endif()
endfunction()

# qvr_compile_for_size(<target>): for our own code in the shipped programs,
# no local copies of a function with its arguments reshaped (GCC's IPA-SRA):
# each translation unit made its own of the string members, which C++20
# builds in every unit instead of taking them from the library.
function(qvr_compile_for_size target)
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-ipa-sra>)
endfunction()
