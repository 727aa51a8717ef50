// Scripted ports of Nodrix's dialog: a front end that records every message and answers from a
// queue, and a controller library that records every call and answers from a script where one
// is given, else from the real library (which then talks to a ctrlsim on 127.0.0.1).
#pragma once

#include <cstdio>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ports.h"

namespace nodrix::test {

// Stands in for both ports of the dialog so tests can drive it without a window. ScriptedUi
// records every message and question and answers OK/Cancel and save prompts from queues,
// cancelling once a queue runs out. ScriptedKorvo derives from LibraryKorvo; every override but
// startup logs a call text, then takes the next queued result for that call name if one is left
// and otherwise forwards to the real library. A scripted result on an open call sets the handle to
// scriptedHandle on 0 and to 0 otherwise. When ports is set, it decides which serial ports the
// probe finds, and tests read calls, filtered by prefix with callsOf.
class ScriptedUi : public NodrixUi {
public:
    std::vector<std::string> messages, questions;
    std::deque<bool> answers;  // for askOkCancel; empty answers Cancel
    // Answers for saveFile, taken in order; a queued nullopt or an empty queue cancels.
    std::deque<std::optional<std::string>> paths;
    int abouts = 0;

    void message(const std::string& text) override { messages.push_back(text); }
    bool askOkCancel(const std::string& text) override {
        questions.push_back(text);
        if (answers.empty()) return false;
        bool a = answers.front();
        answers.pop_front();
        return a;
    }
    // Recorded as "save <ext> <name>" among questions, so tests see it in order with the OK/Cancel
    // questions.
    std::optional<std::string> saveFile(const std::string& ext, const std::string& name) override {
        questions.push_back("save " + ext + " " + name);
        if (paths.empty()) return std::nullopt;
        auto p = paths.front();
        paths.pop_front();
        return p;
    }
    void about() override { ++abouts; }
};

class ScriptedKorvo : public LibraryKorvo {
public:
    std::vector<std::string> calls;
    // Next results by call name ("openCom", "getMac", ...); none left: the real library.
    std::map<std::string, std::deque<int>> results;
    // Texts a scripted getMac answering 0 puts into the buffer.
    std::deque<std::string> macs;
    // Serial ports that open; nothing: ask the real devices.
    std::optional<std::set<int>> ports;
    // Handed out by scripted open calls that succeed; tests also put it in nodrixLink().handle to
    // act as linked without a real link.
    LinkHandle scriptedHandle = 77;

    int startup() override {
        int rc;
        return next("startup", rc) ? rc : LibraryKorvo::startup();
    }
    int searchEth(char* buffer, int size, int wait) override {
        log("searchEth " + std::to_string(size) + " " + std::to_string(wait));
        int rc;
        return next("searchEth", rc) ? rc : LibraryKorvo::searchEth(buffer, size, wait);
    }
    int openCom(unsigned char port, LinkHandle* handle) override {
        log("openCom " + std::to_string(port));
        return opened("openCom", handle, [&] { return LibraryKorvo::openCom(port, handle); });
    }
    int openEth(const char* address, LinkHandle* handle) override {
        log(std::string("openEth ") + address);
        return opened("openEth", handle, [&] { return LibraryKorvo::openEth(address, handle); });
    }
    // close is never scripted; it always goes to the real library.
    int close(LinkHandle handle) override {
        log("close");
        return LibraryKorvo::close(handle);
    }
    int peakCom(unsigned char port, int wait, LinkHandle* handle) override {
        log("peakCom " + std::to_string(port) + " " + std::to_string(wait));
        return opened("peakCom", handle, [&] { return LibraryKorvo::peakCom(port, wait, handle); });
    }
    int setComDefaultBaud(int baud, int bits, int parity, int stop) override {
        log("baud " + std::to_string(baud) + " " + std::to_string(bits) + " " +
            std::to_string(parity) + " " + std::to_string(stop));
        return LibraryKorvo::setComDefaultBaud(baud, bits, parity, stop);
    }
    int setTimeOut(LinkHandle handle, int ms) override {
        log("timeout " + std::to_string(ms));
        int rc;
        return next("setTimeOut", rc) ? rc : LibraryKorvo::setTimeOut(handle, ms);
    }
    int returnDefault(LinkHandle handle, std::uint32_t code) override {
        log("returnDefault " + std::to_string(code));
        int rc;
        return next("returnDefault", rc) ? rc : LibraryKorvo::returnDefault(handle, code);
    }
    // A scripted 0 copies the next queued text into buffer, at most 255 characters plus the
    // terminator. A nonzero result or an empty text queue leaves buffer as it was.
    int getMac(LinkHandle handle, char* buffer) override {
        log("getMac");
        int rc;
        if (!next("getMac", rc)) return LibraryKorvo::getMac(handle, buffer);
        if (rc == 0 && !macs.empty()) {
            std::snprintf(buffer, 256, "%s", macs.front().c_str());
            macs.pop_front();
        }
        return rc;
    }
    int setMac(LinkHandle handle, const char* text) override {
        log(std::string("setMac ") + text);
        int rc;
        return next("setMac", rc) ? rc : LibraryKorvo::setMac(handle, text);
    }
    int getState(LinkHandle handle, unsigned char* state) override {
        log("getState");
        int rc;
        return next("getState", rc) ? rc : LibraryKorvo::getState(handle, state);
    }
    // Every probe logs "probe N"; with ports set, only its members open.
    bool portOpens(int port) override {
        log("probe " + std::to_string(port));
        return ports ? ports->count(port) > 0 : LibraryKorvo::portOpens(port);
    }

    // The calls whose text begins with `prefix`.
    std::vector<std::string> callsOf(const std::string& prefix) const {
        // rfind at position 0 is a prefix test, so "probe 1" also matches "probe 10".
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }

private:
    void log(std::string s) { calls.push_back(std::move(s)); }
    // An absent name and an exhausted queue both mean unscripted; each scripted result is used
    // once.
    bool next(const std::string& name, int& rc) {
        auto it = results.find(name);
        if (it == results.end() || it->second.empty()) return false;
        rc = it->second.front();
        it->second.pop_front();
        return true;
    }
    // Used by the three open calls: unscripted, the real call fills handle; scripted, rc 0 gives
    // scriptedHandle and any other rc gives 0.
    template <class Real>
    int opened(const std::string& name, LinkHandle* handle, Real real) {
        int rc;
        if (!next(name, rc)) return real();
        *handle = rc == 0 ? scriptedHandle : 0;
        return rc;
    }
};

}  // namespace nodrix::test
