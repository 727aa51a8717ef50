#include "cad/records.h"

namespace {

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

void freeSeg(Seg* s) { delete s; }
void freeVect(Vect* v) {
    freeRing(v->segs, freeSeg);
    delete v;
}
void freeGroup(VectGroup* g) {
    freeRing(g->vects, freeVect);
    delete g;
}

template <class T>
T* fresh() {
    T* t = new T{};
    t->prev = t->next = t;
    return t;
}

Seg* copySegs(const Seg* src) {
    if (!src) return nullptr;
    Seg* first = nullptr;
    Seg* last = nullptr;
    const Seg* s = src;
    do {
        Seg* c = new Seg(*s);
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
        Vect* c = new Vect(*v);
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
        VectGroup* c = new VectGroup(*g);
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
    delete first;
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
