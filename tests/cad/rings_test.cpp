/*
 * Tests the ring records, where each new Seg, Vect or VectGroup starts linked to itself and the
 * item calls splice records into circular, doubly linked lists. Groups hold rings of Vects, which
 * hold rings of Segs, and DeleteChain and CopyChain walk these nested rings. ringNumbers reads a
 * ring in order and checks its back links, and the random test compares it against a std::vector
 * kept in step. buildGroups makes random nested trees for the copy and delete tests, and
 * expectSameTree compares two of them level by level.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "cad/records.h"

namespace {

// Follows next until it comes back to the start, so first must not be null. Checking next->prev at
// every step catches a broken back link even when the forward order looks right.
std::vector<int> ringNumbers(Seg* first) {
    std::vector<int> out;
    Seg* s = first;
    do {
        out.push_back(s->number);
        EXPECT_EQ(s->next->prev, s);
        s = s->next;
    } while (s != first);
    return out;
}

TEST(Rings, RingOfOneAndInsertions) {
    Seg* a = Plotvane_NewSeg();
    EXPECT_EQ(a->next, a);
    EXPECT_EQ(a->prev, a);
    EXPECT_EQ(Plotvane_ItemGetListNum(a), 1);
    a->number = 1;
    Seg* b = Plotvane_NewSeg();
    b->number = 2;
    Plotvane_ItemInsertAfter(a, b);
    Seg* c = Plotvane_NewSeg();
    c->number = 0;
    Plotvane_ItemInsertBefore(a, c);
    // a and b form the ring a, b, and inserting c before a puts it between b and a. Read from c,
    // that gives c, a, b, which is 0, 1, 2.
    EXPECT_EQ(ringNumbers(c), (std::vector<int>{0, 1, 2}));
    // The count is the same from any member of the ring.
    EXPECT_EQ(Plotvane_ItemGetListNum(b), 3);
    Plotvane_ItemDelete(a);
    EXPECT_EQ(ringNumbers(c), (std::vector<int>{0, 2}));
    Plotvane_DeleteChain(b);
}

TEST(Rings, FreshVectIsNoFigure) {
    Vect* v = Plotvane_NewVect();
    EXPECT_EQ(v->segs, nullptr);
    EXPECT_NE(v->type, VECT_LINE);
    EXPECT_EQ(Plotvane_GetItemType(v), v->type);
    Plotvane_DeleteChain(v);
    // DeleteChain accepts a null pointer, and the count of a null ring is 0.
    Plotvane_DeleteChain(static_cast<Vect*>(nullptr));
    EXPECT_EQ(Plotvane_ItemGetListNum(static_cast<Vect*>(nullptr)), 0);
}

// A group may get 0 Vects and keep vects null, while each Vect gets 1 to 5 Segs. Inserting before
// the first record puts the new one at the tail, so each ring keeps creation order. r = g * 100 +
// v tags every Vect uniquely because v is below 5.
VectGroup* buildGroups(std::mt19937& rng, int groups) {
    VectGroup* first = nullptr;
    for (int g = 0; g < groups; ++g) {
        VectGroup* grp = Plotvane_NewVectGroup();
        grp->number = g;
        int nv = std::uniform_int_distribution<int>(0, 4)(rng);
        for (int v = 0; v < nv; ++v) {
            Vect* vect = Plotvane_NewVect();
            vect->type = VECT_LINE;
            vect->r = g * 100 + v;
            int ns = std::uniform_int_distribution<int>(1, 5)(rng);
            for (int s = 0; s < ns; ++s) {
                Seg* seg = Plotvane_NewSeg();
                seg->number = s;
                if (vect->segs) Plotvane_ItemInsertBefore(vect->segs, seg); else vect->segs = seg;
            }
            if (grp->vects) Plotvane_ItemInsertBefore(grp->vects, vect); else grp->vects = vect;
        }
        if (first) Plotvane_ItemInsertBefore(first, grp); else first = grp;
    }
    return first;
}

// Only counts, numbers and r are compared, not Seg contents. The pointer inequalities show that
// the copy made new records rather than sharing the source's.
void expectSameTree(const VectGroup* a, const VectGroup* b) {
    ASSERT_EQ(Plotvane_ItemGetListNum(a), Plotvane_ItemGetListNum(b));
    const VectGroup* ga = a;
    const VectGroup* gb = b;
    do {
        EXPECT_NE(ga, gb);
        EXPECT_EQ(ga->number, gb->number);
        ASSERT_EQ(Plotvane_ItemGetListNum(ga->vects), Plotvane_ItemGetListNum(gb->vects));
        // Empty groups have no Vect ring to walk.
        if (ga->vects) {
            const Vect* va = ga->vects;
            const Vect* vb = gb->vects;
            do {
                EXPECT_EQ(va->r, vb->r);
                ASSERT_EQ(Plotvane_ItemGetListNum(va->segs), Plotvane_ItemGetListNum(vb->segs));
                EXPECT_NE(va->segs, vb->segs);
                va = va->next;
                vb = vb->next;
            } while (va != ga->vects);
        }
        ga = ga->next;
        gb = gb->next;
    } while (ga != a);
}

// Random sequences of ring operations, checked against a plain list; the sanitizer build
// catches any use of a freed record or a leak.
TEST(Rings, RandomOperationsKeepTheRingWhole) {
    std::mt19937 rng(12345);
    for (int round = 0; round < 200; ++round) {
        std::vector<Seg*> model;
        Seg* any = nullptr;
        int next = 0;
        for (int op = 0; op < 60; ++op) {
            // kind 0 inserts after a random record, 1 inserts before one, and 2 deletes one. An
            // empty model always takes the insert branch.
            int kind = std::uniform_int_distribution<int>(0, 2)(rng);
            if (model.empty() || kind == 0 || kind == 1) {
                Seg* s = Plotvane_NewSeg();
                s->number = next++;
                if (model.empty()) {
                    model.push_back(s);
                } else {
                    size_t at = std::uniform_int_distribution<size_t>(0, model.size() - 1)(rng);
                    if (kind == 0) {
                        Plotvane_ItemInsertAfter(model[at], s);
                        // Inserting after position at lands at at + 1 in the model.
                        model.insert(model.begin() + at + 1, s);
                    } else {
                        Plotvane_ItemInsertBefore(model[at], s);
                        model.insert(model.begin() + at, s);
                    }
                }
            } else {
                size_t at = std::uniform_int_distribution<size_t>(0, model.size() - 1)(rng);
                // The last record is never deleted, so the ring never empties and any stays valid.
                // The index drawn just above is still used up.
                if (model.size() == 1) continue;
                Plotvane_ItemDelete(model[at]);
                model.erase(model.begin() + at);
            }
            // Starting the walk at the model's front makes the ring's order directly comparable
            // with the vector.
            any = model.front();
            std::vector<int> want;
            for (Seg* s : model) want.push_back(s->number);
            ASSERT_EQ(ringNumbers(any), want);
            ASSERT_EQ(Plotvane_ItemGetListNum(any), static_cast<int>(model.size()));
        }
        Plotvane_DeleteChain(any);
    }
}

TEST(Rings, CopyChainIsDeepAndKeepsOrder) {
    std::mt19937 rng(7);
    for (int round = 0; round < 50; ++round) {
        VectGroup* src = buildGroups(rng, 1 + round % 5);
        VectGroup* dst = Plotvane_NewVectGroup();
        dst->vects = Plotvane_NewVect();  // replaced by the copy
        // CopyChain returns the destination it filled.
        EXPECT_EQ(Plotvane_CopyChain(src, dst), dst);
        expectSameTree(src, dst);
        Plotvane_DeleteChain(src);
        Plotvane_DeleteChain(dst);
    }
}

TEST(Rings, DeleteChainFreesNestedRings) {
    std::mt19937 rng(3);
    Graph* g = Plotvane_NewGraph();
    // Deleting the Graph must reach every group, Vect and Seg below it.
    g->groups = buildGroups(rng, 6);
    Plotvane_DeleteChain(g);  // leaks or double frees show in the sanitizer build
}

}  // namespace

namespace {

// Enough records to fill several of the allocator's chunks, freed and made again in mixed order:
// every record keeps its own values and links.
TEST(Rings, ManyRecordsSurviveFreeingAndReuse) {
    std::mt19937 rng(99);
    std::vector<Seg*> live;
    int next = 0;
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < 20000; ++i) {
            Seg* s = Plotvane_NewSeg();
            s->number = next;
            // endX mirrors number, so a kept record whose memory was handed out again would show a
            // mismatch.
            s->endX = next;
            ++next;
            live.push_back(s);
        }
        std::shuffle(live.begin(), live.end(), rng);
        // Two thirds are freed each round, so the kept counts run 6666, 8888, 9629, 9876.
        const size_t keep = live.size() / 3;
        for (size_t i = keep; i < live.size(); ++i) Plotvane_ItemDelete(live[i]);
        live.resize(keep);
        for (Seg* s : live) {
            ASSERT_EQ(s->endX, s->number);
            // Kept records were never linked, so each must still be a ring of one after the others
            // are deleted.
            ASSERT_EQ(s->next, s);
        }
    }
    // One long ring, freed whole, then built again.
    for (int pass = 0; pass < 2; ++pass) {
        Seg* first = Plotvane_NewSeg();
        Seg* last = first;
        for (int i = 1; i < 70000; ++i) {
            Seg* s = Plotvane_NewSeg();
            s->number = i;
            Plotvane_ItemInsertAfter(last, s);
            last = s;
        }
        EXPECT_EQ(Plotvane_ItemGetListNum(first), 70000);
        // Appending after last makes the final record the first record's prev.
        EXPECT_EQ(first->prev->number, 69999);
        Plotvane_DeleteChain(first);
    }
    // The records kept from the rounds are freed last.
    for (Seg* s : live) Plotvane_ItemDelete(s);
}

}  // namespace
