// Writes small hostile drawings that have each once crashed, hung or exhausted a reader: reference
// cycles, arrays of blocks, deep nesting, floods of unknown names, numbers that are not numbers
// or overflow, huge curves, endless strokes and random bytes. bench/hostile_run.sh feeds them to
// plotvane-cli and reports time, peak memory and exit status of each.
//
//   ./build/bench/hostile_gen OUT-DIR [--big]      (--big adds the 35 MB HPGL stroke)
//   ./build/bench/hostile_gen --one KIND FILE      (one input by name; --list names them)
//
// The same builders make the table-driven reader tests' inputs (tests/cad/hostile_inputs.h).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../tests/cad/hostile_inputs.h"

namespace {

bool writeFile(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok) std::fprintf(stderr, "%s: write failed\n", path.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    using hostile::Input;
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const Input& in : hostile::all(true)) std::printf("%s\n", in.file.c_str());
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--one") == 0) {
        for (const Input& in : hostile::all(true))
            if (in.file == argv[2]) return writeFile(argv[3], in.make()) ? 0 : 2;
        std::fprintf(stderr, "no input named %s\n", argv[2]);
        return 1;
    }
    if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "--big") != 0)) {
        std::fprintf(stderr, "usage: hostile_gen OUT-DIR [--big] | --one NAME FILE | --list\n");
        return 1;
    }
    bool big = argc == 3;
    std::string dir = argv[1];
    for (const Input& in : hostile::all(big)) {
        std::string bytes = in.make();
        std::string path = dir + "/" + in.file;
        if (!writeFile(path, bytes)) return 2;
        std::printf("%-28s %10zu bytes  %s\n", in.file.c_str(), bytes.size(), in.what.c_str());
    }
    return 0;
}
