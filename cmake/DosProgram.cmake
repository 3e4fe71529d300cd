# Builds 16-bit tiny-model DOS .COM programs with the host g++ (-m16).
#
#   add_dos_program(NAME SOURCES src... [STACK_SIZE bytes] [INCLUDES dir...])
#
# produces ${CMAKE_BINARY_DIR}/NAME.com and, beside it, NAME.elf, the linked
# image with its symbols (to trace a fault to a function).

set(DOS_DIR ${CMAKE_SOURCE_DIR}/sources/dos)
set(DOS_RUNTIME_SOURCES ${DOS_DIR}/intcall.S ${DOS_DIR}/libc.cpp ${DOS_DIR}/dos.cpp ${DOS_DIR}/farmem.cpp)
set(DOS_COMMON_SOURCES ${DOS_DIR}/crt0.S ${DOS_RUNTIME_SOURCES})

set(DOS_CXX_FLAGS -m16 -march=i386 -std=c++17 -ffreestanding -fno-exceptions
    -fno-rtti -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-pie
    -fno-stack-protector -fno-threadsafe-statics -fno-use-cxa-atexit
    -mregparm=3 -mpreferred-stack-boundary=2 -ffunction-sections -fdata-sections
    -fno-strict-aliasing -Wall -Wextra -Wno-unused-parameter -g
    # Size: every byte the shell keeps is one a program cannot have. The
    # code is made at link time as one unit; a function pops its own stack
    # arguments (every function of both programs and their assembly agree:
    # the assembly takes and passes its arguments in registers); no frame
    # pointer, no jump tables, data aligned only as the ABI asks, and no
    # inlining that makes a frame much larger.
    -Oz -flto -mrtd -fomit-frame-pointer -fno-jump-tables -malign-data=abi -fconserve-stack)
# The call graph with each function's stack frame lies beside each program
# as NAME.elf.ltrans0.ltrans.ci (scripts/stack-depth reads the shell's).
set(DOS_LINK_CODE_FLAGS -flto-partition=one -fcallgraph-info=su)

# A linked 16-bit image NAME.elf in the build folder, from SOURCES (with the
# common interrupt stub, wrappers and routines), laid out by LINKER_SCRIPT.
function(add_dos_elf name)
    cmake_parse_arguments(P "" "LINKER_SCRIPT" "SOURCES;INCLUDES;DEFINES;LINK_OPTIONS" ${ARGN})
    set(elf ${name}.elf)
    add_executable(${elf} ${P_SOURCES})
    set_target_properties(${elf} PROPERTIES OUTPUT_NAME ${name}.elf SUFFIX ""
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR} LINKER_LANGUAGE CXX)
    target_include_directories(${elf} PRIVATE ${DOS_DIR} ${P_INCLUDES})
    target_compile_definitions(${elf} PRIVATE ${P_DEFINES})
    target_compile_options(${elf} PRIVATE
        $<$<COMPILE_LANGUAGE:CXX>:${DOS_CXX_FLAGS}>
        $<$<COMPILE_LANGUAGE:ASM>:-m16 -march=i386>)
    target_link_options(${elf} PRIVATE ${DOS_CXX_FLAGS} ${DOS_LINK_CODE_FLAGS} -nostdlib -nostartfiles -static -no-pie
        -Wl,--gc-sections -Wl,-T,${P_LINKER_SCRIPT} -Wl,--build-id=none -Wl,--no-warn-rwx-segments
        ${P_LINK_OPTIONS})
    set_property(TARGET ${elf} APPEND PROPERTY LINK_DEPENDS ${P_LINKER_SCRIPT})
endfunction()

function(add_dos_program name)
    cmake_parse_arguments(P "" "STACK_SIZE" "SOURCES;INCLUDES" ${ARGN})
    if(NOT P_STACK_SIZE)
        set(P_STACK_SIZE 4096)
    endif()
    add_dos_elf(${name} LINKER_SCRIPT ${DOS_DIR}/com.ld SOURCES ${DOS_COMMON_SOURCES} ${P_SOURCES}
        INCLUDES ${P_INCLUDES} LINK_OPTIONS -Wl,--defsym=STACK_SIZE=${P_STACK_SIZE})
    add_custom_command(TARGET ${name}.elf POST_BUILD
        COMMAND ${CMAKE_OBJCOPY} -O binary -j .text -j .rodata -j .data
                $<TARGET_FILE:${name}.elf> ${CMAKE_BINARY_DIR}/${name}.com
        COMMENT "Making ${name}.com")
    add_custom_target(${name} ALL DEPENDS ${name}.elf)
endfunction()
