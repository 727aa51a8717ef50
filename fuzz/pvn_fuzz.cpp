// libFuzzer target: the drawing text reader on arbitrary bytes must neither crash nor hang, and a
// drawing it accepts must write a text that reads back, and a Basic program that holds no number
// out of range (refused as a whole, or finite throughout).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "base/ports.h"
#include "base/workspace.h"
#include "document/doc.h"
#include "document/pvn.h"
#include "fuzz_ui.h"
#include "generate/basic.h"
#include "generate/inputs.h"

namespace {

bool holdsNonFinite(const std::string& text) {
    return text.find("nan") != std::string::npos || text.find("inf") != std::string::npos;
}

// A fresh program state, in English.
struct State {
    pv::Workspace ws;
    State() { ws.settings.chinese = false; }
};

}  // namespace

// Reads `text` into a fresh document and writes it again: the text the program would save.
bool reread(const std::string& text, std::string& out) {
    State st;
    FuzzUi ui(pv::Answer::Ok);
    pv::CDezavaduvuDoc doc(st.ws);
    if (!pv::readPvn(doc, text, ui)) return false;
    if (!pv::writePvn(doc)) std::abort();  // accepted, but not writable
    out = doc.text;
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    State st;
    FuzzUi ui(pv::Answer::Ok);
    pv::CDezavaduvuDoc doc(st.ws);
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (!pv::readPvn(doc, input, ui)) return 0;
    if (!pv::writePvn(doc)) std::abort();
    const std::string first = doc.text;

    // The program holds no number out of range: refused whole, or finite throughout. (The
    // motion and insert texts are the user's words; without them only numbers can spell these.)
    pv::Settings& s = st.ws.settings;
    s.baseText.clear();
    s.speedText.clear();
    s.accelText.clear();
    s.decelText.clear();
    if (holdsNonFinite(pv::GenerateBasic(doc, pv::basicInputsInForce(st.ws), ui))) std::abort();

    // What the program saves opens again. Once written, the numbers have two decimals, so a
    // second save is the first one again.
    std::string second, third;
    if (!reread(first, second)) std::abort();
    if (!reread(second, third)) std::abort();
    if (second != third) std::abort();
    return 0;
}
