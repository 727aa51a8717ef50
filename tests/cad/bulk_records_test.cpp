// Memory handed from a large file's bytes to the records built from it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "cad/bulk_memory.h"
#include "cad/import.h"
#include "cad/sanitizer.h"
#include "support/fakes.h"

namespace {

constexpr std::size_t kLarge = std::size_t{1} << 21;

// Every field of every record of the chain, numbers bit for bit.
std::string describe(VectGroup* first) {
    std::string out;
    char line[512];
    auto seg = [&](const Seg& s) {
        std::snprintf(line, sizeof line, "  seg %d %d %a %a %a %a %a %a\n", s.type, s.number,
                      s.startX, s.startY, s.startAngle, s.endX, s.endY, s.endAngle);
        out += line;
    };
    if (!first) return "(none)";
    VectGroup* g = first;
    do {
        out += "group " + std::to_string(g->type) + " " + std::to_string(g->number) + "\n";
        if (Vect* v0 = g->vects) {
            Vect* v = v0;
            do {
                std::snprintf(line, sizeof line, " vect %d %d %a %a %a %a %a %a %d\n", v->type,
                              v->clockwise, v->a, v->b, v->rot, v->cx, v->cy, v->r, v->pathFlag);
                out += line;
                if (Seg* s0 = v->segs) {
                    Seg* s = s0;
                    do {
                        seg(*s);
                        s = s->next;
                    } while (s != s0);
                }
                v = v->next;
            } while (v != v0);
        }
        g = g->next;
    } while (g != first);
    return out;
}

// Room handed over in whole large pages holds records as fresh ones from the system would, even
// when the block was full of other bytes; the pages not filled go back at the end.
TEST(BulkRecords, RoomFromABlockHoldsFreshRecords) {
    const std::size_t bytes = 3 * kLarge + 12345;
    char* block = cad::bulkAllocate(bytes);
    ASSERT_NE(block, nullptr);
    // (Under the sanitizer blocks come from the general allocator, with no such alignment.)
    if (!cad::kAddressSanitizer) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kLarge, 0u);
    }
    std::memset(block, 0xAB, bytes);
    cad::bulkToRecords(block, bytes);

    // More than the block holds, so that records come from both kinds of room.
    std::vector<Seg*> segs;
    std::set<Seg*> seen;
    for (int i = 0; i < 120000; ++i) {
        Seg* s = Plotvane_NewSeg();
        ASSERT_EQ(s->next, s);
        ASSERT_EQ(s->prev, s);
        ASSERT_EQ(s->number, 0);
        ASSERT_EQ(s->startX, 0.0);
        ASSERT_EQ(s->endAngle, 0.0);
        s->number = i;
        ASSERT_TRUE(seen.insert(s).second);
        segs.push_back(s);
    }
    std::vector<Vect*> vects;
    for (int i = 0; i < 30000; ++i) {
        Vect* v = Plotvane_NewVect();
        ASSERT_EQ(v->segs, nullptr);
        ASSERT_EQ(v->type, 0);
        vects.push_back(v);
    }
    for (int i = 0; i < static_cast<int>(segs.size()); ++i) ASSERT_EQ(segs[i]->number, i);
    for (Seg* s : segs) Plotvane_ItemDelete(s);
    for (Vect* v : vects) Plotvane_ItemDelete(v);
    cad::bulkRecordsDone();
    // A block too small for a whole large page is simply freed.
    char* small = cad::bulkAllocate(1000);
    ASSERT_NE(small, nullptr);
    cad::bulkToRecords(small, 1000);
    cad::bulkRecordsDone();
}

// A DXF large enough for its bytes to be handed to its records (and read on two threads) gives
// the same records as the same bytes read where they stay.
TEST(BulkRecords, ALargeDxfFileReadsAsItsBytesInMemory) {
    std::string dxf = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; dxf.size() < (std::size_t{6} << 20); ++i) {
        const std::string x = std::to_string(i % 1009) + "." + std::to_string(i % 7);
        const std::string y = std::to_string(i / 1009);
        const std::string layer = std::to_string(i % 3);
        if (i % 3 == 0) {
            dxf += "0\nLINE\n8\n" + layer + "\n10\n" + x + "\n20\n" + y + "\n11\n" + y + "\n21\n" +
                   x + "\n";
        } else if (i % 3 == 1) {
            dxf += "0\nCIRCLE\n8\n" + layer + "\n10\n" + x + "\n20\n" + y + "\n40\n1.25\n";
        } else {
            dxf += "0\nLWPOLYLINE\n8\n" + layer + "\n90\n3\n70\n1\n10\n" + x + "\n20\n" + y +
                   "\n10\n" + y + "\n20\n" + x + "\n10\n0\n20\n" + x + "\n";
        }
    }
    dxf += "0\nENDSEC\n0\nEOF\n";
    pv::test::TempDir dir;
    const std::string path = dir.file("large.dxf");
    pv::test::writeFile(path, dxf);

    cad::ImportReport fromFile;
    VectGroup* read = Plotvane_ImportVectGraphEx(path.c_str(), 1016, 1, 1e-6, &fromFile);
    ASSERT_NE(read, nullptr) << fromFile.error;
    cad::ImportReport inMemory;
    VectGroup* kept = cad::readDxf(dxf, cad::ReadOptions{}, inMemory);
    ASSERT_NE(kept, nullptr) << inMemory.error;
    EXPECT_EQ(describe(read), describe(kept));
    EXPECT_EQ(fromFile.groupNames, inMemory.groupNames);
    Plotvane_DeleteChain(read);
    Plotvane_DeleteChain(kept);
}

}  // namespace
