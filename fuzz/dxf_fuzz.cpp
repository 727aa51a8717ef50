// libFuzzer target of the DXF reader: any bytes, ASCII or binary, must come back as items or
// as null with a reason, without a crash, a hang or a read outside the input.
//
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DPLOTVANE_FUZZ=ON -DPLOTVANE_TESTS=OFF
//     -DPLOTVANE_BENCH=OFF -DPLOTVANE_GUI=OFF, then cmake --build build-fuzz --target dxf_fuzz
//   ./build-fuzz/fuzz/dxf_fuzz -max_len=65536 corpus-dir seed-dir
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cad/import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly `size` bytes, so that the sanitizer sees any read past the end.
    std::string bytes(reinterpret_cast<const char*>(data), size);
    bytes.shrink_to_fit();
    cad::ImportReport report;
    VectGroup* groups =
        cad::readDxf(std::string_view(bytes.data(), bytes.size()), cad::ReadOptions{}, report);
    if (groups) {
        // Walk what came back: every ring must close and every item hold Segs.
        VectGroup* g = groups;
        do {
            Vect* v = g->vects;
            if (!v) std::abort();
            do {
                if (!v->segs) std::abort();
                if (v->type == VECT_BEZIER && (Plotvane_ItemGetListNum(v->segs) % 3) != 0)
                    std::abort();
                v = v->next;
            } while (v != g->vects);
            g = g->next;
        } while (g != groups);
    } else if (report.error.empty()) {
        std::abort();  // nothing read must say why
    }
    Plotvane_DeleteChain(groups);
    return 0;
}
