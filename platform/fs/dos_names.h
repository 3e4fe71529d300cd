// DOS file names: device names, what long and short (8.3) names may hold,
// the making of short names for a folder, and wildcard matching.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace dosname {

std::string upper(const std::string& s);
bool same_nocase(const std::string& a, const std::string& b);
bool has_wildcards(const std::string& s);

// The device a path component stands for ("NUL", "con.txt", "Lpt1.x" are
// devices in every folder), upper case; empty when it is no device.
std::string device_of(const std::string& component);

// A name DOS can use as a long name: 1 to 255 characters, none of them a
// control character or one of \ / : * ? " < > |.
bool valid_long_name(const std::string& name);
// A new long name as DOS stores it: trailing dots and blanks dropped.
std::string trim_long_name(const std::string& name);

// Whether a name is already an 8.3 name (ignoring letter case).
bool fits_short(const std::string& name);
// The 8.3 form the old (non long-name) services make of a component:
// upper case, the name cut to 8 and the extension to 3 characters.
// Wildcards are kept when allow_wildcards. False when nothing valid is left.
bool to_short_form(const std::string& component, bool allow_wildcards, std::string& out);
// The name a new entry gets from the last component of a path: its 8.3
// form for the old services, otherwise its trimmed long name; empty when
// the component cannot name a file.
std::string new_entry_name(const std::string& component, bool short_form);

// Short names for the entries of one folder, given in listing order. An
// entry keeps the short name it had before (previous, by host name) unless
// another entry's own 8.3 name now claims it.
std::vector<std::string> make_short_names(const std::vector<std::string>& names,
                                          const std::map<std::string, std::string>& previous);

// The basis of the numbered short name made of a long name: the base in
// upper case, with the characters an 8.3 name cannot hold made "_" and
// blanks and dots left out, and the extension after the last dot, cut to 3.
void alias_basis(const std::string& name, std::string& base, std::string& ext);
// The short name with the numbered tail n: "LONGFI~1.TXT", "LONGN~10.TXT".
std::string numbered_alias(const std::string& base, const std::string& ext, unsigned n);

// The 11-character directory form of a short name ("HELLO   TXT").
std::string fcb_form(const std::string& short_name);

// Matching as the long-file-name find does: "*" any run of characters, "?"
// one character, letter case ignored; a trailing ".*" also matches a name
// without a dot (so "*.*" matches every name) and a trailing "." matches the
// end of a name without one.
bool match_long(const std::string& pattern, const std::string& name);
// A short name also matches field by field as an 8.3 template, where "?"
// stands for a blank too ("????????.???" matches every short name).
bool match_short(const std::string& pattern, const std::string& short_name);
// The 11-character template the old find makes of a pattern: "*" fills
// its field with "?" (and the rest of the field is ignored).
std::string pattern_template(const std::string& pattern);
// The old find's matching: the pattern made an 11-character template.
bool match_template(const std::string& pattern, const std::string& short_name);

}  // namespace dosname
