/*
 * Reads and edits INI-style profile files. parse turns "[name]" lines into sections and
 * "key=value" lines into entries of the latest section, and lookups take the first name that
 * matches without regard to ASCII case. Every write goes through editProfile: it reads the file,
 * changes one key or one section in a list of lines while keeping comments, the byte-order mark
 * and the line-end style, and replaces the file through writeFileAtomically only when something
 * changed. writeProfileString and removeProfileSection refuse text that would break the line
 * structure before any edit.
 */
#include "platform/ini.h"

#include <climits>

#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/textcodec.h"

namespace pv {

namespace {

// The UTF-8 byte-order mark; parse skips it, and editProfile writes it back in front.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Trims only spaces and tabs; a CR has already been removed by splitLines.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// ASCII-only lowering, so the bytes of multi-byte characters compare exactly.
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Splits text into lines without their line ends (LF, with or without a CR before it).
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    // A final newline adds no empty last line ("a\nb\n" gives "a", "b"), while an inner blank line
    // is kept ("a\n\nb" gives "a", "", "b").
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return lines;
}

// The section name of a "[name]" line, or nothing for any other line.
std::optional<std::string_view> sectionOf(std::string_view line) {
    line = trim(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    line.remove_prefix(1);
    // rfind takes the last ']', so "[a]b]" names "a]b"; without any ']' the rest of the line is
    // the name, so "[abc" names "abc".
    std::size_t close = line.rfind(']');
    if (close != std::string_view::npos) line = line.substr(0, close);
    return trim(line);
}

// The key of a "key=value" line, or nothing for comments, blanks and lines without '='.
std::optional<std::string_view> keyOf(std::string_view line, std::string_view* value = nullptr) {
    line = trim(line);
    if (line.empty() || line.front() == ';' || line.front() == '[') return std::nullopt;
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    if (value) {
        std::string_view v = trim(line.substr(eq + 1));
        // One pair of matching quotes is stripped: "x" in quotes gives x, while a lone or
        // mismatched quote stays in the value.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
            v = v.substr(1, v.size() - 2);
        }
        *value = v;
    }
    // The key is the text before the first '=', so "a=b=c" has key a and value "b=c".
    return trim(line.substr(0, eq));
}

bool hasLineEnd(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// Applies one change to the lines of a profile file: set or remove a key (key given), or
// remove a whole section (no key).
bool editProfile(const std::string& path, std::string_view section,
                 const std::optional<std::string_view>& key,
                 const std::optional<std::string>& value) {
    std::string bytes;
    // Any read failure counts as an empty file, so the edit then writes a file that holds only the
    // change.
    readWholeFile(path, bytes);  // a missing file is an empty one
    std::string_view text = bytes;
    std::string bom;
    if (text.substr(0, kBom.size()) == kBom) {
        bom = std::string(kBom);
        text.remove_prefix(kBom.size());
    }
    // If any CRLF appears, every line is written back with CRLF; otherwise every line ends in LF.
    const std::string eol = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    std::vector<std::string> lines;
    for (std::string_view l : splitLines(text)) lines.emplace_back(l);

    // Locate the first matching section: header line and the end of its body.
    std::size_t header = lines.size(), end = lines.size();
    // header and end stay at lines.size() to mean "not found"; the body of the first match ends at
    // the next header of any name, so a later duplicate section is never edited.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto s = sectionOf(lines[i]);
        if (!s) continue;
        if (header == lines.size()) {
            if (equalsNoCase(*s, section)) header = i;
        } else {
            end = i;
            break;
        }
    }

    bool changed = false;
    if (!key) {
        if (header < lines.size()) {
            // Removes the header and its whole body up to the next header, comments and blank
            // lines included.
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(header),
                        lines.begin() + static_cast<std::ptrdiff_t>(end));
            changed = true;
        }
    } else if (header == lines.size()) {
        if (value) {
            // A blank line separates the new section from the content above it.
            if (!lines.empty() && !trim(lines.back()).empty()) lines.emplace_back();
            lines.push_back("[" + std::string(section) + "]");
            lines.push_back(std::string(*key) + "=" + *value);
            changed = true;
        }
    } else {
        // lastContent tracks the last non-blank line of the body, so a new key goes before
        // trailing blank lines; with an empty body it is the header, giving an insert right after
        // it.
        std::size_t found = end, lastContent = header;
        for (std::size_t i = header + 1; i < end; ++i) {
            if (!trim(lines[i]).empty()) lastContent = i;
            auto k = keyOf(lines[i]);
            // Only the first matching key is set or removed; later duplicates stay as they are.
            if (k && found == end && equalsNoCase(*k, *key)) found = i;
        }
        if (found < end) {
            if (value) {
                // The rewritten line takes the key as given and drops the old spacing and quotes.
                lines[found] = std::string(*key) + "=" + *value;
            } else {
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(found));
            }
            changed = true;
        } else if (value) {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastContent + 1),
                         std::string(*key) + "=" + *value);
            changed = true;
        }
    }
    // Removing something that is not there succeeds without touching the file.
    if (!changed) return true;

    std::string out = bom;
    // Every line, the last one included, gets the line end.
    for (const std::string& l : lines) out += l + eol;
    return writeFileAtomically(path, out);
}

}  // namespace

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

IniFile IniFile::parse(std::string_view text) {
    IniFile ini;
    if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
    Section* current = nullptr;
    for (std::string_view line : splitLines(text)) {
        if (auto s = sectionOf(line)) {
            ini.sections_.push_back(Section{std::string(*s), {}});
            current = &ini.sections_.back();
            continue;
        }
        std::string_view v;
        auto k = keyOf(line, &v);
        // Entries before the first header have no section and are dropped; duplicate keys are all
        // kept in order, and value() returns the first.
        if (k && current) current->entries.push_back(Entry{std::string(*k), std::string(v)});
    }
    return ini;
}

bool IniFile::load(const std::string& path, bool gbkFallback) {
    std::string bytes;
    if (!readWholeFile(path, bytes)) {
        // A failed read leaves the object with no sections.
        sections_.clear();
        return false;
    }
    *this = parse(gbkFallback ? utf8OrGbkToUtf8(bytes) : bytes);
    return true;
}

const IniFile::Section* IniFile::find(std::string_view section) const {
    for (const Section& s : sections_) {
        // With duplicate section names the first one wins, and its later copies are never
        // searched.
        if (equalsNoCase(s.name, section)) return &s;
    }
    return nullptr;
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
    const Section* s = find(section);
    if (!s) return std::nullopt;
    for (const Entry& e : s->entries) {
        if (equalsNoCase(e.key, key)) return e.value;
    }
    return std::nullopt;
}

std::vector<std::string> IniFile::sectionNames() const {
    std::vector<std::string> names;
    for (const Section& s : sections_) names.push_back(s.name);
    return names;
}

std::vector<std::string> IniFile::keys(std::string_view section) const {
    std::vector<std::string> names;
    if (const Section* s = find(section)) {
        for (const Entry& e : s->entries) names.push_back(e.key);
    }
    return names;
}

std::string readProfileString(const std::string& path, std::string_view section,
                              std::string_view key, std::string_view fallback,
                              std::size_t bufferSize) {
    IniFile ini;
    ini.load(path);
    std::optional<std::string> v = ini.value(section, key);
    std::string_view text = v ? std::string_view(*v) : fallback;
    // bufferSize counts a terminating byte as a C buffer would: at most bufferSize - 1 bytes are
    // kept through utf8Prefix, and a size of 0 keeps nothing.
    return std::string(utf8Prefix(text, bufferSize ? bufferSize - 1 : 0));
}

int readProfileInt(const std::string& path, std::string_view section, std::string_view key,
                   int fallback) {
    IniFile ini;
    ini.load(path);
    std::optional<std::string> v = ini.value(section, key);
    if (!v) return fallback;
    std::string_view s = trim(*v);
    bool negative = false;
    // An optional sign is followed by leading digits, and parsing stops at the first non-digit, so
    // "12ab" gives 12 and "abc" gives 0 rather than the fallback.
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    long long n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        n = n * 10 + (c - '0');
        // Capping at INT_MAX + 1 keeps n from overflowing on long digit strings; negated, it
        // clamps to INT_MIN, so "-99999999999" gives INT_MIN and a positive overflow gives
        // INT_MAX.
        if (n > INT_MAX) n = static_cast<long long>(INT_MAX) + 1;  // saturate, keep going
    }
    if (negative) n = -n;
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return static_cast<int>(n);
}

bool writeProfileString(const std::string& path, std::string_view section, std::string_view key,
                        const std::optional<std::string>& value) {
    // A line end or a ']' in the section name would split or cut its header line when it is read
    // back.
    if (hasLineEnd(section) || section.find(']') != std::string_view::npos) return false;
    std::string_view k = trim(key);
    // A key that contains '=' or starts with ';' or '[' would read back as another key, a comment
    // or a header.
    if (hasLineEnd(key) || key.find('=') != std::string_view::npos || k.empty() ||
        k.front() == ';' || k.front() == '[') {
        return false;
    }
    // No value removes the key; a value that contains a line end is refused.
    if (value && hasLineEnd(*value)) return false;
    return editProfile(path, section, key, value);
}

bool removeProfileSection(const std::string& path, std::string_view section) {
    // Only line ends are refused here; the section goes together with its body, and a missing
    // section counts as success.
    if (hasLineEnd(section)) return false;
    return editProfile(path, section, std::nullopt, std::nullopt);
}

}  // namespace pv
