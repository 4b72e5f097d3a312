# The manual page must render without a single warning, with and without its table preprocessed.
# Called as: cmake -DGROFF=... -DPAGE=... -DVERSION=... -P check_man_page.cmake
foreach(table_option "" "-t")
    execute_process(COMMAND "${GROFF}" ${table_option} -man -ww -z "${PAGE}"
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0 OR NOT output STREQUAL "")
        message(FATAL_ERROR "groff ${table_option} -man -ww -z: ${result}\n${output}")
    endif()
endforeach()
# It names the version that it documents.
file(READ "${PAGE}" text)
string(FIND "${text}" "\"binconv ${VERSION}\"" at)
if(at EQUAL -1)
    message(FATAL_ERROR "the manual page does not say binconv ${VERSION}")
endif()
