#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "support/fakes.h"

namespace pv {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

int entriesIn(const std::string& dir) {
    int n = 0;
    for (auto& e : std::filesystem::directory_iterator(dir)) {
        (void)e;
        ++n;
    }
    return n;
}

TEST(AtomicFile, CreatesAndReplacesLeavingNoTemporaryFile) {
    TempDir dir;
    const std::string f = dir.file("a.pvn");
    ASSERT_TRUE(writeFileAtomically(f, std::string("one\0two", 7)));
    EXPECT_EQ(readFile(f), std::string("one\0two", 7));

    ::chmod(f.c_str(), 0640);
    ASSERT_TRUE(writeFileAtomically(f, "x"));
    EXPECT_EQ(readFile(f), "x");
    struct stat st;
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the replaced file keeps its mode";
    EXPECT_EQ(entriesIn(dir.path()), 1);
}

TEST(AtomicFile, FailureLeavesTheTargetAsItWas) {
    TempDir dir;
    EXPECT_FALSE(writeFileAtomically(dir.file("missing/a.pvn"), "x"));
    EXPECT_FALSE(writeFileAtomically("", "x"));

    // A folder in the way: the rename fails and the temporary file is taken away again.
    std::filesystem::create_directory(dir.file("sub"));
    EXPECT_FALSE(writeFileAtomically(dir.file("sub"), "x"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("sub")));
    EXPECT_EQ(entriesIn(dir.path()), 1);
}

// Bytes made while they are written: the pieces make the file; a producer that gives up or
// throws leaves the old file and no temporary.
TEST(AtomicFile, WritesPiecesAsTheyAreMadeOrNothing) {
    TempDir dir;
    const std::string f = dir.file("out.pvn");
    const std::string big(5 << 20, 'b');  // past the step at which writing back is started
    ASSERT_TRUE(writeFileAtomicallyFrom(
        f, [&](const BytesPut& put) { return put("a") && put(big) && put("") && put("c"); }));
    EXPECT_TRUE(readFile(f) == "a" + big + "c");

    writeFile(f, "old");
    EXPECT_FALSE(writeFileAtomicallyFrom(f, [](const BytesPut& put) {
        put("half");
        return false;
    }));
    EXPECT_THROW(writeFileAtomicallyFrom(f,
                                         [](const BytesPut& put) -> bool {
                                             put("half");
                                             throw std::bad_alloc();
                                         }),
                 std::bad_alloc);
    EXPECT_EQ(readFile(f), "old");
    EXPECT_EQ(entriesIn(dir.path()), 1);
}

TEST(AtomicFile, ReplacesTheFileBehindALink) {
    TempDir dir;
    writeFile(dir.file("real.pvn"), "old");
    std::filesystem::create_symlink(dir.file("real.pvn"), dir.file("link.pvn"));
    ASSERT_TRUE(writeFileAtomically(dir.file("link.pvn"), "new"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.pvn")));
    EXPECT_EQ(readFile(dir.file("real.pvn")), "new");
}

std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Targets that must not be replaced: each write is refused with its reason, and the folder
// holds exactly what it held before.
TEST(AtomicFile, RefusesTargetsThatAreReadOnlyOrNotPlainFiles) {
    TempDir dir;
    writeFile(dir.file("ro.bas"), "old");
    ::chmod(dir.file("ro.bas").c_str(), 0444);
    std::filesystem::create_symlink(dir.file("ro.bas"), dir.file("ro-link.bas"));
    std::filesystem::create_directory(dir.file("folder.bas"));
    ASSERT_EQ(::mkfifo(dir.file("pipe.bas").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir.file("pipe.bas"), dir.file("pipe-link.bas"));
    const auto before = namesIn(dir.path());

    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"ro.bas", "read-only file"},
        {"ro-link.bas", "read-only file"},
        {"folder.bas", "not a regular file"},
        {"pipe.bas", "not a regular file"},
        {"pipe-link.bas", "not a regular file"},
    };
    for (const auto& c : cases) {
        std::string reason;
        EXPECT_FALSE(writeFileAtomically(dir.file(c.name), "new", &reason)) << c.name;
        EXPECT_EQ(reason, c.reason) << c.name;
    }
    EXPECT_EQ(namesIn(dir.path()), before);
    EXPECT_EQ(readFile(dir.file("ro.bas")), "old");

    // One write bit is enough, as for an ordinary save.
    ::chmod(dir.file("ro.bas").c_str(), 0644);
    EXPECT_TRUE(writeFileAtomically(dir.file("ro-link.bas"), "new"));
    EXPECT_EQ(readFile(dir.file("ro.bas")), "new");
}

// The id of a process that has ended (and been reaped).
pid_t deadProcess() {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

TEST(AtomicFile, AWriteRemovesTheTemporariesOfDeadWritersOfTheSameTarget) {
    TempDir dir;
    const std::string dead = std::to_string(deadProcess());
    const std::string alive = std::to_string(::getppid());
    const std::vector<std::string> gone = {"out.bin.tmp-" + dead + "-a1B2c3"};
    const std::vector<std::string> kept = {
        "out.bin.tmp-" + alive + "-a1B2c3",      // its writer may still be at work
        "other.bin.tmp-" + dead + "-a1B2c3",     // another target's
        "out.bin.tmp-" + dead + "-a1B2c",        // not the pattern: five characters
        "out.bin.tmp-" + dead + "-a1B2c3.keep",  // not the pattern: more after it
        "out.bin.tmp-XXXXXX",                    // no process id
        "xout.bin.tmp-" + dead + "-a1B2c3",
    };
    for (const auto& n : gone) writeFile(dir.file(n), "stale");
    for (const auto& n : kept) writeFile(dir.file(n), "keep");

    ASSERT_TRUE(writeFileAtomically(dir.file("out.bin"), "data"));
    std::vector<std::string> expected = kept;
    expected.push_back("out.bin");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(dir.path()), expected);
}

// A writer stopped by SIGTERM or SIGINT half way takes its temporary with it and still dies of
// the signal; the target keeps its old content.
TEST(AtomicFile, ATerminatingSignalDuringAWriteRemovesTheTemporary) {
    for (int sig : {SIGTERM, SIGINT}) {
        TempDir dir;
        const std::string target = dir.file("out.pvn");
        writeFile(target, "old");
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            static int signalToRaise;
            signalToRaise = sig;
            ::signal(sig, SIG_DFL);
            detail::atomicWriteBeforeRename = [] { ::raise(signalToRaise); };
            writeFileAtomically(target, std::string(1 << 20, 'x'));
            ::_exit(0);  // not reached when the signal ends the process
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.pvn"});
        EXPECT_EQ(readFile(target), "old");
    }
    // The handlers are gone again after a write.
    struct sigaction now {};
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

}  // namespace
}  // namespace pv
