// libFuzzer target of the Bin format files: any bytes as a definition file must be read, checked
// and, when they pass as usable, turned into a Bin listing and a Bin image of a small drawing of
// every figure kind, without a crash, a hang, a write outside the image or a non-finite value.
//
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DPLOTVANE_FUZZ=ON -DPLOTVANE_TESTS=OFF
//     -DPLOTVANE_BENCH=OFF -DPLOTVANE_GUI=OFF, then cmake --build build-fuzz --target binformat_fuzz
//   ./build-fuzz/fuzz/binformat_fuzz -max_len=8192 corpus-dir
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "base/workspace.h"
#include "document/doc.h"
#include "document/pvn.h"
#include "fuzz_ui.h"
#include "generate/bindata.h"
#include "generate/binformat.h"
#include "generate/binlisting.h"
#include "generate/export.h"
#include "generate/inputs.h"
#include "platform/files.h"

namespace {

const char kDrawing[] =
    "[FILE]\r\n SPEED 5,9\r\n ACCEL 100,2\r\n[COVERAGE]\r\n NUM 0\r\n"
    "[LINE]\r\n Empty 1\r\n Final 10, 0\r\n[LINE]\r\n Final 20, 0\r\n Final 20, 10\r\n"
    "[CIRC]\r\n CENTER 15, 10\r\n RADIUS 5\r\n CLOCKWISE 1\r\n"
    "[ARC]\r\n CENTER 0, 10\r\n RADIUS 10\r\n STARTANGLE 0\r\n ENDANGLE 180\r\n CLOCKWISE 0\r\n"
    "[ELLIPSE]\r\n CENTER 10, 0\r\n ARADIUS 10\r\n BRADIUS 5\r\n CLOCKWISE 1\r\n ROTATE 30\r\n"
    "[EARC]\r\n CENTER 0, 0\r\n ARADIUS 10\r\n BRADIUS 5\r\n CLOCKWISE 0\r\n ROTATE 0\r\n"
    " STARTANGLE 0\r\n ENDANGLE 90\r\n"
    "[LINE]\r\n Empty 1\r\n Final 30, 30\r\n[LINE]\r\n Final 40, 30\r\n";

// Images above this many values only cost time here; the writer's own cap is far higher.
constexpr long long kMaxFuzzValues = 1LL << 22;

struct Setup {
    pv::Workspace ws;
    FuzzUi ui{pv::Answer::Yes};  // every check of the editor runs
    pv::CDezavaduvuDoc doc{ws};
    Setup() {
        char tmpl[] = "/tmp/binformat-fuzz-XXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        ws.settings.appDir = tmpl;
        ws.settings.chinese = false;
        pv::makeDirectories(pv::binFormatDir(ws));
        if (!pv::readPvn(doc, kDrawing, ui)) std::abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    pv::Workspace& ws = setup.ws;
    const std::string name = "f";
    ws.settings.binSet = name;
    {
        std::ofstream out(pv::binFormatPath(ws, name), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    const std::string problem = pv::binFormatProblem(ws, name);
    pv::LoadBinFormat(ws, name);
    pv::BinPreview(ws);
    pv::checkBinFormat(ws.binFormat.format, setup.ui);
    if (!problem.empty()) return 0;

    const pv::BinValues& v = ws.binFormat.format;
    const long long h = std::max(0, pv::textInt(v[pv::BinKey::m_FileLen]));
    const long long l = std::max(0, pv::textInt(v[pv::BinKey::m_LineLen]));
    const long long a = pv::textInt(v[pv::BinKey::m_FileArrayLen]);
    if (h + l * std::max(a, 64LL) + 1 > kMaxFuzzValues) return 0;

    pv::listBinInForce(setup.doc, pv::binInputsInForce(ws), setup.ui);
    if (pv::buildBinDataInForce(setup.doc, pv::binInputsInForce(ws), setup.ui)) {
        const long long n = ws.binFormat.binRecordCount;
        const long long expected =
            v[pv::BinKey::ChangeArray] == "false" ? h + l * n + 1 : h + l * a + 1;
        if (static_cast<long long>(setup.doc.binData.size()) != expected) std::abort();
        pv::putBinTitle(setup.doc.binData, v[pv::BinKey::m_FileNameLoc], "TITLE\xff");
        if (static_cast<long long>(setup.doc.binData.size()) != expected) std::abort();
        for (float f : setup.doc.binData)
            if (!std::isfinite(f)) std::abort();
        pv::binBytes(setup.doc.binData);
    }
    return 0;
}
