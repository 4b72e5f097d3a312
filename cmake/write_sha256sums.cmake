# Run by CPack once the packages are built: puts the web page beside them as
# binconv-<version>.html and writes SHA256SUMS for all of them, in the form that
# `sha256sum -c SHA256SUMS` checks.
set(page "${CPACK_PACKAGE_DIRECTORY}/binconv-${CPACK_BINCONV_VERSION}.html")
file(COPY_FILE "${CPACK_BINCONV_PAGE}" "${page}")
set(sums "")
foreach(file IN LISTS CPACK_PACKAGE_FILES page)
    file(SHA256 "${file}" hash)
    get_filename_component(name "${file}" NAME)
    string(APPEND sums "${hash}  ${name}\n")
endforeach()
file(WRITE "${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS" "${sums}")
