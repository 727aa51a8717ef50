// The built plotvane-cli program, run as a user runs it: in its own working folder, with its own
// settings store, its standard output going to a file or to a full device. Each row gives the
// command line, what the folder holds first, and the exit status, messages and files after.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/fakes.h"

namespace pv::test {
namespace {

namespace fs = std::filesystem;

// Paths into the source tree. The .pvn file is copied into each sandbox. The .dxf file is passed
// by absolute path and never copied, so rows that read it still leave only in.pvn in the working
// folder.
const std::string kSamplePvn = std::string(PLOTVANE_SOURCE_DIR) + "/examples/sample.pvn";
const std::string kSampleDxf = std::string(PLOTVANE_SOURCE_DIR) + "/examples/sample.dxf";

// One run of the program. status stays -1 when fork or waitpid fails, and no row expects -1, so
// such a run always fails its row.
struct Outcome {
    int status = -1;  // exit status, or 128 + signal
    std::string out, err;
};

// Runs the program in `cwd` with `config` as its configuration folder. Standard output goes to
// `stdoutPath` when given (e.g. /dev/full), else it is captured.
Outcome runProgram(const std::vector<std::string>& args, const std::string& cwd,
                   const std::string& config, const std::string& stdoutPath = {}) {
    // The captured streams are written beside the working folder, in its parent, never inside it.
    // Row checks on the folder's entries therefore never see them.
    const std::string outFile = cwd + "/../stdout", errFile = cwd + "/../stderr";
    pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(60);  // a hang ends the run instead of the test program
        // Exit code 126 marks a failed chdir or open in the child, and 127 a failed execv. Neither
        // is one of the statuses 0, 1 or 2 that rows expect from the program.
        if (::chdir(cwd.c_str()) != 0) ::_exit(126);
        const std::string o = stdoutPath.empty() ? outFile : stdoutPath;
        // When stdoutPath is /dev/full, opening it succeeds but every write to it fails with no
        // space left. This is how rows make the program's output fail.
        int fo = ::open(o.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int fe = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // After both descriptors are redirected, HOME, XDG_CONFIG_HOME and XDG_DATA_HOME all point
        // at the sandbox's config folder. Any settings the program reads or writes then stay
        // inside the sandbox.
        if (fo < 0 || fe < 0) ::_exit(126);
        ::dup2(fo, 1);
        ::dup2(fe, 2);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        ::setenv("XDG_DATA_HOME", config.c_str(), 1);
        ::setenv("HOME", config.c_str(), 1);
        // execv needs a null-terminated array of mutable char pointers, with the program path
        // first.
        std::vector<char*> argv;
        std::string program = PLOTVANE_CLI;
        argv.push_back(program.data());
        // The pointers come from a local copy of args, so they stay valid until execv and the
        // caller's vector is left unchanged.
        std::vector<std::string> copy = args;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    Outcome r;
    int status = 0;
    // If fork failed or waitpid did not reap this child, r is returned with status -1 and empty
    // texts.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return r;
    // A death by signal is mapped past 128. For example, the 60-second SIGALRM (signal 14 on
    // Linux) gives 142, which no row expects.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Standard output is only read back when it was captured. Nothing is read from a device such
    // as /dev/full.
    r.out = stdoutPath.empty() ? readFile(outFile) : std::string();
    r.err = readFile(errFile);
    return r;
}

// Every row runs in a fresh folder: "<tmp>/work" is the working folder and holds in.pvn (the
// sample drawing); "<tmp>/config" is the configuration folder.
struct Sandbox {
    // dir is declared before work and config, so it is constructed first and dir.file can name the
    // two folders.
    TempDir dir;
    std::string work = dir.file("work"), config = dir.file("config");
    Sandbox() {
        fs::create_directories(work);
        fs::create_directories(config);
        // in.pvn is the working folder's only entry at the start, which is the state onlyInput
        // later checks for.
        fs::copy_file(kSamplePvn, work + "/in.pvn");
    }
    std::string file(const std::string& name) const { return work + "/" + name; }
    // The entries of the working folder, sorted.
    std::vector<std::string> entries() const {
        // Directory iteration order is unspecified, so the names are sorted before rows compare
        // them with sorted literal lists.
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(work)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// One case: the command line, an optional setup hook, where standard output goes, and the expected
// status, message and extra checks.
struct Row {
    const char* name;
    std::vector<std::string> args;
    std::function<void(Sandbox&)> before;  // may be empty
    std::string stdoutPath;                // empty: captured
    // Expected exit status: 0 for success, 1 for an unusable command line, 2 for a failure while
    // working.
    int status;
    std::string errHas;  // a text the messages must hold; empty: none
    std::function<void(Sandbox&, const Outcome&)> after;  // more checks; may be empty
};

// Each row gets its own Sandbox, created in the loop body, so no row sees files left by another.
void runRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        // Names the row in every failure message raised during this iteration.
        SCOPED_TRACE(row.name);
        Sandbox box;
        if (row.before) row.before(box);
        const Outcome r = runProgram(row.args, box.work, box.config, row.stdoutPath);
        // The messages are printed on failure, which shows why the status differs.
        EXPECT_EQ(r.status, row.status) << r.err;
        // An empty errHas demands that the messages be exactly empty, not merely unchecked.
        if (row.errHas.empty())
            EXPECT_EQ(r.err, "");
        else
            EXPECT_NE(r.err.find(row.errHas), std::string::npos) << r.err;
        // after receives the sandbox and the outcome, so it can inspect files and run the program
        // again in the same folders.
        if (row.after) row.after(box, r);
    }
}

// Forks a child that exits at once and reaps it, returning the pid of a process that has already
// ended. It is used to name a temporary left by a writer that no longer runs.
pid_t deadProcess() {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

// Nothing but the input in the working folder.
void onlyInput(Sandbox& box, const Outcome&) {
    // Passes only when the working folder holds exactly in.pvn, showing that the run left no
    // output and no temporary behind.
    EXPECT_EQ(box.entries(), std::vector<std::string>{"in.pvn"});
}

// Exit status and messages: failures are never reported as success.
TEST(CliProgram, StatusTellsFailureFromSuccess) {
    const std::string full = "/dev/full";
    const char* noStdout = "cannot write to standard output";
    // Returns a before-hook that writes the given bytes as BinFormat/bad.ini in the working
    // folder, which the row then selects with --format bad.
    auto garbageFormat = [](const std::string& bytes) {
        return [bytes](Sandbox& box) {
            fs::create_directories(box.file("BinFormat"));
            writeFile(box.file("BinFormat/bad.ini"), bytes);
        };
    };
    static const char kGarbageBytes[] =
        "\x7f"
        "ELF\0\x01\n[bad]\r\nm_FileLen=1\r\n";
    // The byte array holds an embedded zero byte, so the string is built with an explicit length
    // (the array size minus its terminator) rather than stopping at the first zero.
    const std::string kGarbage(kGarbageBytes, sizeof kGarbageBytes - 1);
    const std::vector<Row> rows = {
        {"info prints the drawing",
         {"info", "in.pvn"},
         {},
         {},
         0,
         {},
         [](Sandbox&, const Outcome& r) { EXPECT_EQ(r.out.rfind("groups: 1\n", 0), 0u) << r.out; }},
        {"info into a full disk", {"info", kSampleDxf}, {}, full, 2, noStdout, onlyInput},
        {"listing into a full disk", {"listing", "in.pvn"}, {}, full, 2, noStdout, onlyInput},
        {"help into a full disk", {"export", "--help"}, {}, full, 2, noStdout, {}},
        {"Basic program into a full disk",
         {"export", "in.pvn", "-o", "-", "--kind", "bas"},
         {},
         full,
         2,
         noStdout,
         onlyInput},
        {"empty Bin format",
         {"export", "in.pvn", "-o", "out.bin", "--format", "bad"},
         garbageFormat(""),
         {},
         2,
         "BinFormat/bad.ini\" is unusable",
         [](Sandbox& box, const Outcome&) { EXPECT_FALSE(fileExists(box.file("out.bin"))); }},
        {"garbage Bin format",
         {"listing", "in.pvn", "--format", "bad"},
         garbageFormat(kGarbage),
         {},
         2,
         "BinFormat/bad.ini\" is unusable: the key m_FileSign is missing (and 63 more).",
         [](Sandbox&, const Outcome& r) { EXPECT_EQ(r.out, ""); }},
        {"motion text with LF",
         {"export", "in.pvn", "-o", "x.bas", "--set", "base=1\nGOTO 0"},
         {},
         {},
         1,
         "--set base takes one line of text",
         onlyInput},
        {"motion text with CR",
         {"listing", "in.pvn", "--set", "decel=5\r"},
         {},
         {},
         1,
         "--set decel takes one line of text",
         {}},
        {"insert texts keep their lines",
         {"export", "in.pvn", "-o", "-", "--kind", "bas", "--set", "insert-after=A\nB"},
         {},
         {},
         0,
         {},
         [](Sandbox&, const Outcome& r) {
             // Basic output lines end in CR LF, and an insert text with a line feed comes out as
             // two separate lines, A and B.
             EXPECT_NE(r.out.find("\r\nA\r\nB\r\n"), std::string::npos) << r.out;
         }},
    };
    // Rows run in order, each in a fresh sandbox.
    runRows(rows);
}

// What the program reads and writes on disk: only its output, only where it is told to, and
// never in place of something it must not replace.
TEST(CliProgram, FilesAreWrittenOnlyAsAsked) {
    const std::vector<Row> rows = {
        {"listing writes nothing",
         {"listing", "in.pvn"},
         {},
         {},
         0,
         {},
         [](Sandbox& box, const Outcome& r) {
             // A listing goes to standard output only, ending in a RECORDS line, and leaves no
             // file behind.
             onlyInput(box, r);
             EXPECT_NE(r.out.find("\r\nRECORDS "), std::string::npos);
         }},
        {"listing in a read-only folder",
         {"listing", "in.pvn"},
         [](Sandbox& box) { ::chmod(box.work.c_str(), 0555); },
         {},
         0,
         {},
         [](Sandbox& box, const Outcome& r) {
             ::chmod(box.work.c_str(), 0755);
             // The folder was read-only during the run, so success here shows listing needs
             // nothing written there. Write permission is restored first so the entries can still
             // be read and the folder removed.
             onlyInput(box, r);
         }},
        {"failed export writes nothing",
         {"export", "in.pvn", "-o", "out.bin", "--format", "nosuch"},
         {},
         {},
         2,
         "There is no Bin format file",
         onlyInput},
        {"Bin export with the preset in memory",
         {"export", "in.pvn", "-o", "AB.bin"},
         {},
         {},
         0,
         {},
         [](Sandbox& box, const Outcome&) {
             // The only new entry is the named output, so no temporary or format file remains.
             EXPECT_EQ(box.entries(), (std::vector<std::string>{"AB.bin", "in.pvn"}));
             const std::string bin = readFile(box.file("AB.bin"));
             // At least four floats are needed before the header is read.
             ASSERT_GE(bin.size(), 16u);
             float head[4];
             // The file is a sequence of native floats, so it is copied into a float array instead
             // of reading the string's bytes in place.
             std::memcpy(head, bin.data(), sizeof head);
             EXPECT_EQ(head[0], 20123);
             // The third float holds the code of the output name's first letter, A from AB.bin.
             EXPECT_EQ(head[2], 'A');
             // The file holds a 140-float header, 20 floats per record and one final float, so the
             // count minus 141 is a multiple of 20. For example, 8 records give 301 floats, or
             // 1204 bytes.
             EXPECT_EQ((bin.size() / 4 - 141) % 20, 0u);
         }},
        {"format name that is a path",
         {"export", "in.pvn", "-o", "out.bin", "--format", "../../evil"},
         [](Sandbox& box) { writeFile(box.dir.file("evil.ini"), "[../../evil]\nm_FileLen=1\n"); },
         {},
         1,
         "--format takes the name of a Bin format, not a path",
         onlyInput},
        {"stored format name that is a path",
         {"listing", "in.pvn"},
         [](Sandbox& box) {
             // The stored setting, not the command line, names the format here. It must be refused
             // the same way a path given to --format is refused.
             fs::create_directories(box.config + "/Dezavaduvu");
             writeFile(box.config + "/Dezavaduvu/registry.ini", "Plotvane_BinSet=../../evil\n");
         },
         {},
         2,
         "\"../../evil\" is not a Bin format name.",
         {}},
        {"Basic program to standard output",
         {"export", "in.pvn", "-o", "-", "--kind", "bas"},
         {},
         {},
         0,
         {},
         [](Sandbox& box, const Outcome& r) {
             onlyInput(box, r);
             // Captured Basic output starts with its header line.
             EXPECT_EQ(r.out.rfind("'This is Basic code:\r\n", 0), 0u) << r.out;
             // A second run writes the same export to a file in the same sandbox. The captured
             // text must equal that file byte for byte.
             const Outcome f =
                 runProgram({"export", "in.pvn", "-o", "ref.bas"}, box.work, box.config);
             EXPECT_EQ(f.status, 0) << f.err;
             EXPECT_EQ(r.out, readFile(box.file("ref.bas")));
         }},
        {"table to standard output",
         {"export", "--kind", "csv", "-o", "-", "in.pvn"},
         {},
         {},
         0,
         {},
         [](Sandbox& box, const Outcome& r) {
             onlyInput(box, r);
             // Here csv comes from --kind. In the reference run it comes from the .csv extension,
             // and both must give identical bytes.
             EXPECT_EQ(r.out.rfind("1\r\n", 0), 0u) << r.out;
             runProgram({"export", "in.pvn", "-o", "ref.csv"}, box.work, box.config);
             EXPECT_EQ(r.out, readFile(box.file("ref.csv")));
         }},
        {"drawing text to standard output",
         {"convert", "-o", "-", "--kind", "pvn", kSampleDxf},
         {},
         {},
         0,
         {},
         [](Sandbox& box, const Outcome& r) {
             onlyInput(box, r);
             // The reference converts the DXF file into ref.pvn, with the kind taken from the
             // extension.
             runProgram({"convert", kSampleDxf, "-o", "ref.pvn"}, box.work, box.config);
             EXPECT_EQ(r.out, readFile(box.file("ref.pvn")));
             // Drawing text begins with its [FILE] header.
             EXPECT_EQ(r.out.rfind("[FILE]\r\n", 0), 0u);
         }},
        {"standard output without its kind",
         {"export", "in.pvn", "-o", "-"},
         {},
         {},
         1,
         "-o - needs --kind",
         onlyInput},
        {"Bin data to standard output",
         {"export", "in.pvn", "-o", "-", "--kind", "bin"},
         {},
         {},
         1,
         "Bin data goes into a file",
         onlyInput},
        {"kind against the extension",
         {"export", "in.pvn", "-o", "x.csv", "--kind", "bas"},
         {},
         {},
         1,
         "--kind bas does not agree with x.csv",
         onlyInput},
        {"convert kind",
         {"convert", "in.pvn", "-o", "-", "--kind", "bas"},
         {},
         {},
         1,
         "convert writes --kind pvn only",
         onlyInput},
        {"inputs named with a dash",
         {"convert", "-o", "out.pvn", "--", "-in.pvn"},
         [](Sandbox& box) { fs::copy_file(box.file("in.pvn"), box.file("-in.pvn")); },
         {},
         0,
         {},
         [](Sandbox& box, const Outcome&) {
             // After --, arguments that start with a dash are taken as inputs, for convert, info,
             // listing and export alike.
             EXPECT_TRUE(fileExists(box.file("out.pvn")));
             EXPECT_EQ(runProgram({"info", "--", "-in.pvn"}, box.work, box.config).status, 0);
             EXPECT_EQ(runProgram({"listing", "--", "-in.pvn"}, box.work, box.config).status, 0);
             EXPECT_EQ(
                 runProgram({"export", "-o", "o.bas", "--", "--help"}, box.work, box.config).status,
                 2);  // an input called --help, which does not exist
             const Outcome r = runProgram({"info", "--", "--lang"}, box.work, box.config);
             EXPECT_EQ(r.status, 2);  // an input, not the language option
             // The message names no file here, unlike the pipe case, where a second line names the
             // input.
             EXPECT_EQ(r.err, "Failed to open file\n");
         }},
        {"read-only output",
         {"export", "in.pvn", "-o", "ro.bas"},
         [](Sandbox& box) {
             // A read-only file already sits where the output should go. It must be reported, not
             // overwritten or replaced.
             writeFile(box.file("ro.bas"), "mine");
             ::chmod(box.file("ro.bas").c_str(), 0444);
         },
         {},
         2,
         "Export file failed!\n"
         "ro.bas: read-only file",
         [](Sandbox& box, const Outcome&) {
             // The old contents survive, and no temporary is left beside the file.
             EXPECT_EQ(readFile(box.file("ro.bas")), "mine");
             EXPECT_EQ(box.entries(), (std::vector<std::string>{"in.pvn", "ro.bas"}));
         }},
        {"read-only drawing output",
         {"convert", "in.pvn", "-o", "ro.pvn"},
         [](Sandbox& box) {
             // The same refusal applies when convert writes a drawing.
             writeFile(box.file("ro.pvn"), "mine");
             ::chmod(box.file("ro.pvn").c_str(), 0444);
         },
         {},
         2,
         "Failed to save document.\nro.pvn: read-only file",
         [](Sandbox& box, const Outcome&) { EXPECT_EQ(readFile(box.file("ro.pvn")), "mine"); }},
        {"output through a live link",
         {"export", "in.pvn", "-o", "link.bas"},
         [](Sandbox& box) {
             writeFile(box.file("real.bas"), "old");
             // The link is relative, so it resolves inside the working folder.
             fs::create_symlink("real.bas", box.file("link.bas"));
         },
         {},
         0,
         {},
         [](Sandbox& box, const Outcome&) {
             // The link is still a link, and the new contents went through it into real.bas.
             EXPECT_TRUE(fs::is_symlink(box.file("link.bas")));
             EXPECT_EQ(readFile(box.file("real.bas")).rfind("'This is Basic code:", 0), 0u);
         }},
        {"output onto a device",
         {"export", "in.pvn", "-o", "/dev/null"},
         {},
         {},
         2,
         "/dev/null: not a regular file",
         [](Sandbox&, const Outcome&) {
             struct stat st;
             ASSERT_EQ(::stat("/dev/null", &st), 0);
             // /dev/null is still a character device after the refusal, so it was not replaced by
             // a regular file.
             EXPECT_TRUE(S_ISCHR(st.st_mode));
         }},
        {"temporaries of a killed writer",
         {"export", "in.pvn", "-o", "out.bas"},
         [](Sandbox& box) {
             // The temporary follows the pattern output name, ".tmp-", a pid and a suffix, and its
             // pid belongs to a writer that has exited. The export is expected to remove it.
             writeFile(box.file("out.bas.tmp-" + std::to_string(deadProcess()) + "-Ab12Cd"), "x");
         },
         {},
         0,
         {},
         [](Sandbox& box, const Outcome&) {
             // Only the input and the finished output remain; the stale temporary is gone.
             EXPECT_EQ(box.entries(), (std::vector<std::string>{"in.pvn", "out.bas"}));
         }},
        {"input that is a pipe",
         {"info", "in.dxf"},
         [](Sandbox& box) { ASSERT_EQ(::mkfifo(box.file("in.dxf").c_str(), 0600), 0); },
         {},
         2,
         "Failed to open file\nin.dxf: not a regular file",
         {}},
        {"settings store that is a pipe",
         {"listing", "in.pvn"},
         [](Sandbox& box) {
             // The settings store is a FIFO with no writer. If the program blocked opening it, the
             // 60-second alarm would end the run with status 142.
             fs::create_directories(box.config + "/Dezavaduvu");
             ASSERT_EQ(::mkfifo((box.config + "/Dezavaduvu/registry.ini").c_str(), 0600), 0);
         },
         {},
         0,
         {},
         [](Sandbox& box, const Outcome&) {
             // The FIFO is neither replaced nor removed.
             EXPECT_TRUE(fs::is_fifo(box.config + "/Dezavaduvu/registry.ini"));
         }},
    };
    runRows(rows);
}

}  // namespace
}  // namespace pv::test
