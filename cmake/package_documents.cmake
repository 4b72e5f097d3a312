# Run by CPack once a package's files are staged, before it is packed: arranges the documents that
# the install rules put in the documentation folder as each kind of package has them, and adds the
# notices of the libraries linked into the binary.
# - .tar.gz: the README, docs/, the license, the changelog, NOTICES.txt, examples/ and the web page at
#   the package's top, beside bin/ and share/man/.
# - .zip: the same beside binconv.exe, the license as LICENSE.txt and the notices with CR LF line
#   ends, so that Explorer opens them in a text editor.
# - .deb: /usr/share/doc/binconv as Debian has it: the changelog (in Debian's form) and every
#   document over 4 KiB gzipped, copyright in Debian's machine-readable format, a stanza for each
#   linked library, and the manual page gzipped; the lintian overrides that say why the binary is
#   static. The web page stays in /usr/share/binconv.
# The tarballs and the zip also get the manual pages as text in doc/, and their README's and
# docs/' links lead to files in them.
set(source "${CPACK_SOURCE_DIR_FOR_SCRIPTS}")
set(top "${CPACK_TEMPORARY_DIRECTORY}")
if(NOT EXISTS "${CPACK_BINCONV_PAGE}" OR NOT EXISTS "${CPACK_BINCONV_PAGE_NOTICES}")
    message(FATAL_ERROR "no web page at ${CPACK_BINCONV_PAGE}: build it first with "
                        "cmake --workflow --preset web")
endif()

# The notices, which name the file that holds binconv's own license in this package.
function(write_notices file license_file)
    execute_process(COMMAND bash "${source}/cmake/write_notices.sh" "${file}"
                            "${CPACK_BINCONV_VERSION}" "${license_file}" "${CPACK_BINCONV_CXX}"
                            "${CPACK_BINCONV_PAGE_NOTICES}" ${CPACK_BINCONV_LINKED}
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cannot write the notices: ${result}")
    endif()
endfunction()

function(gzip file)
    execute_process(COMMAND gzip -9 -n -f "${file}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cannot compress ${file}: ${result}")
    endif()
endfunction()

function(with_crlf from to)
    file(READ "${from}" text)
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE "${to}" "${text}")
endfunction()

# The manual pages as plain text in doc/, for a package whose system has no man to read them with
# (or no man path that finds them where the package is unpacked), with CR LF for Windows.
function(render_manual_pages top crlf)
    foreach(page binconv binconv-batch)
        execute_process(COMMAND groff -man -Tutf8 -P-cbou -rLL=78n "${source}/doc/${page}.1"
                        OUTPUT_FILE "${top}/doc/${page}.txt" RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "cannot render ${page}.1: ${result}")
        endif()
        if(crlf)
            with_crlf("${top}/doc/${page}.txt" "${top}/doc/${page}.txt")
        endif()
    endforeach()
endfunction()

function(point_links_inside top license_file)
    execute_process(COMMAND bash "${source}/cmake/point_links_inside.sh" "${top}" "${license_file}"
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cannot point the documents' links inside the package: ${result}")
    endif()
endfunction()

if(CPACK_GENERATOR STREQUAL "TGZ")
    set(docs "${top}/share/doc/binconv")
    file(GLOB documents "${docs}/*" "${top}/share/binconv/*")
    file(COPY ${documents} DESTINATION "${top}")
    file(REMOVE_RECURSE "${top}/share/doc" "${top}/share/binconv")
    write_notices("${top}/NOTICES.txt" LICENSE)
    render_manual_pages("${top}" OFF)
    point_links_inside("${top}" LICENSE)
elseif(CPACK_GENERATOR STREQUAL "ZIP")
    with_crlf("${top}/LICENSE" "${top}/LICENSE.txt")
    file(REMOVE "${top}/LICENSE")
    write_notices("${top}/NOTICES.txt" LICENSE.txt)
    with_crlf("${top}/NOTICES.txt" "${top}/NOTICES.txt")
    render_manual_pages("${top}" ON)
    point_links_inside("${top}" LICENSE.txt)
elseif(CPACK_GENERATOR STREQUAL "DEB")
    set(docs "${top}/usr/share/doc/binconv")
    execute_process(COMMAND bash "${source}/cmake/write_debian_changelog.sh" "${docs}/CHANGELOG.md"
                            "${CPACK_BINCONV_VERSION}" "${CPACK_PACKAGE_CONTACT}"
                    OUTPUT_FILE "${docs}/changelog" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cannot write the Debian changelog: ${result}")
    endif()
    file(REMOVE "${docs}/CHANGELOG.md")
    gzip("${docs}/changelog")
    # As Debian's build compresses them (dh_compress): every document over 4 KiB, the examples
    # and the picture left as they are.
    file(GLOB_RECURSE documents "${docs}/*.md")
    foreach(document IN LISTS documents)
        file(SIZE "${document}" size)
        if(size GREATER 4096)
            gzip("${document}")
        endif()
    endforeach()
    gzip("${top}/usr/share/man/man1/binconv.1")
    gzip("${top}/usr/share/man/man1/binconv-batch.1")
    # The README's picture beside it: a doc/ folder inside the documentation folder repeats itself.
    file(RENAME "${docs}/doc/page.png" "${docs}/page.png")
    file(REMOVE_RECURSE "${docs}/doc")
    execute_process(COMMAND bash "${source}/cmake/write_copyright.sh" "${docs}/copyright"
                            "${CPACK_BINCONV_VERSION}" "${docs}/LICENSE" "${CPACK_BINCONV_CXX}"
                            "${CPACK_BINCONV_PAGE_NOTICES}" ${CPACK_BINCONV_LINKED}
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cannot write the copyright file: ${result}")
    endif()
    file(REMOVE "${docs}/LICENSE")
    file(COPY "${source}/cmake/lintian-overrides" DESTINATION "${top}/usr/share/lintian/overrides")
    file(RENAME "${top}/usr/share/lintian/overrides/lintian-overrides"
                "${top}/usr/share/lintian/overrides/binconv")
endif()
