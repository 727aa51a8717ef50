// The settings store: the program's key of named text values, kept in one file
// (Dezavaduvu/registry.ini below the user's configuration folder).
//
// File layout, one value a line: NAME=VALUE. Names compare without regard to ASCII case and are
// trimmed; the value is every byte after the first '=' up to the line end, kept exactly.
// Inside a value a backslash, CR, LF and NUL are written as "\\", "\r", "\n" and "\0"; any other
// backslash pair is read as it stands. Blank lines and lines starting with ';', '#' or '[' are
// ignored on reading and kept on writing. docs/settings.md describes the file for users.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

class SettingsStore {
public:
    explicit SettingsStore(std::string path) : path_(std::move(path)) {}

    // Opens the key for reading: false when the file does not exist or cannot be read.
    bool openForReading();
    // Opens (creating when needed) the key for writing: reads what the file holds so that values
    // not set now are kept, and makes sure its folder exists. False when that is impossible.
    bool openForWriting();

    // The value of `name` when it exists and, with its terminating zero, fits `bufferSize`
    // bytes; nothing otherwise (a value too long for the buffer is a failed read).
    std::optional<std::string> read(std::string_view name, std::size_t bufferSize) const;
    // Sets a value in memory; commit() stores it.
    void write(std::string_view name, std::string_view value);
    // Writes the whole file through a temporary file and a rename: either every value is stored
    // or the file stays as it was. False on failure.
    bool commit();

    const std::string& path() const { return path_; }

    static std::string escape(std::string_view raw);
    static std::string unescape(std::string_view text);

private:
    struct Line {
        std::string text;                 // the line as it stands in the file (for other lines)
        std::optional<std::string> name;  // set for value lines
        std::string value;                // unescaped value of a value line
    };
    void parse(std::string_view text);
    Line* find(std::string_view name);
    const Line* find(std::string_view name) const;

    std::string path_;
    std::vector<Line> lines_;
};

}  // namespace pv
