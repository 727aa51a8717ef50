// Drawing records and the ring functions of the CAD library.
//
// A drawing is a Graph holding a ring of VectGroups; each group holds a ring of Vects (one figure
// each) and each Vect a ring of Segs (its pieces). Rings are circular and doubly linked; a parent
// holds a cursor into its child ring, never a list head. Every record is created by a Plotvane_New*
// function and given back with Plotvane_DeleteChain; nothing else frees a record.
#pragma once

#include <cstdint>

// Type codes of figures.
enum : std::int32_t {
    VECT_UNIDENTIFIED = 123,
    VECT_LINE = 2001,
    VECT_OTHER = 2002,
    VECT_CIRC = 2003,
    VECT_BEZIER = 2004,
    VECT_ELLIPTIC = 2005,
    VECT_ELLIPSE = 2501,
    VECT_ARC = 2502,
    VECT_EARC = 2503,
};

// Values of Vect::pathFlag for polylines.
enum : std::int32_t {
    PATH_EMPTY = 1,  // a jump: the tool travels without working
    PATH_CUT = 2,    // a worked path
};

// Type codes the library gives its own records; the program never reads them.
enum : std::int32_t {
    ITEM_GROUP = 1001,
    ITEM_SEG = 1002,
};

struct Seg {
    std::int32_t type;
    Seg* prev;
    Seg* next;
    std::int32_t number;
    double startX, startY;
    double startAngle;
    double endX, endY;
    double endAngle;
};

struct Vect {
    std::int32_t type;
    Vect* prev;
    Vect* next;
    std::int32_t clockwise;
    double a, b;
    double rot;
    double cx, cy;
    double r;
    Seg* segs;
    std::int32_t pathFlag;
};

struct VectGroup {
    std::int32_t type;
    VectGroup* prev;
    VectGroup* next;
    std::int32_t number;
    Vect* vects;
};

struct Graph {
    VectGroup* groups;
};

// Creation: every field zero, a ring of one (next and prev point at the record itself).
// A fresh Vect has type 0, which is none of the figure codes.
Graph* Plotvane_NewGraph();
VectGroup* Plotvane_NewVectGroup();
Vect* Plotvane_NewVect();
Seg* Plotvane_NewSeg();

// Links `item` into the ring of `at`, right after (or before) it. `item` must be a ring of one.
void Plotvane_ItemInsertAfter(VectGroup* at, VectGroup* item);
void Plotvane_ItemInsertAfter(Vect* at, Vect* item);
void Plotvane_ItemInsertAfter(Seg* at, Seg* item);
void Plotvane_ItemInsertBefore(VectGroup* at, VectGroup* item);
void Plotvane_ItemInsertBefore(Vect* at, Vect* item);
void Plotvane_ItemInsertBefore(Seg* at, Seg* item);

// Unlinks `item` from its ring and frees it together with the rings below it.
void Plotvane_ItemDelete(VectGroup* item);
void Plotvane_ItemDelete(Vect* item);
void Plotvane_ItemDelete(Seg* item);

// Frees the whole ring `item` belongs to, with every ring below its members. Null is allowed.
void Plotvane_DeleteChain(Graph* graph);
void Plotvane_DeleteChain(VectGroup* item);
void Plotvane_DeleteChain(Vect* item);
void Plotvane_DeleteChain(Seg* item);

// Number of members of the ring `item` belongs to (1 for a ring of one, 0 for null).
int Plotvane_ItemGetListNum(const VectGroup* item);
int Plotvane_ItemGetListNum(const Vect* item);
int Plotvane_ItemGetListNum(const Seg* item);

// Deep copy: `dest` (a ring of one) takes the contents of `source` and receives copies of the rest
// of the source's ring of groups after it, in ring order from `source`; every ring below is copied
// too, with the same cursor positions. The old rings below `dest` are freed. Returns `dest`.
VectGroup* Plotvane_CopyChain(const VectGroup* source, VectGroup* dest);

// Type code of an item delivered by the import (2001 to 2005); 0 for null.
std::int32_t Plotvane_GetItemType(const Vect* item);
