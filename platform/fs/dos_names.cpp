// DOS file names.
#include "fs/dos_names.h"
#include <cstring>
#include <set>

namespace dosname {

namespace {

char up(char ch) { return ch >= 'a' && ch <= 'z' ? char(ch - 32) : ch; }

bool valid_short_char(uint8_t ch) {
    if ((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')) return true;
    return ch != 0 && std::strchr("!#$%&'()-@^_`{}~", ch) != nullptr;
}

// Plain wildcard matching without the trailing-dot rules.
bool glob(const std::string& p, const std::string& n) {
    size_t pi = 0, ni = 0, star = std::string::npos, mark = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == '?' || up(p[pi]) == up(n[ni]))) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = ni;
        } else if (star != std::string::npos) {
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}

}  // namespace

std::string pattern_template(const std::string& p) {
    if (p == "." || p == "..") return fcb_form(p);
    std::string t(11, ' ');
    size_t i = 0;
    auto field = [&](int start, int width) {
        int n = 0;
        while (i < p.size() && p[i] != '.') {
            char ch = p[i++];
            if (ch == '*') {
                while (n < width) t[start + n++] = '?';
                while (i < p.size() && p[i] != '.') ++i;   // DOS ignores the rest of the field
                break;
            }
            if (n < width) t[start + n++] = up(ch);
        }
    };
    field(0, 8);
    if (i < p.size() && p[i] == '.') {
        ++i;
        field(8, 3);
    }
    return t;
}

namespace {

// Whether a pattern reads the same as a template: each "*" ends its field.
bool template_like(const std::string& p) {
    size_t dot = p.find('.');
    if (dot != std::string::npos && p.find('.', dot + 1) != std::string::npos) return false;
    std::string base = p.substr(0, dot), ext = dot == std::string::npos ? "" : p.substr(dot + 1);
    auto ok = [](const std::string& f, size_t width) {
        size_t star = f.find('*');
        if (star != std::string::npos) return star + 1 == f.size() && star <= width;
        return f.size() <= width;
    };
    return !base.empty() && ok(base, 8) && ok(ext, 3);
}

}  // namespace

std::string upper(const std::string& s) {
    std::string r = s;
    for (char& ch : r) ch = up(ch);
    return r;
}

bool same_nocase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (up(a[i]) != up(b[i])) return false;
    return true;
}

bool has_wildcards(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

std::string device_of(const std::string& component) {
    static const char* const devices[] = {"CON",  "NUL",  "AUX",  "PRN",  "COM1",   "COM2", "COM3",
                                          "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$", nullptr};
    std::string base = upper(component.substr(0, component.find('.')));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (int i = 0; devices[i]; ++i)
        if (base == devices[i]) return base;
    return "";
}

bool valid_long_name(const std::string& name) {
    if (name.empty() || name.size() > 255) return false;
    for (char c : name) {
        uint8_t ch = uint8_t(c);
        if (ch < 0x20 || std::strchr("\\/:*?\"<>|", ch)) return false;
    }
    return true;
}

std::string trim_long_name(const std::string& name) {
    std::string r = name;
    while (!r.empty() && (r.back() == '.' || r.back() == ' ')) r.pop_back();
    return r;
}

bool fits_short(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
    if (dot != std::string::npos && ext.empty()) return false;
    for (char c : base + ext)
        if (!valid_short_char(uint8_t(up(c)))) return false;
    return true;
}

bool to_short_form(const std::string& component, bool allow_wildcards, std::string& out) {
    if (component == "." || component == "..") {
        out = component;
        return true;
    }
    size_t dot = component.find('.');
    std::string base = component.substr(0, dot);
    std::string ext;
    if (dot != std::string::npos) {
        ext = component.substr(dot + 1);
        ext = ext.substr(0, ext.find('.'));
    }
    auto clean = [&](std::string f, size_t width, std::string& r) {
        f = upper(f);
        r.clear();
        for (char c : f) {
            bool wild = c == '*' || c == '?';
            if (!valid_short_char(uint8_t(c)) && !(wild && allow_wildcards)) return false;
            if (r.size() < width) r += c;
        }
        return true;
    };
    std::string b, e;
    if (!clean(base, 8, b) || !clean(ext, 3, e) || b.empty()) return false;
    out = e.empty() ? b : b + "." + e;
    return true;
}

std::string new_entry_name(const std::string& component, bool short_form) {
    std::string name;
    if (short_form) return to_short_form(component, false, name) ? name : "";
    name = trim_long_name(component);
    return valid_long_name(name) && name.find_first_not_of('.') != std::string::npos ? name : "";
}

std::vector<std::string> make_short_names(const std::vector<std::string>& names,
                                          const std::map<std::string, std::string>& previous) {
    std::vector<std::string> shorts(names.size());
    std::set<std::string> taken;
    // Names that are 8.3 names already keep themselves, the first one of a
    // case-insensitive clash winning.
    for (size_t i = 0; i < names.size(); ++i) {
        if (!fits_short(names[i])) continue;
        std::string s = upper(names[i]);
        if (taken.insert(s).second) shorts[i] = s;
    }
    // Then the names made before, so that they stay put while the folder changes.
    for (size_t i = 0; i < names.size(); ++i) {
        if (!shorts[i].empty()) continue;
        auto it = previous.find(names[i]);
        if (it != previous.end() && taken.insert(it->second).second) shorts[i] = it->second;
    }
    // The rest get a numbered tail.
    for (size_t i = 0; i < names.size(); ++i) {
        if (!shorts[i].empty()) continue;
        std::string base, ext;
        alias_basis(names[i], base, ext);
        for (unsigned n = 1; n < 1000000; ++n) {
            std::string cand = numbered_alias(base, ext, n);
            if (taken.insert(cand).second) {
                shorts[i] = cand;
                break;
            }
        }
    }
    return shorts;
}

void alias_basis(const std::string& name, std::string& base, std::string& ext) {
    size_t lead = name.find_first_not_of('.');
    std::string s = lead == std::string::npos ? "" : name.substr(lead);
    size_t dot = s.rfind('.');
    std::string raw_base = s.substr(0, dot), raw_ext = dot == std::string::npos ? "" : s.substr(dot + 1);
    auto clean = [](const std::string& f) {
        std::string r;
        for (char c : f) {
            if (c == ' ' || c == '.') continue;
            char u = up(c);
            r += valid_short_char(uint8_t(u)) ? u : '_';
        }
        return r;
    };
    base = clean(raw_base);
    ext = clean(raw_ext).substr(0, 3);
    if (base.empty()) base = "_";
}

std::string numbered_alias(const std::string& base, const std::string& ext, unsigned n) {
    std::string tail = "~" + std::to_string(n);
    return base.substr(0, 8 - tail.size()) + tail + (ext.empty() ? "" : "." + ext);
}

std::string fcb_form(const std::string& short_name) {
    std::string t(11, ' ');
    if (short_name == "." || short_name == "..") {
        t.replace(0, short_name.size(), short_name);
        return t;
    }
    size_t dot = short_name.find('.');
    std::string base = short_name.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : short_name.substr(dot + 1);
    for (size_t i = 0; i < base.size() && i < 8; ++i) t[i] = up(base[i]);
    for (size_t i = 0; i < ext.size() && i < 3; ++i) t[8 + i] = up(ext[i]);
    return t;
}

bool match_long(const std::string& pattern, const std::string& name) {
    if (name.empty()) return false;
    if (glob(pattern, name)) return true;
    bool dotless = name.find('.') == std::string::npos;
    size_t n = pattern.size();
    if (dotless && n >= 2 && pattern.compare(n - 2, 2, ".*") == 0) return glob(pattern.substr(0, n - 2), name);
    if (dotless && n >= 2 && pattern.back() == '.' && pattern != "..") return glob(pattern.substr(0, n - 1), name);
    return false;
}

bool match_template(const std::string& pattern, const std::string& short_name) {
    std::string t = pattern_template(pattern), f = fcb_form(short_name);
    for (int i = 0; i < 11; ++i)
        if (t[i] != '?' && t[i] != f[i]) return false;
    return true;
}

bool match_short(const std::string& pattern, const std::string& short_name) {
    if (match_long(pattern, short_name)) return true;
    return short_name != "." && short_name != ".." && template_like(pattern) && match_template(pattern, short_name);
}

}  // namespace dosname
