# Run by CPack once the packages are built: puts the control fields of a .deb in Debian's order,
# puts the web page beside the packages as binconv-<version>.html, and makes the source archive
# binconv-<version>-source.tar.gz from the commit (git archive, one top folder, no build output). cmake/gather_release.sh then gathers every
# package folder's files into one release with one SHA256SUMS.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(package MATCHES "\\.deb$")
        execute_process(COMMAND bash "${CPACK_SOURCE_DIR_FOR_SCRIPTS}/cmake/order_deb_fields.sh"
                                "${package}" RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "cannot order the fields of ${package}: ${result}")
        endif()
    endif()
endforeach()

set(page "${CPACK_PACKAGE_DIRECTORY}/binconv-${CPACK_BINCONV_VERSION}.html")
file(COPY_FILE "${CPACK_BINCONV_PAGE}" "${page}")

set(source "${CPACK_SOURCE_DIR_FOR_SCRIPTS}")
set(name "binconv-${CPACK_BINCONV_VERSION}")
if(EXISTS "${source}/.git")
    set(archive "${CPACK_PACKAGE_DIRECTORY}/${name}-source.tar.gz")
    execute_process(COMMAND git -C "${source}" archive --format=tar "--prefix=${name}/" HEAD
                    COMMAND gzip -n -9
                    OUTPUT_FILE "${archive}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cannot make the source archive: ${result}")
    endif()
else()
    message(STATUS "No .git here, so no source archive is made: this is one already.")
endif()
