// File-system helpers of the POSIX platform layer: directory listing by wildcard, folder
// creation and removal, whole-file reads.
// (Replacing a file safely: platform/atomic_file.h.)
#pragma once

#include <string>
#include <vector>

namespace pv {

// Names (not paths) of the entries of `dir` that match the wildcard `pattern` ("*.ini"), in the
// order the file system lists them. "." and "..", folders and anything that is not a regular
// file (after following links) are skipped. Letters match without regard to case, as wildcards
// do on the program's home platform. An unreadable folder gives an empty list.
std::vector<std::string> listFiles(const std::string& dir, const std::string& pattern);

// The working directory, or empty when it cannot be found out.
std::string currentDirectory();

// Creates `path` and any missing parents; true when the folder exists afterwards.
bool makeDirectories(const std::string& path);

// Removes one file; true when it was removed.
bool removeFile(const std::string& path);

// Reads the whole file into `bytes`; false (and `bytes` empty) when it cannot be read. Only
// regular files are read: a folder, a pipe or a device counts as unreadable, and is never
// opened in a way that could wait.
bool readWholeFile(const std::string& path, std::string& bytes);

// Joins a folder and a name with one '/'.
std::string joinPath(const std::string& dir, const std::string& name);

}  // namespace pv
