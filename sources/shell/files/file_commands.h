// The file commands (DIR, COPY, DEL, REN, TYPE, CD, MD, RD, TRUENAME and
// VOL), and the DOS services only they use.
#pragma once
#include <stdint.h>
#include "dos.h"
#include "../core/tokens.h"

void dir_command(token_list args, int16_t count, char* first);
void copy_command(token_list args, int16_t count, char* first);
void del_command(token_list args, int16_t count, char* first);
void rename_command(token_list args, int16_t count, char* first);
void type_command(token_list args, int16_t count, char* first);
void cd_command(token_list args, int16_t count, char* first);
void md_command(token_list args, int16_t count, char* first);
void rd_command(token_list args, int16_t count, char* first);
void truename_command(token_list args, int16_t count, char* first);
void vol_command(token_list args, int16_t count, char* first);

// After a Ctrl-C in the shell: the files and the memory of an abandoned COPY go back.
void abandon_copy();

// True when the pattern's file-name part is empty or only "*", "?" and ".".
bool names_all_files(const char* pattern);
// Lays the new-name pattern over the name in place, as if the name's
// buffer were zero behind it; the buffer holds the longer of the two.
void overlay_name(char* name, const char* pattern);

// The line " Volume in drive L is LABEL" (or "has no label") for the
// upper-case drive letter; false after reporting an invalid drive.
struct find_record;
bool show_volume_label(char letter, find_record& record);

// The long-file-name services that take a name at DS:DX (and, to rename,
// the new name at ES:DI).
constexpr uint16_t DOS_MAKE_DIRECTORY = 0x7139, DOS_REMOVE_DIRECTORY = 0x713A,
                   DOS_CHANGE_DIRECTORY = 0x713B, DOS_RENAME = 0x7156;
DosResult dos_name_call(uint16_t service, const char* path, const char* second = nullptr);
uint8_t dos_read_key_quietly();   // 08h: one key, no echo
