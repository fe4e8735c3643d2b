# Installs the build into a staging DESTDIR with the prefix /usr and checks
# that the program and its manual page, and nothing else, land in place.
# Run as: cmake -DBUILD_DIR=... -DSTAGE=... -P install_check.cmake
file(REMOVE_RECURSE ${STAGE})
set(ENV{DESTDIR} ${STAGE})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
file(GLOB_RECURSE installed RELATIVE ${STAGE} ${STAGE}/*)
list(SORT installed)
set(expected "usr/bin/orvanto;usr/share/man/man1/orvanto.1")
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed: ${installed}\nexpected: ${expected}")
endif()
execute_process(COMMAND test -x ${STAGE}/usr/bin/orvanto RESULT_VARIABLE not_executable)
if(not_executable)
  message(FATAL_ERROR "usr/bin/orvanto is not executable")
endif()
file(REMOVE_RECURSE ${STAGE})
