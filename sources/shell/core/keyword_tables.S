# The keyword tables: the command table, the UNIX alias table and the small
# tables of ON/OFF, IF and FOR. Each entry is a value word, the entry's
# length in bytes (even), then the lower-case name with its NUL; a value
# of FFFFh ends a table. The command tables' values are the handlers'
# offsets, which only the assembler can put into a 16-bit word.

// A command handler's symbol: void NAME(token_entry*, short, char*).
#define HANDLER(n, name) _Z ## n ## name ## P11token_entrysPc

        .macro  keyword value, name
0:      .word   \value
        .word   1f - 0b
        .asciz  "\name"
        .balign 2, 0
1:
        .endm

        .section .rodata.keywords,"a",@progbits
        .balign 2

        .globl  command_table
command_table:
        keyword HANDLER(10, cd_command), "cd"
        keyword HANDLER(10, cd_command), "chdir"
        keyword HANDLER(10, md_command), "md"
        keyword HANDLER(10, md_command), "mkdir"
        keyword HANDLER(10, rd_command), "rd"
        keyword HANDLER(10, rd_command), "rmdir"
        keyword HANDLER(13, break_command), "break"
        keyword HANDLER(12, call_command), "call"
        keyword HANDLER(13, not_supported), "chcp"
        keyword HANDLER(11, cls_command), "cls"
        keyword HANDLER(12, copy_command), "copy"
        keyword HANDLER(13, not_supported), "ctty"
        keyword HANDLER(12, date_command), "date"
        keyword HANDLER(11, del_command), "del"
        keyword HANDLER(11, dir_command), "dir"
        keyword HANDLER(12, echo_command), "echo"
        keyword HANDLER(11, del_command), "erase"
        keyword HANDLER(12, exit_command), "exit"
        keyword HANDLER(11, for_command), "for"
        keyword HANDLER(12, goto_command), "goto"
        keyword HANDLER(10, if_command), "if"
        keyword HANDLER(12, call_command), "lh"
        keyword HANDLER(12, call_command), "loadhigh"
        keyword HANDLER(12, path_command), "path"
        keyword HANDLER(13, pause_command), "pause"
        keyword HANDLER(14, prompt_command), "prompt"
        keyword HANDLER(11, rem_command), "rem"
        keyword HANDLER(14, rename_command), "rename"
        keyword HANDLER(14, rename_command), "ren"
        keyword HANDLER(11, set_command), "set"
        keyword HANDLER(13, shift_command), "shift"
        keyword HANDLER(12, time_command), "time"
        keyword HANDLER(16, truename_command), "truename"
        keyword HANDLER(12, type_command), "type"
        keyword HANDLER(14, verify_command), "verify"
        keyword HANDLER(11, ver_command), "ver"
        keyword HANDLER(11, vol_command), "vol"
        .word   0xffff

        .globl  unix_alias_table
unix_alias_table:
        keyword HANDLER(12, type_command), "cat"
        keyword HANDLER(12, copy_command), "cp"
        keyword HANDLER(11, del_command), "rm"
        keyword HANDLER(11, dir_command), "ls"
        keyword HANDLER(17, not_supported_yet), "mv"
        keyword HANDLER(11, set_command), "setenv"
        .word   0xffff

        .globl  on_off_keywords
on_off_keywords:
        keyword 1, "on"
        keyword 0, "off"
        .word   0xffff

        .globl  if_keywords
if_keywords:
        keyword 2, "errorlevel"
        keyword 3, "exists"
        keyword 3, "exist"
        keyword 1, "not"
        .word   0xffff

        .globl  for_keywords
for_keywords:
        keyword 0, "in"
        keyword 1, "do"
        .word   0xffff

        .section .note.GNU-stack,"",@progbits
