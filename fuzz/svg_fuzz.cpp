// libFuzzer target: the SVG reader on arbitrary bytes must neither crash nor hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cad/import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    cad::ImportReport report;
    cad::ReadOptions options;
    VectGroup* groups =
        cad::readSvg(std::string_view(reinterpret_cast<const char*>(data), size), options, report);
    Plotvane_DeleteChain(groups);
    return 0;
}
