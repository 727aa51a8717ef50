/*
 * Keeps the settings file as a list of its lines in file order, so that a rewrite gives back every
 * line it did not change. openForReading() or openForWriting() must run first: both load the file
 * through parse(), which fills in a name and an unescaped value for each value line. read() and
 * write() both work on the first line whose name matches. write() clears that line's text, and
 * commit() then rebuilds it as NAME=escaped value while writing every other line back from its
 * stored text.
 */
#include "platform/settings_store.h"

#include <unistd.h>

#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/ini.h"

namespace pv {

namespace {

std::string_view trimName(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A line is a value line only when, once trimmed, it is not empty, does not start with ';', '#' or
// '[', and holds an '='. Any other line is kept as text alone.
bool isOtherLine(std::string_view line) {
    std::string_view t = trimName(line);
    return t.empty() || t.front() == ';' || t.front() == '#' || t.front() == '[' ||
           t.find('=') == std::string_view::npos;
}

}  // namespace

std::string SettingsStore::escape(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (char c : raw) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\0':
                out += "\\0";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string SettingsStore::unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A backslash at the very end has no second character, so it is kept as a plain byte.
        if (c != '\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        switch (text[i + 1]) {
            case '\\':
                out += '\\';
                break;
            case 'r':
                out += '\r';
                break;
            case 'n':
                out += '\n';
                break;
            case '0':
                out += '\0';
                break;
            default:
                out += c;
                continue;  // not ours: keep the backslash, read on from the next
        }
        // Skips the escape's second character; for example "a\nb" (backslash, n) reads as 'a', LF,
        // 'b'.
        ++i;
    }
    return out;
}

void SettingsStore::parse(std::string_view text) {
    lines_.clear();
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // Drops only the CR of a CR LF line end; a CR anywhere else in the line stays in the
        // value.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        Line l;
        l.text = std::string(line);
        if (!isOtherLine(line)) {
            std::size_t eq = line.find('=');
            // The name is trimmed but the value is not: "  Key = v" gives the name "Key" and the
            // value " v".
            l.name = std::string(trimName(line.substr(0, eq)));
            l.value = unescape(line.substr(eq + 1));
        }
        lines_.push_back(std::move(l));
        // If the text ends in '\n', the loop ends when the text is empty, so no extra empty line
        // is added. commit() adds '\n' after every line, which gives that end back.
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
}

bool SettingsStore::openForReading() {
    std::string bytes;
    if (!readWholeFile(path_, bytes)) return false;
    parse(bytes);
    return true;
}

bool SettingsStore::openForWriting() {
    if (path_.empty()) return false;
    std::string::size_type slash = path_.find_last_of('/');
    // slash > 0 skips a path such as "/file", whose folder is the root itself.
    if (slash != std::string::npos && slash > 0 && !makeDirectories(path_.substr(0, slash))) {
        return false;
    }
    std::string bytes;
    if (!readWholeFile(path_, bytes)) {
        // A file that exists but cannot be read would be overwritten blindly: refuse instead.
        if (access(path_.c_str(), F_OK) == 0) return false;
        // A missing file starts as an empty store, and commit() creates it.
        bytes.clear();
    }
    parse(bytes);
    return true;
}

const SettingsStore::Line* SettingsStore::find(std::string_view name) const {
    for (const Line& l : lines_) {
        if (l.name && equalsNoCase(*l.name, name)) return &l;
    }
    return nullptr;
}

SettingsStore::Line* SettingsStore::find(std::string_view name) {
    return const_cast<Line*>(static_cast<const SettingsStore*>(this)->find(name));
}

std::optional<std::string> SettingsStore::read(std::string_view name,
                                               std::size_t bufferSize) const {
    const Line* l = find(name);
    if (!l) return std::nullopt;
    // A stored text ends at its first zero, as a text value does.
    std::string v = l->value.substr(0, l->value.find('\0'));
    // For example, "abc" with bufferSize 3 needs 4 bytes, so nothing is returned.
    if (v.size() + 1 > bufferSize) return std::nullopt;
    return v;
}

void SettingsStore::write(std::string_view name, std::string_view value) {
    Line* l = find(name);
    if (!l) {
        lines_.emplace_back();
        l = &lines_.back();
        // A new name goes at the end of the file, spelled as given and not trimmed.
        l->name = std::string(name);
    }
    l->value = std::string(value);
    l->text.clear();
}

bool SettingsStore::commit() {
    std::string out;
    for (const Line& l : lines_) {
        // Value lines that still hold their text are written back exactly as read, so their
        // spacing and escapes survive.
        if (l.name && l.text.empty()) {
            out += *l.name + "=" + escape(l.value);
        } else {
            out += l.text;
        }
        out += '\n';
    }
    return writeFileAtomically(path_, out);
}

}  // namespace pv
