# Cross-compiles for 32-bit ARM Linux with Debian's armel compilers (arm-linux-gnueabi), and runs
# what it builds under qemu-user; its presets have qemu emulate an ARMv6 processor
# (QEMU_CPU=arm1176, that of the Raspberry Pi Zero and Pi 1). The armel baseline is ARMv5TE, so
# the one static binary runs on ARMv6 and on every later ARM, whatever float ABI the system's own
# libraries use (Debian's armhf C library is built for ARMv7 and would not). Its packages are
# named armhf, the architecture those boards' systems have.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)
set(BINCONV_TRIPLET arm-linux-gnueabi)
include(${CMAKE_CURRENT_LIST_DIR}/target_libraries.cmake)
find_program(QEMU_ARM qemu-arm-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_ARM})
