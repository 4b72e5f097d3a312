# Cross-compiles for IBM Z (s390x) Linux with Debian's s390x-linux-gnu compilers, and runs what it
# builds under qemu-user: the big-endian machine that Debian builds for, on which the tests prove
# that the out-file's bytes do not depend on the processor's byte order. No package is made.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)
set(BINCONV_TRIPLET s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/target_libraries.cmake)
find_program(QEMU_S390X qemu-s390x-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_S390X})
