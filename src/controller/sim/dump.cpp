/*
 * Prints what a simulator state folder holds without running the server. It can show Table entries
 * and flash blocks as floats one per line, the stored file names or one file's bytes, the MAC, or
 * the points traced from a stored motion program. --state DIR may come anywhere among the
 * arguments; the remaining words select the view and must have exactly the expected count. Returns
 * 0 on success, 1 with the usage text for unknown forms, and 2 with a message when data is missing
 * or out of range.
 */
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>

#include "../link/fileio.h"
#include "controller/motion.h"
#include "controller/sim.h"

namespace controller::sim {

namespace {

const char* kDumpUsage =
    "usage: ctrlsim dump --state DIR table START COUNT | flash BLOCK | files | file NAME | mac |\n"
    "                                trace NAME\n";

bool parseIndex(const std::string& text, std::uint64_t& v) {
    // At most ten digits are accepted, so START + COUNT stays far below 2^64 and the range check
    // below cannot overflow.
    if (text.empty() || text.size() > 10) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    v = std::strtoull(text.c_str(), nullptr, 10);
    return true;
}

void printFloats(std::ostream& out, const char* p, std::size_t count) {
    char buf[64];
    for (std::size_t i = 0; i < count; ++i) {
        float f;
        std::memcpy(&f, p + i * sizeof f, sizeof f);
        // %.9g prints enough significant digits to read each float back exactly; memcpy avoids
        // reading floats from unaligned addresses.
        int n = std::snprintf(buf, sizeof buf, "%.9g\n", double(f));
        out.write(buf, n);
    }
}

}  // namespace

int runDump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string dir;
    std::vector<std::string> what;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--state" && i + 1 < args.size())
            dir = args[++i];
        else
            what.push_back(args[i]);
    }
    if (dir.empty() || what.empty()) {
        err << kDumpUsage;
        return 1;
    }
    using detail::readAll;
    std::string bytes;
    const std::string& w = what[0];
    auto fail = [&](const std::string& msg) {
        err << "ctrlsim: " << msg << '\n';
        return 2;
    };
    if (w == "table" && what.size() == 3) {
        std::uint64_t start, count;
        if (!parseIndex(what[1], start) || !parseIndex(what[2], count) ||
            start + count > proto::kTableSize)
            return fail("the Table has entries 0 to " + std::to_string(proto::kTableSize - 1));
        // A state with no Table file reads as all zeros, while a file of the wrong size is an
        // error.
        if (!readAll(dir + "/table.f32", bytes)) bytes.assign(proto::kTableSize * 4, '\0');
        if (bytes.size() != proto::kTableSize * 4) return fail("bad Table file in " + dir);
        printFloats(out, bytes.data() + start * 4, count);
        return 0;
    }
    if (w == "flash" && what.size() == 2) {
        std::uint64_t block;
        if (!parseIndex(what[1], block) || block >= proto::kFlashBlocks)
            return fail("no flash block " + what[1] + " (blocks 0 to " +
                        std::to_string(proto::kFlashBlocks - 1) + ")");
        // A block never written prints nothing and still succeeds; a trailing partial float is
        // ignored by the division.
        if (readAll(dir + "/flash/" + std::to_string(block) + ".f32", bytes))
            printFloats(out, bytes.data(), bytes.size() / 4);
        return 0;
    }
    if (w == "files" && what.size() == 1) {
        std::vector<std::string> names;
        const std::string filesDir = dir + "/files";
        if (auto* d = ::opendir(filesDir.c_str())) {
            while (auto* e = ::readdir(d)) {
                std::string n = e->d_name;
                // Names containing .tmp are left out of the listing, which is then sorted.
                if (n != "." && n != ".." && n.find(".tmp") == std::string::npos)
                    names.push_back(n);
            }
            ::closedir(d);
        }
        std::sort(names.begin(), names.end());
        for (const auto& n : names) out << n << '\n';
        return 0;
    }
    if (w == "file" && what.size() == 2) {
        if (!proto::validName(what[1]) || !readAll(dir + "/files/" + what[1], bytes))
            return fail("no stored file " + what[1]);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        return 0;
    }
    if (w == "mac" && what.size() == 1) {
        // The first 17 characters are the six two-digit hex pairs with their colons; anything
        // after them, such as the newline, is dropped.
        if (!readAll(dir + "/mac", bytes) || bytes.size() < 17) return fail("no MAC in " + dir);
        out << bytes.substr(0, 17) << '\n';
        return 0;
    }
    if (w == "trace" && what.size() == 2) {
        if (!proto::validName(what[1]) || !readAll(dir + "/files/" + what[1], bytes))
            return fail("no stored file " + what[1]);
        MotionOptions mo;
        // The chords stay within 0.001 units of the true curve. The origin at index 0 is skipped,
        // and each point is tagged T for an absolute move and C otherwise.
        mo.sagTolerance = 0.001;
        MotionTrace t = interpretMotion(bytes, mo);
        char buf[128];
        for (std::size_t i = 1; i < t.points.size(); ++i) {
            const auto& p = t.points[i];
            int n =
                std::snprintf(buf, sizeof buf, "%.6f %.6f %c\n", p.x, p.y, p.absolute ? 'T' : 'C');
            out.write(buf, n);
        }
        for (const auto& e : t.errors) err << "ctrlsim: line " << e.line << ": " << e.text << '\n';
        return t.ok() ? 0 : 2;
    }
    err << kDumpUsage;
    return 1;
}

}  // namespace controller::sim
