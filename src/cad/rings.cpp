#include "cad/records.h"

#include "cad/bulk_memory.h"
#include "cad/sanitizer.h"
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Records come from per-type pools: a large drawing makes and frees millions of them, and the
// general allocator spends more time on that than the program spends on the drawing. A freed
// record goes on its pool's free list and is handed out again. The sanitizer builds use plain
// new and delete, so that a record used after it was freed is still caught there
// (sanitizer.h); the pools' chunks are bulk blocks, mapped on the same condition.
#define PLOTVANE_RECORD_POOL (!PLOTVANE_ADDRESS_SANITIZER)

#if PLOTVANE_RECORD_POOL
constexpr std::size_t kChunkBytes = std::size_t{1} << 21;

// Large pages handed over by bulkToRecords, backed already, for whichever pool needs a chunk
// next. Taken and given on the thread that works on drawings, as the records are.
std::vector<char*>& spareRoom() {
    static auto* room = new std::vector<char*>;
    return *room;
}

// Records live in aligned chunks, so a record's chunk is found from its address. A chunk hands
// out fresh slots in address order and reuses freed ones; once every record of a chunk is freed
// (a whole drawing given back) it starts over in address order. Rings built afterwards therefore
// lie in memory in the order they are walked, which makes the walks several times faster than
// with records scattered by reuse.
template <class T>
class Pool {
public:
    T* make(const T& init) {
        if (!current_ || !hasRoom(current_)) nextChunk();
        Chunk* c = current_;
        Slot* s;
        if (c->freeList) {
            s = c->freeList;
            c->freeList = s->nextFree;
        } else {
            s = slots(c) + c->bump++;
        }
        ++c->live;
        return new (s->bytes) T(init);
    }
    void give(T* t) {
        Chunk* c = chunkOf(t);
        if (--c->live == 0) {
            c->freeList = nullptr;
            c->bump = 0;
        } else {
            Slot* s = reinterpret_cast<Slot*>(t);
            s->nextFree = c->freeList;
            c->freeList = s;
        }
        if (c != current_ && !c->listed) {
            c->listed = true;
            withRoom_.push_back(c);
        }
    }

private:
    union Slot {
        Slot* nextFree;
        alignas(T) unsigned char bytes[sizeof(T)];
    };
    struct Chunk {
        Slot* freeList = nullptr;
        std::size_t bump = 0;  // slots below it have been handed out since the chunk was empty
        std::size_t live = 0;
        bool listed = false;   // in withRoom_
    };
    // One large page (kChunkBytes): a chunk filled at once is then taken from the system in one
    // step.
    static constexpr std::size_t kHeader =
        (sizeof(Chunk) + alignof(Slot) - 1) / alignof(Slot) * alignof(Slot);
    static constexpr std::size_t kSlots = (kChunkBytes - kHeader) / sizeof(Slot);

    static Slot* slots(Chunk* c) {
        return reinterpret_cast<Slot*>(reinterpret_cast<unsigned char*>(c) + kHeader);
    }
    static Chunk* chunkOf(T* t) {
        return reinterpret_cast<Chunk*>(reinterpret_cast<std::uintptr_t>(t) & ~(kChunkBytes - 1));
    }
    static bool hasRoom(const Chunk* c) { return c->freeList || c->bump < kSlots; }

    void nextChunk() {
        while (!withRoom_.empty()) {
            Chunk* c = withRoom_.back();
            withRoom_.pop_back();
            c->listed = false;
            if (hasRoom(c)) {
                current_ = c;
                return;
            }
        }
        void* mem = nullptr;
        if (!spareRoom().empty()) {
            mem = spareRoom().back();
            spareRoom().pop_back();
            ++chunks_;
        } else {
            // The first chunk fills as it is used (a small drawing needs no more); a pool that
            // needs a second one is holding a large drawing, whose chunks fill completely.
            // Chunks come straight from the system, aligned: one cut from the general
            // allocator's heap would leave a gap before it that, in large pages, is memory all
            // the same.
            mem = cad::bulkAllocate(kChunkBytes, chunks_++ > 0);
            if (!mem) throw std::bad_alloc();
        }
        current_ = new (mem) Chunk{};
    }

    Chunk* current_ = nullptr;
    std::size_t chunks_ = 0;
    std::vector<Chunk*> withRoom_;  // chunks other than the current one that have room
};

// Records belong to the one thread that works on drawings. The pools live as long as the
// process, so a drawing freed during shut-down still has its pool.
template <class T>
Pool<T>& pool() {
    static Pool<T>* p = new Pool<T>;
    return *p;
}

template <class T>
T* makeRecord(const T& init) {
    return pool<T>().make(init);
}
template <class T>
void freeRecord(T* t) {
    pool<T>().give(t);
}
#else
template <class T>
T* makeRecord(const T& init) {
    return new T(init);
}
template <class T>
void freeRecord(T* t) {
    delete t;
}
#endif

template <class T>
void linkAfter(T* at, T* item) {
    if (!at || !item || at == item) return;
    T* after = at->next ? at->next : at;
    item->prev = at;
    item->next = after;
    at->next = item;
    after->prev = item;
}

template <class T>
void linkBefore(T* at, T* item) {
    if (!at || !item || at == item) return;
    T* before = at->prev ? at->prev : at;
    item->next = at;
    item->prev = before;
    before->next = item;
    at->prev = item;
}

template <class T>
void unlink(T* item) {
    T* p = item->prev;
    T* n = item->next;
    if (p && p != item) p->next = (n && n != item) ? n : p;
    if (n && n != item) n->prev = (p && p != item) ? p : n;
    item->prev = item->next = item;
}

template <class T>
int countRing(const T* item) {
    if (!item) return 0;
    int n = 1;
    for (const T* p = item->next; p && p != item; p = p->next) ++n;
    return n;
}

// Frees every member of a ring; `freeOne` frees one member with what hangs below it.
// The ring is opened first, so a ring whose links were left half-built still ends.
template <class T, class F>
void freeRing(T* item, F freeOne) {
    if (!item) return;
    if (item->prev && item->prev != item) item->prev->next = nullptr;
    while (item) {
        T* n = item->next;
        if (n == item) n = nullptr;
        freeOne(item);
        item = n;
    }
}

void freeSeg(Seg* s) { freeRecord(s); }
void freeVect(Vect* v) {
    freeRing(v->segs, freeSeg);
    freeRecord(v);
}
void freeGroup(VectGroup* g) {
    freeRing(g->vects, freeVect);
    freeRecord(g);
}

template <class T>
T* fresh() {
    T* t = makeRecord(T{});
    t->prev = t->next = t;
    return t;
}

Seg* copySegs(const Seg* src) {
    if (!src) return nullptr;
    Seg* first = nullptr;
    Seg* last = nullptr;
    const Seg* s = src;
    do {
        Seg* c = makeRecord(*s);
        c->prev = c->next = c;
        if (!first) first = c; else linkAfter(last, c);
        last = c;
        s = s->next;
    } while (s && s != src);
    return first;
}

Vect* copyVects(const Vect* src) {
    if (!src) return nullptr;
    Vect* first = nullptr;
    Vect* last = nullptr;
    const Vect* v = src;
    do {
        Vect* c = makeRecord(*v);
        c->prev = c->next = c;
        c->segs = copySegs(v->segs);
        if (!first) first = c; else linkAfter(last, c);
        last = c;
        v = v->next;
    } while (v && v != src);
    return first;
}

}  // namespace

Graph* Plotvane_NewGraph() { return new Graph{}; }

VectGroup* Plotvane_NewVectGroup() {
    VectGroup* g = fresh<VectGroup>();
    g->type = ITEM_GROUP;
    return g;
}

Vect* Plotvane_NewVect() { return fresh<Vect>(); }

Seg* Plotvane_NewSeg() {
    Seg* s = fresh<Seg>();
    s->type = ITEM_SEG;
    return s;
}

void Plotvane_ItemInsertAfter(VectGroup* at, VectGroup* item) { linkAfter(at, item); }
void Plotvane_ItemInsertAfter(Vect* at, Vect* item) { linkAfter(at, item); }
void Plotvane_ItemInsertAfter(Seg* at, Seg* item) { linkAfter(at, item); }
void Plotvane_ItemInsertBefore(VectGroup* at, VectGroup* item) { linkBefore(at, item); }
void Plotvane_ItemInsertBefore(Vect* at, Vect* item) { linkBefore(at, item); }
void Plotvane_ItemInsertBefore(Seg* at, Seg* item) { linkBefore(at, item); }

void Plotvane_ItemDelete(VectGroup* item) {
    if (!item) return;
    unlink(item);
    freeGroup(item);
}
void Plotvane_ItemDelete(Vect* item) {
    if (!item) return;
    unlink(item);
    freeVect(item);
}
void Plotvane_ItemDelete(Seg* item) {
    if (!item) return;
    unlink(item);
    freeSeg(item);
}

void Plotvane_DeleteChain(Graph* graph) {
    if (!graph) return;
    freeRing(graph->groups, freeGroup);
    delete graph;
}
void Plotvane_DeleteChain(VectGroup* item) { freeRing(item, freeGroup); }
void Plotvane_DeleteChain(Vect* item) { freeRing(item, freeVect); }
void Plotvane_DeleteChain(Seg* item) { freeRing(item, freeSeg); }

int Plotvane_ItemGetListNum(const VectGroup* item) { return countRing(item); }
int Plotvane_ItemGetListNum(const Vect* item) { return countRing(item); }
int Plotvane_ItemGetListNum(const Seg* item) { return countRing(item); }

VectGroup* Plotvane_CopyChain(const VectGroup* source, VectGroup* dest) {
    if (!dest) return nullptr;
    if (!source) return dest;
    // Copy first into a separate ring, so that copying a ring onto one of its own members works.
    VectGroup* first = nullptr;
    VectGroup* last = nullptr;
    const VectGroup* g = source;
    do {
        VectGroup* c = makeRecord(*g);
        c->prev = c->next = c;
        c->vects = copyVects(g->vects);
        if (!first) first = c; else linkAfter(last, c);
        last = c;
        g = g->next;
    } while (g && g != source);

    freeRing(dest->vects, freeVect);
    dest->type = first->type;
    dest->number = first->number;
    dest->vects = first->vects;
    VectGroup* rest = first->next != first ? first->next : nullptr;
    first->vects = nullptr;
    unlink(first);
    freeRecord(first);
    VectGroup* at = dest;
    while (rest) {
        VectGroup* n = rest->next != rest ? rest->next : nullptr;
        unlink(rest);
        linkAfter(at, rest);
        at = rest;
        rest = n;
    }
    return dest;
}

std::int32_t Plotvane_GetItemType(const Vect* item) { return item ? item->type : 0; }

namespace cad::detail {

bool takeRecordRoom(char* page) {
#if PLOTVANE_RECORD_POOL
    try {
        spareRoom().push_back(page);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
#else
    (void)page;
    return false;
#endif
}

void dropRecordRoom(void (*free)(char* page)) {
#if PLOTVANE_RECORD_POOL
    for (char* page : spareRoom()) free(page);
    spareRoom().clear();
#else
    (void)free;
#endif
}

}  // namespace cad::detail
