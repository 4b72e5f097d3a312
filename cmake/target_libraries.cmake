# Included by the toolchain files of the processors whose libacl and libattr Debian 12 cannot
# install here (cmake/build_target_libraries.sh says why): builds them once per processor into
# build/target-<triplet>, shared by every preset of that processor, and has the build find them
# there. The packages' notices read their origin from the same folder (BINCONV_LIBRARY_PATH).
# Usage: set(BINCONV_TRIPLET riscv64-linux-gnu) then include() this file.
set(BINCONV_TARGET_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../build/target-${BINCONV_TRIPLET}")
cmake_path(NORMAL_PATH BINCONV_TARGET_PREFIX)
if(NOT EXISTS "${BINCONV_TARGET_PREFIX}/lib/libacl.a" OR NOT EXISTS "${BINCONV_TARGET_PREFIX}/lib/libattr.a")
    message(STATUS "Building libacl and libattr for ${BINCONV_TRIPLET} from Debian's source")
    execute_process(COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/build_target_libraries.sh"
                            ${BINCONV_TRIPLET} "${BINCONV_TARGET_PREFIX}"
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cannot build libacl and libattr for ${BINCONV_TRIPLET}")
    endif()
endif()
set(CMAKE_FIND_ROOT_PATH "${BINCONV_TARGET_PREFIX}" /usr/${BINCONV_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_CXX_FLAGS_INIT "-isystem ${BINCONV_TARGET_PREFIX}/include")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-L${BINCONV_TARGET_PREFIX}/lib")
set(BINCONV_LIBRARY_PATH "${BINCONV_TARGET_PREFIX}/lib")
