# Run by CPack while it stages a package: puts the README, the license, the notices of the
# libraries linked in, the changelog, the example scripts and the web page at the package's top. Windows gets the license as LICENSE.txt with CR LF line
# ends, so that Explorer opens it in a text editor.
set(source "${CPACK_SOURCE_DIR_FOR_SCRIPTS}")
file(INSTALL "${source}/README.md" "${source}/CHANGELOG.md" DESTINATION "${CMAKE_INSTALL_PREFIX}")
file(INSTALL "${source}/examples" DESTINATION "${CMAKE_INSTALL_PREFIX}" USE_SOURCE_PERMISSIONS)
# The README shows the web page with this picture.
file(INSTALL "${source}/doc/page.png" DESTINATION "${CMAKE_INSTALL_PREFIX}/doc")
set(notices "${CMAKE_INSTALL_PREFIX}/NOTICES.txt")
if(CPACK_BINCONV_WINDOWS)
    set(license_file LICENSE.txt)
else()
    set(license_file LICENSE)
endif()
execute_process(COMMAND bash "${source}/cmake/write_notices.sh" "${notices}"
                        "${CPACK_BINCONV_VERSION}" "${license_file}" "${CPACK_BINCONV_CXX}"
                        ${CPACK_BINCONV_LINKED}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot write the notices: ${result}")
endif()
if(CPACK_BINCONV_WINDOWS)
    file(READ "${source}/LICENSE" license)
    string(REPLACE "\n" "\r\n" license "${license}")
    file(WRITE "${CMAKE_INSTALL_PREFIX}/LICENSE.txt" "${license}")
    file(READ "${notices}" text)
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE "${notices}" "${text}")
else()
    file(INSTALL "${source}/LICENSE" DESTINATION "${CMAKE_INSTALL_PREFIX}")
endif()
if(NOT EXISTS "${CPACK_BINCONV_PAGE}")
    message(FATAL_ERROR "no web page at ${CPACK_BINCONV_PAGE}: build it first with "
                        "cmake --workflow --preset web")
endif()
file(INSTALL "${CPACK_BINCONV_PAGE}" DESTINATION "${CMAKE_INSTALL_PREFIX}")
