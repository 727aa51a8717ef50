// Adobe Illustrator drawings: PDF-based files (Illustrator 9 and later) go through libqpdf,
// PostScript-based ones (Illustrator 3 to 8) are read directly. Coordinates are points, y up.
#include <cstdint>

#include "ai_detail.h"

namespace cad {
namespace {

std::uint32_t le32(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

}  // namespace

VectGroup* readAi(std::string_view bytes, const ReadOptions&, ImportReport& report) {
    // A binary EPS header (with a preview image) says where the PostScript part lies.
    if (bytes.size() >= 30 && bytes.substr(0, 4) == "\xC5\xD0\xD3\xC6") {
        std::uint32_t offset = le32(bytes, 4), length = le32(bytes, 8);
        if (offset >= bytes.size()) {
            report.error = "damaged EPS header";
            return nullptr;
        }
        bytes = bytes.substr(offset, length);
    }
    if (bytes.substr(0, 1024).find("%PDF-") != std::string_view::npos)
        return ai::readAiPdf(bytes, report);
    return ai::readAiPostScript(bytes, report);
}

}  // namespace cad
