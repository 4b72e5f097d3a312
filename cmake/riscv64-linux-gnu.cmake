# Cross-compiles for 64-bit RISC-V Linux with Debian's riscv64-linux-gnu compilers, and runs what
# it builds under qemu-user. Every program is linked statically, tests included.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(CMAKE_C_COMPILER riscv64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER riscv64-linux-gnu-g++)
set(BINCONV_TRIPLET riscv64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/target_libraries.cmake)
find_program(QEMU_RISCV64 qemu-riscv64-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_RISCV64})
