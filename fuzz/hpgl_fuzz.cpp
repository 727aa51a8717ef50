// libFuzzer target: the HP-GL/PLT reader on arbitrary bytes must neither crash nor hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cad/import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    cad::ImportReport report;
    cad::ReadOptions options;
    options.tolerance = 1e-4;
    VectGroup* groups =
        cad::readHpgl(std::string_view(reinterpret_cast<const char*>(data), size), options, report);
    Plotvane_DeleteChain(groups);
    return 0;
}
