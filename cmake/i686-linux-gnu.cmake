# Cross-compiling for 32-bit x86 Linux with Debian's g++-i686-linux-gnu and the
# :i386 multiarch libraries (dpkg --add-architecture i386).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# Tests run natively where this kernel runs a 32-bit program (a 64-bit x86
# kernel with its 32-bit entry), and under qemu-user where it does not or
# ORVDEX_I686_EMULATE is set.
execute_process(
  COMMAND sh -c "p=$(mktemp) && echo 'int main(void){return 0;}' |
                 i686-linux-gnu-gcc -x c - -o \"$p\" && \"$p\"; r=$?; rm -f \"$p\"; exit $r"
  RESULT_VARIABLE ORVDEX_RUNS_I686 OUTPUT_QUIET ERROR_QUIET)
if(NOT ORVDEX_RUNS_I686 EQUAL 0 OR DEFINED ENV{ORVDEX_I686_EMULATE})
  find_program(QEMU_I386 NAMES qemu-i386-static qemu-i386)
  if(QEMU_I386)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_I386} -L /)
  endif()
endif()
