# Run by CPack once the packages are built: puts the web page beside them as
# binconv-<version>.html, makes the source archive binconv-<version>-source.tar.gz from the
# commit (git archive, one top folder, no build output), and writes SHA256SUMS for all of them,
# in the form that `sha256sum -c SHA256SUMS` checks.
set(files ${CPACK_PACKAGE_FILES})
set(page "${CPACK_PACKAGE_DIRECTORY}/binconv-${CPACK_BINCONV_VERSION}.html")
file(COPY_FILE "${CPACK_BINCONV_PAGE}" "${page}")
list(APPEND files "${page}")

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
    list(APPEND files "${archive}")
else()
    message(STATUS "No .git here, so no source archive is made: this is one already.")
endif()

set(sums "")
foreach(file IN LISTS files)
    file(SHA256 "${file}" hash)
    get_filename_component(file_name "${file}" NAME)
    string(APPEND sums "${hash}  ${file_name}\n")
endforeach()
file(WRITE "${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS" "${sums}")
