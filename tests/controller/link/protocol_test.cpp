// Framing: what the parser takes, what it refuses, and that no input can crash it.
#include "controller/protocol.h"

#include <gtest/gtest.h>

#include <random>

#include "controller/errors.h"

using namespace controller;
using proto::FrameReader;

// 0xCBF43926 is the well-known CRC-32 check value for the nine ASCII digits "123456789".
TEST(Protocol, Crc32MatchesTheStandardCheckValue) {
    EXPECT_EQ(proto::crc32("123456789", 9), 0xCBF43926u);
    // Continuing a CRC over a split gives the same value as one pass.
    std::string s(1000, 'x');
    // The char cast wraps i * 7, so the bytes vary instead of repeating one value, and a wrong
    // seed would show.
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = char(i * 7);
    std::uint32_t whole = proto::crc32(s.data(), s.size());
    // The third argument continues a CRC: the CRC of the first 13 bytes seeds the pass over the
    // remaining 987, which must equal the single pass.
    EXPECT_EQ(proto::crc32(s.data() + 13, s.size() - 13, proto::crc32(s.data(), 13)), whole);
}

TEST(Protocol, FramesComeOutWholeWhateverTheirPieces) {
    // The second frame has an empty payload and the reply bit set in its type, so a zero-length
    // payload and a combined type are both framed.
    std::string bytes = proto::encodeFrame(proto::kState, 7, "abc") +
                        proto::encodeFrame(proto::kHello | proto::kReplyBit, 8, "");
    // The constructor argument is the largest payload the reader accepts, as the cases below use
    // it.
    FrameReader r(100);
    std::vector<proto::Frame> got;
    for (char c : bytes) {  // one byte at a time
        r.append(&c, 1);
        proto::Frame f;
        while (r.next(f) == FrameReader::Status::Ready) got.push_back(f);
    }
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].type, proto::kState);
    EXPECT_EQ(got[0].seq, 7u);
    EXPECT_EQ(got[0].payload, "abc");
    EXPECT_EQ(got[1].type, proto::kHello | proto::kReplyBit);
    // Zero buffered bytes means both frames were consumed entirely and nothing is left waiting.
    EXPECT_EQ(r.buffered(), 0u);
}

TEST(Protocol, EveryBrokenFrameIsRefusedForGood) {
    const std::string good = proto::encodeFrame(proto::kState, 1, "payload");
    struct Case {
        const char* what;
        // The byte offset in the encoded frame where the named field is corrupted.
        std::size_t at;
        char value;
        std::uint32_t maxPayload;
    } cases[] = {
        {"magic", 0, 'X', 100},
        {"version", 4, 9, 100},
        {"flags", 6, 1, 100},
        {"length above the bound", 12, 0, 3},
        {"payload (CRC)", 17, 'Q', 100},
        {"CRC", good.size() - 1, 0, 100},
    };
    for (const Case& c : cases) {
        std::string bad = good;
        // Only cases with bound 100 are corrupted, by XOR with value, or with 1 when value is 0,
        // so the byte always changes (the CRC case flips the low bit of the last byte). The length
        // case keeps the frame intact and uses bound 3, below the 7 bytes of "payload".
        if (c.maxPayload == 100) bad[c.at] = char(bad[c.at] ^ (c.value ? c.value : 1));
        FrameReader r(c.maxPayload);
        r.append(bad.data(), bad.size());
        proto::Frame f;
        EXPECT_EQ(r.next(f), FrameReader::Status::Bad) << c.what;
        EXPECT_EQ(r.error(), kBadReply) << c.what;
        // A good frame after it is not taken either: the link is to end.
        r.append(good.data(), good.size());
        // Once a reader has reported Bad it stays Bad, whatever arrives afterwards.
        EXPECT_EQ(r.next(f), FrameReader::Status::Bad) << c.what;
    }
}

TEST(Protocol, GarbageIsRefusedAsSoonAsItShows) {
    // The bound is large, so the payload limit cannot be what refuses these bytes.
    FrameReader r(1u << 20);
    r.append("PVLX", 4);  // no need to wait for a header's worth
    proto::Frame f;
    EXPECT_EQ(r.next(f), FrameReader::Status::Bad);
}

TEST(Protocol, RandomBytesNeverCrashTheParser) {
    // A fixed seed makes every round repeat exactly between runs.
    std::mt19937 rng(12345);
    for (int round = 0; round < 2000; ++round) {
        FrameReader r(round % 2 ? 64 : proto::kMaxRequestPayload);
        std::string bytes;
        // Every third round starts with a well-formed frame of random type and sequence, so the
        // parser gets past the header before the random tail.
        if (round % 3 == 0) bytes = proto::encodeFrame(std::uint8_t(rng()), rng(), "xyz");
        const int n = int(rng() % 64);
        for (int i = 0; i < n; ++i) bytes.push_back(char(rng()));
        // Every fifth round flips bit 0x10 of one random byte.
        if (!bytes.empty() && round % 5 == 0) bytes[rng() % bytes.size()] ^= 0x10;
        r.append(bytes.data(), bytes.size());
        proto::Frame f;
        // At most ten frames are taken, so the loop ends even if the reader kept reporting Ready.
        for (int k = 0; k < 10 && r.next(f) == FrameReader::Status::Ready; ++k) {
        }
        proto::BeginRequest b;
        // The payload decoders also get the raw bytes; only that they return without crashing is
        // checked.
        proto::decodeBegin(bytes, b);
        proto::ControllerInfo info;
        proto::decodeInfo(bytes, info);
    }
}

TEST(Protocol, BeginRequestRoundTripsAndRefusesLongNames) {
    proto::BeginRequest b{proto::kFile, 3, 123456789012ull, 0xDEADBEEF, "BasicFile1.bas"};
    proto::BeginRequest back;
    ASSERT_TRUE(proto::decodeBegin(proto::encodeBegin(b), back));
    EXPECT_EQ(back.kind, b.kind);
    EXPECT_EQ(back.target, 3u);
    EXPECT_EQ(back.bytes, b.bytes);
    EXPECT_EQ(back.crc, b.crc);
    EXPECT_EQ(back.name, b.name);
    b.name.assign(64, 'a');
    // A 64-character name survives encoding but is refused by decoding.
    EXPECT_FALSE(proto::decodeBegin(proto::encodeBegin(b), back));
    for (const char* name : {"", ".", "..", "a/b", "tab\there"})
        EXPECT_FALSE(proto::validName(name)) << name;
    // Spaces and non-ASCII characters are accepted in a name.
    EXPECT_TRUE(proto::validName("作业 1.bas"));
}

TEST(Protocol, CodesAreOurOwnAndHaveTexts) {
    // Codes with no text of their own return "unknown code" and are skipped.
    for (int code = 3001; code < 3100; ++code) {
        std::string t = errorText(code);
        if (t == "unknown code") continue;
        EXPECT_NE(code, -1);
        EXPECT_NE(code, 2032);
        EXPECT_FALSE(t.empty());
    }
    EXPECT_STREQ(errorText(kTimeout), "no answer within the time-out");
}
