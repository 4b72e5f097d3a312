# Installs the build into a fresh prefix and checks that the tool, its manual page and its
# documents are there (the web page only once the web preset has built it).
# Called as: cmake -DBUILD_DIR=... -DPREFIX=... -DBINDIR=... -DMANDIR=... -DDOCDIR=... -DPAGEDIR=... -DPAGE=...
#                  -P check_install.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(installed "${BINDIR}/binconv" "${BINDIR}/binconv-batch" "${MANDIR}/man1/binconv.1"
                  "${MANDIR}/man1/binconv-batch.1" "${DOCDIR}/README.md" "${DOCDIR}/docs/windows.md"
                  "${DOCDIR}/CHANGELOG.md" "${DOCDIR}/LICENSE" "${DOCDIR}/examples/convert-all.sh")
    if(NOT EXISTS "${PREFIX}/${installed}")
        message(FATAL_ERROR "not installed: ${installed}")
    endif()
endforeach()
file(GLOB batch_files "${PREFIX}/${DOCDIR}/examples/*.bat")
if(batch_files)
    message(FATAL_ERROR "Windows batch files installed: ${batch_files}")
endif()
if(EXISTS "${PAGE}" AND NOT EXISTS "${PREFIX}/${PAGEDIR}/binconv.html")
    message(FATAL_ERROR "the web page ${PAGE} is built but not installed")
endif()
execute_process(COMMAND test -x "${PREFIX}/${DOCDIR}/examples/convert-all.sh" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the installed convert-all.sh cannot be run")
endif()
# The installed tool runs: with no answers it asks once and says what is missing.
execute_process(COMMAND "${PREFIX}/${BINDIR}/binconv" INPUT_FILE /dev/null
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
if(NOT result EQUAL 1 OR NOT output STREQUAL "Input In-File Name:\n"
   OR NOT error STREQUAL "binconv: no in-file name: standard input ended\n")
    message(FATAL_ERROR "the installed binconv did not run: ${result} '${output}' '${error}'")
endif()
file(REMOVE_RECURSE "${PREFIX}")
