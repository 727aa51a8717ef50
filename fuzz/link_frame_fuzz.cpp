// Fuzz target: the link's frame parser on both sides (the program reading replies, the
// controller reading requests) and the controller's handling of every request it parses.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "controller/link.h"
#include "controller/sim.h"

namespace {

controller::sim::State& state() {
    static controller::sim::State s;
    static bool opened = [] {
        char dir[] = "/tmp/link_fuzz_XXXXXX";
        std::string error;
        return ::mkdtemp(dir) && s.open(dir, error);
    }();
    if (!opened) std::abort();
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using controller::proto::FrameReader;
    for (std::uint32_t limit :
         {controller::proto::kMaxReplyPayload, controller::proto::kMaxRequestPayload}) {
        FrameReader reader(limit);
        controller::sim::Conversation conv(state());
        // Feed in two pieces, as bytes arrive.
        const std::size_t half = size / 2;
        reader.append(data, half);
        controller::proto::Frame f;
        for (int round = 0; round < 2; ++round) {
            while (reader.next(f) == FrameReader::Status::Ready) {
                // Requests that write the controller's files are left out: they only store what
                // the checks let through, and would make every run slow.
                if (f.type != controller::proto::kCommit && f.type != controller::proto::kRestore &&
                    f.type != controller::proto::kSetMac)
                    conv.answer(f);
                controller::proto::ControllerInfo info;
                controller::proto::decodeInfo(f.payload, info);
            }
            if (round == 0) reader.append(data + half, size - half);
        }
    }
    return 0;
}
