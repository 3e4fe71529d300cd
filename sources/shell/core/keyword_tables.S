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
        keyword HANDLER(13, break_command), "break"
        keyword HANDLER(12, call_command), "call"
        keyword HANDLER(13, not_supported), "chcp"
        keyword HANDLER(11, cls_command), "cls"
        keyword HANDLER(13, not_supported), "ctty"
        keyword HANDLER(12, date_command), "date"
        keyword HANDLER(12, echo_command), "echo"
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
        keyword HANDLER(11, set_command), "set"
        keyword HANDLER(13, shift_command), "shift"
        keyword HANDLER(12, time_command), "time"
        keyword HANDLER(14, verify_command), "verify"
        keyword HANDLER(11, ver_command), "ver"
        .word   0xffff

        .globl  unix_alias_table
unix_alias_table:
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
