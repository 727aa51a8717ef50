// Runs a fuzz target without libFuzzer, so that the normal build and the sanitizer build keep
// every target compiling and walk its checks over real files. Each file named on the command
// line (a folder: every file under it) is fed whole, then cut short at seven places, then with
// single bytes changed at a few places chosen from its size, so the same files always make the
// same runs. An input the target rejects by aborting stops the run with the file's name.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// Inputs above this size are only fed whole: their cut and changed copies cost more than they
// find, and the small seeds cover the same paths.
constexpr std::size_t kMutateLimit = 256 * 1024;

void feed(const std::string& bytes) {
    // A copy of exactly the input's size, so a read past the end is seen by the sanitizer.
    std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
    LLVMFuzzerTestOneInput(copy.data(), copy.size());
}

void replay(const std::filesystem::path& path, long& runs) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::fprintf(stderr, "%s (%zu bytes)\n", path.c_str(), bytes.size());
    feed(bytes);
    ++runs;
    if (bytes.empty() || bytes.size() > kMutateLimit) return;
    for (int k = 1; k < 8; ++k) {
        feed(bytes.substr(0, bytes.size() * k / 8));
        ++runs;
    }
    static const char kValues[] = {'\0', '\xff', '-', '9', '\n', 'e', '0', ' '};
    std::uint64_t x = 0x9e3779b97f4a7c15ULL ^ bytes.size();
    for (char value : kValues) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        std::string changed = bytes;
        changed[x % changed.size()] = value;
        feed(changed);
        ++runs;
    }
}

}  // namespace

int main(int argc, char** argv) {
    long runs = 0;
    feed(std::string());
    ++runs;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path arg(argv[i]);
        std::error_code ec;
        if (std::filesystem::is_directory(arg, ec)) {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(arg, ec))
                if (entry.is_regular_file()) files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            for (const auto& f : files) replay(f, runs);
        } else if (std::filesystem::is_regular_file(arg, ec)) {
            replay(arg, runs);
        } else {
            std::fprintf(stderr, "%s: no such file or folder\n", argv[i]);
            return 1;
        }
    }
    std::printf("%ld runs\n", runs);
    return 0;
}
