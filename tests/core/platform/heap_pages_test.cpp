#include "platform/heap_pages.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cad/sanitizer.h"
#include "support/fakes.h"

extern char** environ;

namespace pv {
namespace {

// Runs the probe with the test's environment, GLIBC_TUNABLES set to `tunables` (unset for
// null), and returns what it printed.
std::string runProbe(const char* tunables, const std::vector<std::string>& args) {
    test::TempDir dir;
    const std::string out = dir.file("out.txt");
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string s = *e;
        if (s.rfind("GLIBC_TUNABLES=", 0) == 0 || s.rfind("PLOTVANE_SAVED_TUNABLES=", 0) == 0)
            continue;
        env.push_back(s);
    }
    if (tunables) env.push_back(std::string("GLIBC_TUNABLES=") + tunables);
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStore{PLOTVANE_HEAP_PAGES_PROBE};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : argStore) argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return "spawn failed";
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "probe failed";
    return test::readFile(out);
}

// The program runs with large heap pages, while the environment it goes on with (and hands to
// what it starts) is the user's; a choice of the user's on those settings is left alone.
TEST(HeapPages, StartedWithLargePagesAndTheUsersEnvironmentKept) {
    struct Case {
        const char* tunables;
        const char* large;  // whether the heap grows in large steps
        const char* now;
    } cases[] = {
        {nullptr, "yes", "(unset)"},
        {"", "yes", ""},
        {"glibc.malloc.check=0", "yes", "glibc.malloc.check=0"},
        {"glibc.malloc.hugetlb=0", "no", "glibc.malloc.hugetlb=0"},
        {"glibc.malloc.top_pad=0", "no", "glibc.malloc.top_pad=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tunables ? c.tunables : "(unset)");
        std::string out = runProbe(c.tunables, {"-o", "a b", "--", "x.dxf"});
        const std::string large = std::string("large heap steps ") + c.large + "\n";
        // The address sanitizer has an allocator of its own, which the setting does not reach.
        if (cad::kAddressSanitizer && out.rfind("large heap steps ", 0) == 0)
            out = large + out.substr(out.find('\n') + 1);
        EXPECT_EQ(out,
                  large + "now " + c.now + "\nsaved (unset)\narg -o\narg a b\narg --\narg x.dxf\n");
    }
}

}  // namespace
}  // namespace pv
