# The sanitizer build's report folder: MODE=clear empties it before the
# suite, MODE=check prints every report written meanwhile and fails if
# there is one.
# Run as: cmake -DLOGS=... -DMODE=clear|check -P sanitizer_logs.cmake
if(MODE STREQUAL "clear")
  file(REMOVE_RECURSE ${LOGS})
  file(MAKE_DIRECTORY ${LOGS})
  return()
endif()
file(GLOB reports ${LOGS}/*)
if(NOT reports)
  return()
endif()
list(LENGTH reports count)
foreach(report ${reports})
  file(READ ${report} text)
  message("== ${report}\n${text}")
endforeach()
message(FATAL_ERROR "${count} sanitizer report(s) in ${LOGS}")
