# cmake -DSOURCE_DIR=<sources> -DOUTPUT=<file> -P source_date_epoch.cmake
# Writes the date the shipped programs are stamped with (seconds since
# 1970): SOURCE_DATE_EPOCH from the environment when set, else the time of
# the commit checked out in SOURCE_DIR, else 0. The file is left untouched
# when the date is the same, so that nothing relinks for it.
set(date "$ENV{SOURCE_DATE_EPOCH}")
if(date STREQUAL "")
  find_program(GIT git)
  if(GIT)
    execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} log -1 --format=%ct
      OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
    if(failed)
      set(date "")
    endif()
  endif()
endif()
if(date STREQUAL "")
  set(date 0)
endif()
if(NOT date MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH '${date}' is not a number of seconds")
endif()
set(old "")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL "${date}")
  file(WRITE ${OUTPUT} "${date}")
endif()
