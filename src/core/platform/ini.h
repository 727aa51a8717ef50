// Private-profile (INI) files: the language files and the Bin format files.
//
// Reading follows the usual private-profile rules: "[Section]" lines open sections, "key=value"
// lines hold values; section and key names compare without regard to ASCII case; names and
// values are trimmed of spaces and tabs, and a value wrapped in a pair of matching quotes loses
// them; lines starting with ';' are comments; CR LF and LF line ends are both accepted, and a
// UTF-8 byte order mark at the start is ignored. When a section or key appears twice, the first
// one counts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

class IniFile {
public:
    IniFile() = default;
    static IniFile parse(std::string_view text);

    // Reads and parses `path`; false (and an empty file) when it cannot be read. With
    // `gbkFallback` a file that is not valid UTF-8 is taken as GBK and converted.
    bool load(const std::string& path, bool gbkFallback = false);

    // The value of `key` in `section`, or nothing when either is missing.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    std::vector<std::string> sectionNames() const;
    std::vector<std::string> keys(std::string_view section) const;

private:
    struct Entry {
        std::string key, value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    const Section* find(std::string_view section) const;
    std::vector<Section> sections_;
};

// Reads `key` of `section` from the file at `path`: at most `bufferSize` - 1 bytes of the
// value (cut at a character boundary), or `fallback` when the file, section or key is missing.
std::string readProfileString(const std::string& path, std::string_view section,
                              std::string_view key, std::string_view fallback,
                              std::size_t bufferSize = 1024);

// Reads an integer: leading spaces, an optional sign and decimal digits; a value without
// digits reads as 0; `fallback` when the file, section or key is missing.
int readProfileInt(const std::string& path, std::string_view section, std::string_view key,
                   int fallback);

// Sets `key` of `section` to `value` in the file at `path`, creating the file, the section or
// the key as needed; every other line stays as it was. Without a value the key is removed.
// The file is rewritten through a temporary file and a rename, so a failure leaves it intact.
// False when the file could not be written, or when a name or the value holds a line end (or
// the section name a ']', or the key an '='), which would break the file.
bool writeProfileString(const std::string& path, std::string_view section, std::string_view key,
                        const std::optional<std::string>& value);

// Removes a whole section with its keys. True when the file is as asked afterwards.
bool removeProfileSection(const std::string& path, std::string_view section);

// ASCII case-insensitive comparison, as profile and settings names are compared.
bool equalsNoCase(std::string_view a, std::string_view b);

}  // namespace pv
