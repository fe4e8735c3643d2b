# Installs the build into a staging DESTDIR with the prefix /usr, stripped
# as make install does, and checks that the program, its archive reader and
# its manual page and its bash completion, and nothing else, land in place, stripped, and that the
# installed program finds the installed reader.
# Run as: cmake -DBUILD_DIR=... -DSTAGE=... -P install_check.cmake
file(REMOVE_RECURSE ${STAGE})
set(ENV{DESTDIR} ${STAGE})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr --strip
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
file(GLOB_RECURSE installed RELATIVE ${STAGE} ${STAGE}/*)
list(SORT installed)
set(expected "usr/bin/orvanto;usr/libexec/orvanto/orvanto-describe;usr/share/bash-completion/completions/orvanto;usr/share/man/man1/orvanto.1")
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed: ${installed}\nexpected: ${expected}")
endif()
foreach(program usr/bin/orvanto usr/libexec/orvanto/orvanto-describe)
  execute_process(COMMAND test -x ${STAGE}/${program} RESULT_VARIABLE not_executable)
  if(not_executable)
    message(FATAL_ERROR "${program} is not executable")
  endif()
  execute_process(COMMAND readelf -S ${STAGE}/${program} OUTPUT_VARIABLE sections)
  if(sections MATCHES "\\.symtab|\\.debug_info")
    message(FATAL_ERROR "${program} is not stripped")
  endif()
endforeach()
execute_process(COMMAND ${STAGE}/usr/bin/orvanto --version OUTPUT_VARIABLE version)
if(NOT version MATCHES "archive reader: ${STAGE}/usr/bin/../libexec/orvanto/orvanto-describe")
  message(FATAL_ERROR "the installed program does not find its reader:\n${version}")
endif()
file(REMOVE_RECURSE ${STAGE})
