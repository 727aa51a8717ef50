#include "document/import.h"

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "base/dialogs.h"
#include "base/runstate.h"
#include "base/settings.h"
#include "document/import_items.h"
#include "document/layer_orders.h"
#include "document/model.h"
#include "document/order.h"
#include "document/pvn.h"
#include "base/drawing_state.h"
#include "platform/tasks/tasks.h"

namespace pv {

namespace detail {
std::size_t orderHelperItems = 4096;
}  // namespace detail

using namespace importdetail;

namespace {

void convertInPlace(Vect& f, double zx, double zy);
Vect* jumpIfNotAtStart(VectGroup& g, Vect& f, Point& prev, bool moveHead = true);

// Places figures into one group of importGroups: the group's first Vect is used by the first
// figure, every later figure gets a new Vect inserted after the cursor.
class GroupBuilder {
public:
    GroupBuilder(VectGroup* group, ImportState& st) : group_(group), st_(st) {
        group_->vects = Plotvane_NewVect();
        group_->vects->segs = Plotvane_NewSeg();
        st_.figureCount = 0;
    }
    ImportState& state() { return st_; }

    // The Vect the next figure or jump goes into; `isNew` tells whether it was inserted.
    Vect* take(bool& isNew) {
        ImportState& st = st_;
        isNew = st.figureCount != 0;
        if (!isNew) {
            st.figureCount = 1;
            return group_->vects;
        }
        Vect* v = Plotvane_NewVect();
        v->segs = Plotvane_NewSeg();
        Plotvane_ItemInsertAfter(group_->vects, v);
        group_->vects = v;
        return v;
    }

    // A jump from (px, py) to (sx, sy) when the two differ by more than 0.001 in x or y.
    void jumpIfApart(double px, double py, double sx, double sy) {
        if (!(sx - px > 0.001 || px - sx > 0.001 || sy - py > 0.001 || py - sy > 0.001)) return;
        bool isNew = false;
        Vect* v = take(isNew);
        v->type = VECT_LINE;
        v->pathFlag = PATH_EMPTY;
        Seg* s = v->segs;
        s->startX = px;
        s->startY = py;
        s->endX = sx;
        s->endY = sy;
        placed(*v);
    }

    // Figures are converted for the document (centred on (zx, zy)) as they are placed, instead
    // of all at once afterwards (convertToDocument), and the jumps the text needs go in as they
    // are placed too: the groups are placed in the text's order, each figure after the one
    // before. `prev` is where the text's walk stands (the end of the figure before), `order`
    // collects the figures in the text's order.
    void convertAsPlaced(double zx, double zy, Point& prev, CDezavaduvuDoc::TextOrder& order,
                         int number) {
        convert_ = true;
        zx_ = zx;
        zy_ = zy;
        prev_ = &prev;
        order_ = &order;
        order.heads.push_back({order.figures.size(), number});
    }
    // Figure `v`, taken from this builder, is filled.
    void placed(Vect& v) {
        if (!convert_) return;
        convertInPlace(v, zx_, zy_);
        // The cursor stays on `v`: a jump goes in front of it in the ring, and a jump in front
        // of the group's first figure becomes the group's first when the group is finished.
        if (Vect* jump = jumpIfNotAtStart(*group_, v, *prev_, false))
            order_->figures.push_back(jump);
        order_->figures.push_back(&v);
    }

    // Leaves the cursor on the group's first figure.
    void finish() {
        // A group nothing was placed in keeps its first, empty Vect, which is converted too.
        if (st_.figureCount == 0) placed(*group_->vects);
        group_->vects = group_->vects->next ? group_->vects->next : group_->vects;
    }

private:
    VectGroup* group_;
    ImportState& st_;
    bool convert_ = false;
    double zx_ = 0, zy_ = 0;
    Point* prev_ = nullptr;
    CDezavaduvuDoc::TextOrder* order_ = nullptr;
};

// Copies the library Segs into `v`'s Seg ring (its first Seg is already there), passing each pair
// through `fill(target, source)`; the cursor stays on the first Seg.
template <class F>
void copySegs(Vect* v, const Seg* from, F&& fill) {
    Seg* head = v->segs;
    Seg* cur = nullptr;
    forEachMember(from, [&](const Seg& s) {
        Seg* t = head;
        if (cur) {
            t = Plotvane_NewSeg();
            Plotvane_ItemInsertAfter(cur, t);
        }
        fill(*t, s);
        cur = t;
    });
    v->segs = head;
}

// Moves the library item's Segs into `v` in place of its one fresh Seg, as copySegs would have
// filled fresh ones: each passes through `fill(target, source)` with every other field as a
// fresh Seg has it, and the first keeps the number `v`'s Seg carried. A large item (a stroke of
// millions of points) is then never held twice.
template <class F>
void adoptSegs(Vect* v, Vect& item, F&& fill) {
    Seg* moved = item.segs;
    item.segs = nullptr;
    if (!moved) return;
    const std::int32_t number = v->segs ? v->segs->number : 0;
    forEachMember(moved, [&](Seg& t) {
        const Seg source = t;
        t.type = ITEM_SEG;
        t.number = 0;
        t.startX = t.startY = t.startAngle = t.endX = t.endY = t.endAngle = 0;
        fill(t, source);
    });
    moved->number = number;
    Plotvane_DeleteChain(v->segs);
    v->segs = moved;
}

void copyPoints(Seg& t, const Seg& s) {
    t.startX = s.startX;
    t.startY = s.startY;
    t.endX = s.endX;
    t.endY = s.endY;
}

void setEllipse(Vect& v, const Vect& item, const Box& box) {
    v.clockwise = 0;
    v.a = box.width() * 0.5;
    v.b = box.height() * 0.5;
    v.cx = box.left + v.a;
    v.cy = box.bottom + v.b;
    v.rot = modelRotation(item.rot);
}

// ---- DXF ----

// Extends the extents as a library item's Segs or box say.
void extendByDxfItem(const Vect& item, Extents& ext) {
    const Box box = boxOf(item);
    switch (Plotvane_GetItemType(&item)) {
        case VECT_LINE:
        case VECT_BEZIER:
            forEachMember(item.segs,
                          [&](const Seg& s) { ext.extend(s.startX, s.endX, s.startY, s.endY); });
            break;
        case VECT_CIRC:
            ext.extend(box.left, box.right, box.bottom, box.top);
            break;
        case VECT_ELLIPTIC:
            if (isSquare(box)) {
                ext.extend(box.left, box.right, box.bottom, box.top);
            } else {
                const double a = box.width() / 2;
                const double y0 = box.bottom + box.height() / 2;
                ext.extend(box.left, box.right, y0 - a, y0 + a);
            }
            break;
        default:
            break;
    }
}

// Fills `v` with a DXF library item converted into the program's codes.
void convertDxfItem(Vect& v, Vect& item) {
    const Box box = boxOf(item);
    switch (Plotvane_GetItemType(&item)) {
        case VECT_LINE:
        case VECT_BEZIER:
            v.type = Plotvane_GetItemType(&item) == VECT_LINE ? VECT_LINE : VECT_BEZIER;
            v.pathFlag = PATH_CUT;
            adoptSegs(&v, item, copyPoints);
            break;
        case VECT_CIRC:
            v.type = VECT_CIRC;
            v.clockwise = 0;
            v.cx = box.left + box.width() * 0.5;
            v.cy = box.bottom + box.height() * 0.5;
            v.r = box.height() * 0.5;
            break;
        case VECT_ELLIPTIC: {
            const double H = item.segs ? libDegrees(item.segs->startAngle) : 0;
            const double E = item.segs ? libDegrees(item.segs->endAngle) : 0;
            if (isSquare(box)) {
                v.type = VECT_ARC;
                v.a = 360 - H;
                if (E < 0) {
                    v.clockwise = 0;
                    v.b = v.a - E;
                    if (v.b >= 360) v.b -= 360;
                } else {
                    v.clockwise = 1;
                    v.b = v.a - E;
                    if (v.b < 0) v.b += 360;
                }
                v.r = box.width() * 0.5;
                v.cx = box.left + v.r;
                v.cy = box.bottom + v.r;
            } else if (isFullEllipse(item)) {
                v.type = VECT_ELLIPSE;
                setEllipse(v, item, box);
            } else {
                v.type = VECT_EARC;
                setEllipse(v, item, box);
                earcAngles(H, E, v.segs->startAngle, v.segs->endAngle);
            }
            break;
        }
        default:  // VECT_OTHER: the figure stays unfilled
            break;
    }
}

bool dxfPlaceable(const Vect& item) {
    switch (Plotvane_GetItemType(&item)) {
        case VECT_LINE:
        case VECT_BEZIER:
            return item.segs != nullptr;
        case VECT_OTHER:
        case VECT_CIRC:
        case VECT_ELLIPTIC:
            return true;
        default:
            return false;
    }
}

void placeDxfGroup(CDezavaduvuDoc& doc, GroupBuilder& builder, VectGroup& libGroup,
                   LayerOrders& orders, std::size_t layer, Ui& ui) {
    ImportState& st = doc.ws.import;
    std::vector<Vect*>& items = orders.items(layer);
    int running = 0;
    LayerOrders::Step step{};
    for (std::size_t j = 0; orders.step(layer, j, step); ++j) {
        const int i = step.index;
        const OrderCandidate& c = step.c;
        st.placeX = c.sx;
        st.placeY = c.sy;
        // The items lie in memory in the order they were read, not in this one: those of the
        // next choices are fetched ahead, and then their first Seg.
        if (const LayerOrders::Step* a = orders.ahead(layer, j + 8))
            __builtin_prefetch(items[static_cast<std::size_t>(a->index)]);
        if (const LayerOrders::Step* a = orders.ahead(layer, j + 4))
            __builtin_prefetch(items[static_cast<std::size_t>(a->index)]->segs);
        Vect& item = *items[static_cast<std::size_t>(i)];
        if (dxfPlaceable(item)) {
            builder.jumpIfApart(st.orderX, st.orderY, st.placeX, st.placeY);
            bool isNew = false;
            Vect* v = builder.take(isNew);
            if (isNew) v->segs->number = ++running;
            convertDxfItem(*v, item);
            builder.placed(*v);
        } else {
            ui.messageBox(ui.say("未识别图形", "Did not identify the graphics"), Buttons::Ok);
        }
        // The library item is read once: it goes now, so that the library's reading and the
        // drawing are not held in full at the same time.
        if (libGroup.vects == &item)
            libGroup.vects = item.next && item.next != &item ? item.next : nullptr;
        Plotvane_ItemDelete(&item);
        items[static_cast<std::size_t>(i)] = nullptr;
        st.orderX = c.ex;
        st.orderY = c.ey;
        ++st.orderPasses;
    }
    Plotvane_DeleteChain(doc.orderCandidates);
    doc.orderCandidates = Plotvane_NewVect();
}

// ---- PLT and AI ----

// Places a group in file order; `scale` turns a library coordinate into drawing units and
// `allowed` says which kinds the format converts.
template <class Scale>
void placeInFileOrder(GroupBuilder& builder, Extents& ext, VectGroup& libGroup, Scale scale,
                      bool allowBezier) {
    ImportState& st = builder.state();
    const std::int32_t kind = Plotvane_GetItemType(libGroup.vects);
    const bool known = kind == VECT_LINE || (allowBezier && kind == VECT_BEZIER);
    forEachMember(libGroup.vects, [&](Vect& item) {
        bool isNew = false;
        if (!known || !item.segs) {
            builder.take(isNew);  // left unfilled
            return;
        }
        builder.jumpIfApart(st.placeX, st.placeY, scale(item.segs->startX),
                            scale(item.segs->startY));
        Vect* v = builder.take(isNew);
        v->type = kind;
        v->pathFlag = PATH_CUT;
        adoptSegs(v, item, [&](Seg& t, const Seg& s) {
            t.startX = scale(s.startX);
            t.startY = scale(s.startY);
            t.endX = scale(s.endX);
            t.endY = scale(s.endY);
            ext.extend(t.startX, t.endX, t.startY, t.endY);
            st.placeX = t.endX;
            st.placeY = t.endY;
        });
    });
}

// ---- Conversion to the document ----

// Fills `d` with import figure `f` in the document's codes, shifted by (zx, zy). `segs` gives `d`
// its Segs: segs.path(d, f) those of a polyline or Bezier chain (shifted), segs.one(d, f) the one
// Seg of every other figure (the number, and an elliptic arc's angles).
template <class Segs>
void convertWith(Vect& d, const Vect& f, double zx, double zy, Segs&& segs) {
    switch (f.type) {
        case VECT_LINE:
        case VECT_BEZIER:
            d.type = f.type;
            if (f.type == VECT_LINE) d.pathFlag = f.pathFlag;
            segs.path(d, f);
            return;
        case VECT_CIRC:
            d.type = f.type;
            d.cx = f.cx - zx;
            d.cy = f.cy - zy;
            d.r = f.r;
            d.clockwise = f.clockwise;
            break;
        case VECT_ARC:
            d.type = f.type;
            d.a = f.a;
            d.b = f.b;
            d.cx = f.cx - zx;
            d.cy = f.cy - zy;
            d.r = f.r;
            d.clockwise = f.clockwise;
            break;
        case VECT_ELLIPSE:
        case VECT_EARC:
            d.type = f.type;
            d.a = f.a;
            d.b = f.b;
            d.rot = f.rot;
            d.cx = f.cx - zx;
            d.cy = f.cy - zy;
            d.clockwise = f.clockwise;
            break;
        default:
            d.type = VECT_UNIDENTIFIED;
            break;
    }
    segs.one(d, f);
}

// Into a fresh Vect `d` with its first Seg: the Segs are copied.
void convertFigure(Vect& d, const Vect& f, double zx, double zy) {
    struct Copy {
        double zx, zy;
        void path(Vect& d, const Vect& f) const {
            d.segs->number = f.segs ? f.segs->number : 0;
            copySegs(&d, f.segs, [&](Seg& t, const Seg& s) {
                t.startX = s.startX - zx;
                t.startY = s.startY - zy;
                t.endX = s.endX - zx;
                t.endY = s.endY - zy;
            });
        }
        void one(Vect& d, const Vect& f) const {
            d.segs->number = f.segs ? f.segs->number : 0;
            if (f.type == VECT_EARC && f.segs) {
                d.segs->startAngle = f.segs->startAngle;
                d.segs->endAngle = f.segs->endAngle;
            }
        }
    };
    convertWith(d, f, zx, zy, Copy{zx, zy});
}

// convertFigure done on the import figure itself, for a drawing whose import figures are not
// needed afterwards: `f` ends exactly as the fresh copy convertFigure fills would be, its Segs
// reused.
void convertInPlace(Vect& f, double zx, double zy) {
    struct Reuse {
        double zx, zy;
        void path(Vect& d, const Vect& f) const {
            Seg* segs = f.segs ? f.segs : Plotvane_NewSeg();
            const std::int32_t number = segs->number;
            bool first = true;
            if (f.segs)
                forEachMember(segs, [&](Seg& t) {
                    t.startX -= zx;
                    t.startY -= zy;
                    t.endX -= zx;
                    t.endY -= zy;
                    t.type = ITEM_SEG;
                    t.number = first ? number : 0;
                    t.startAngle = t.endAngle = 0;
                    first = false;
                });
            d.segs = segs;
        }
        // One Seg, as fresh, carrying the number and an elliptic arc's angles.
        void one(Vect& d, const Vect& f) const {
            Seg* segs = f.segs ? f.segs : Plotvane_NewSeg();
            const std::int32_t number = segs->number;
            const bool earc = f.type == VECT_EARC && f.segs;
            const double startAngle = earc ? segs->startAngle : 0;
            const double endAngle = earc ? segs->endAngle : 0;
            if (segs->next && segs->next != segs) {
                Seg* rest = segs->next;
                segs->prev->next = rest;  // cut the first Seg out of the ring, free the others
                rest->prev = segs->prev;
                segs->prev = segs->next = segs;
                Plotvane_DeleteChain(rest);
            }
            *segs = Seg{};
            segs->prev = segs->next = segs;
            segs->type = ITEM_SEG;
            segs->number = number;
            segs->startAngle = startAngle;
            segs->endAngle = endAngle;
            d.segs = segs;
        }
    };
    Vect d{};
    d.prev = f.prev;
    d.next = f.next;
    convertWith(d, f, zx, zy, Reuse{zx, zy});
    f = d;
}

bool apart(Point p, Point q) {
    return q.x - p.x > 0.001 || p.x - q.x > 0.001 || q.y - p.y > 0.001 || p.y - q.y > 0.001;
}

// Puts a jump from `prev` in front of figure `f` of group `g` when `f` starts elsewhere, and
// moves `prev` to the end of `f`; returns the jump put in, if any. With `moveHead` a jump in
// front of the group's first figure becomes the group's first. Figures the text does not hold
// are passed over, as the reader passes them over.
Vect* jumpIfNotAtStart(VectGroup& g, Vect& f, Point& prev, bool moveHead) {
    switch (f.type) {
        case VECT_LINE:
            if (f.pathFlag == PATH_EMPTY) {
                if (f.segs) prev = {f.segs->endX, f.segs->endY};
                return nullptr;
            }
            break;
        case VECT_BEZIER:
        case VECT_CIRC:
        case VECT_ARC:
        case VECT_ELLIPSE:
        case VECT_EARC:
            break;
        default:
            return nullptr;
    }
    const Point start = figureStart(f);
    if (apart(prev, start)) {
        Vect* jump = Plotvane_NewVect();
        jump->type = VECT_LINE;
        jump->pathFlag = PATH_EMPTY;
        jump->segs = Plotvane_NewSeg();
        jump->segs->startX = prev.x;
        jump->segs->startY = prev.y;
        jump->segs->endX = start.x;
        jump->segs->endY = start.y;
        Plotvane_ItemInsertBefore(&f, jump);
        if (moveHead && g.vects == &f) g.vects = jump;
        prev = figureEnd(f);
        return jump;
    }
    prev = figureEnd(f);
    return nullptr;
}

// The walk of jumpToEveryStart; `visit` is done on each figure of the drawing before its start is
// looked at. With `order` the walk also notes the figures, jumps included, in the text's order.
template <class F>
void walkForJumps(CDezavaduvuDoc& doc, F&& visit, CDezavaduvuDoc::TextOrder* order = nullptr) {
    if (!doc.groups) return;
    Point prev{0, 0};
    VectGroup* first = doc.groups->next ? doc.groups->next : doc.groups;
    int number = 0;
    forEachMember(first, [&](VectGroup& g) {
        if (order) order->heads.push_back({order->figures.size(), number++});
        if (!g.vects) return;
        // The members as they were: a jump put in front of the first lands at the ring's end.
        Vect* const last = lastMember(g.vects);
        for (Vect* p = g.vects; p;) {
            Vect* next = p->next;
            visit(*p);
            Vect* jump = jumpIfNotAtStart(g, *p, prev);
            if (order) {
                if (jump) order->figures.push_back(jump);
                order->figures.push_back(p);
            }
            if (p == last) break;
            p = next;
        }
    });
    if (order) order->known = true;
}

// The drawing's centre, from its extents.
Point zeroOf(const Extents& e) {
    return {e.minX + (e.maxX - e.minX) * 0.5, e.minY + (e.maxY - e.minY) * 0.5};
}

// With `move` the import figures are moved over instead of copied, and importGroups ends empty;
// `converted` says that they were converted, and their jumps put in, as they were placed.
void convertToDocument(CDezavaduvuDoc& doc, bool move, bool converted) {
    DrawingState& dr = doc.ws.drawing;
    Plotvane_DeleteChain(doc.groups);
    doc.groups = Plotvane_NewVectGroup();
    const Point zero = zeroOf(dr.extents);
    dr.zeroX = zero.x;
    dr.zeroY = zero.y;
    const double zx = dr.zeroX, zy = dr.zeroY;

    VectGroup* first = doc.groups;
    VectGroup* last = nullptr;
    walkRing(doc.importGroups, [&](VectGroup& ig) {
        VectGroup* dg = first;
        if (last) {
            dg = Plotvane_NewVectGroup();
            Plotvane_ItemInsertAfter(last, dg);
        }
        last = dg;
        dg->number = ig.number;
        if (move) {
            // Converted in the walk that puts in the jumps, below.
            dg->vects = ig.vects;
            ig.vects = nullptr;
            return;
        }
        Vect* head = nullptr;
        Vect* cur = nullptr;
        forEachMember(ig.vects, [&](const Vect& f) {
            Vect* d = Plotvane_NewVect();
            d->segs = Plotvane_NewSeg();
            if (cur) {
                Plotvane_ItemInsertAfter(cur, d);
            } else {
                head = d;
            }
            cur = d;
            convertFigure(*d, f, zx, zy);
        });
        dg->vects = head;
    });
    // Walks of the drawing start at groups.next, so the group converted first comes last.
    doc.groups = first;
    if (move) {
        Plotvane_DeleteChain(doc.importGroups);
        doc.importGroups = Plotvane_NewVectGroup();
        if (!converted)
            walkForJumps(
                doc, [&](Vect& f) { convertInPlace(f, zx, zy); }, &doc.textOrder);
        return;
    }
    jumpToEveryStart(doc);
}

// Largest coordinate, radius or angle (degrees) the import takes. Differences and sums of a few
// such numbers (centring, box sizes, the generators' offsets) stay far from overflowing.
constexpr double kLargestValue = 1e300;

bool inRange(double v) {
    return std::fabs(v) <= kLargestValue;  // false for NaN too
}

// True when every number the import reads from `items` is within range once scaled. Checked
// before anything changes, so a drawing that would overflow leaves the current one as it was.
// With `ext` (a DXF or SVG drawing) the same walk widens the extents by every item, in the
// ring's order.
template <class Scale>
bool itemsInRange(VectGroup* items, bool dxf, Scale scale, Extents* ext = nullptr) {
    bool ok = true;
    forEachMember(items, [&](VectGroup& g) {
        forEachMember(g.vects, [&](const Vect& item) {
            if (!ok) return;
            // The next item is fetched while this one is looked at.
            __builtin_prefetch(item.next);
            if (dxf) {
                ok = inRange(item.a) && inRange(item.b) && inRange(item.cx) && inRange(item.cy) &&
                     inRange(libDegrees(item.rot)) && inRange(item.cx - item.a) &&
                     inRange(item.cy - item.b);
                if (ok && item.segs)
                    ok = inRange(libDegrees(item.segs->startAngle)) &&
                         inRange(libDegrees(item.segs->endAngle));
            }
            forEachMember(item.segs, [&](const Seg& s) {
                ok = ok && inRange(scale(s.startX)) && inRange(scale(s.startY)) &&
                     inRange(scale(s.endX)) && inRange(scale(s.endY));
            });
            if (ok && ext) extendByDxfItem(item, *ext);
        });
    });
    return ok;
}

// The first kinds with their counts; the reader lists at most ImportReport::kMaxKinds kinds and
// counts the items of all further kinds together.
std::string skippedText(const cad::ImportReport& report, const Ui& ui) {
    std::string list;
    for (const auto& s : report.skipped) {
        if (!list.empty()) list += ", ";
        list += s.kind + " " + std::to_string(s.count);
    }
    if (report.otherSkipped > 0) {
        if (!list.empty()) list += ", ";
        list += ui.say("其他 ", "others ") + std::to_string(report.otherSkipped);
    }
    return std::string(ui.say("已跳过不支持的图元：", "Skipped unsupported entities: ")) + list;
}

const char* kindName(ImportKind kind) {
    switch (kind) {
        case ImportKind::Dxf:
            return "dxf";
        case ImportKind::Plt:
            return "PLT";
        case ImportKind::Ai:
            return "ai";
        case ImportKind::Svg:
            return "svg";
    }
    return "";
}

}  // namespace

// The drawing text does not hold where a polyline or curve starts: the reader takes the end of
// the figure before it in the text, and (0, 0) for the first. The import's jumps are placed in
// placing order, before centring and from the previous layer's end, but the text walks the
// centred drawing from groups.next. So the drawing is walked once more in the text's order and a
// jump is put in front of every figure that does not start where the one before it ended; a
// first figure starting away from (0, 0) gets one from there. A jump first in a group positions
// the tool exactly as the group's positioning would, so the programs stay as they were.
void jumpToEveryStart(CDezavaduvuDoc& doc) {
    walkForJumps(doc, [](Vect&) {});
}

VectGroup* readWithLibrary(const std::string& path, double tolerance, cad::ImportReport& report) {
    return Plotvane_ImportVectGraphEx(path.c_str(), 1016, 1, tolerance, &report);
}

double importTolerance(ImportKind kind) {
    return kind == ImportKind::Dxf || kind == ImportKind::Svg ? 1e-6 : 1e-4;
}

bool importKindOf(const std::string& path, ImportKind& kind) {
    const FileFormat* f = formatOfPath(path);
    if (!f || f->kind != FileFormat::Kind::Import) return false;
    kind = f->import;
    return true;
}

bool importItems(CDezavaduvuDoc& doc, ImportKind kind, VectGroup* items,
                 const cad::ImportReport& report, Ui& ui) {
    const bool final = doc.finalImport;
    doc.finalImport = false;
    doc.textOrder = CDezavaduvuDoc::TextOrder{};
    if (!items) {
        // The file is read before anything is reset, so a file that yields nothing leaves the
        // drawing as it was.
        // The reader's reason (it names the file) goes on the next line of the same box.
        std::string text = ui.say("图像为空！", "The image is empty!");
        if (!report.error.empty()) text += "\n" + report.error;
        ui.messageBox(text, Buttons::Ok);
        ui.setStatus(0, ui.say("就绪", "Ready"));
        if (report.anySkipped()) ui.messageBox(skippedText(report, ui), Buttons::Ok);
        return false;
    }
    DrawingState& dr = doc.ws.drawing;
    ImportState& st = doc.ws.import;
    // SVG drawings are placed as DXF layers are: ordered by nearest neighbour, groups numbered.
    const bool dxf = kind == ImportKind::Dxf || kind == ImportKind::Svg;
    const double plotUnit = doc.ws.settings.plotUnit;
    // The order is worked out from the start: it only reads the items, and the check below
    // takes a while on a large drawing.
    std::optional<LayerOrders> orders;
    if (dxf) orders.emplace(items, st);
    // A DXF or SVG drawing widens the extents as it is checked (they start afresh after a pvn).
    Extents extents = dr.sourceKind == "pvn" ? Extents{} : dr.extents;
    const bool inRangeOk = kind == ImportKind::Plt
                               ? itemsInRange(items, false, [&](double v) { return v / plotUnit; })
                               : itemsInRange(
                                     items, dxf, [&](double v) { return dxf ? v : v * 25.4 / 72; },
                                     dxf ? &extents : nullptr);
    if (!inRangeOk) {
        orders.reset();
        Plotvane_DeleteChain(items);
        ui.messageBox(outOfRangeMessage(ui.chinese()), Buttons::Ok);
        ui.setStatus(0, ui.say("就绪", "Ready"));
        return false;
    }

    if (dr.sourceKind == "pvn") {
        st.groupCount = 0;
        dr.extents.reset();
        st.placeX = st.placeY = 0;
    }
    if (dxf) dr.extents = extents;
    dr.sourceKind = kindName(kind);
    bool intoCurrent = false;
    // The last import of a DXF or SVG drawing that starts the drawing afresh knows the extents,
    // and so the centre, before it places anything: its figures are converted as they are
    // placed, while they are at hand.
    const bool convertAsPlaced = final && dxf && st.groupCount == 0;
    const Point zero = zeroOf(dr.extents);
    Point textPrev{0, 0};
    if (st.groupCount == 0) {
        doc.resetGroups();
        doc.importGroups->number = dxf ? ++st.groupNumber : 0;
        intoCurrent = true;
    }
    Plotvane_DeleteChain(doc.graph->groups);
    doc.graph->groups = items;

    std::size_t layer = 0;
    forEachMember(items, [&](VectGroup& libGroup) {
        VectGroup* g = doc.importGroups;
        if (!intoCurrent) {
            g = Plotvane_NewVectGroup();
            g->number = dxf ? ++st.groupNumber : 0;
            Plotvane_ItemInsertAfter(doc.importGroups, g);
            doc.importGroups = g;
        }
        intoCurrent = false;
        GroupBuilder builder(g, st);
        if (convertAsPlaced)
            builder.convertAsPlaced(zero.x, zero.y, textPrev, doc.textOrder,
                                    static_cast<int>(layer));
        switch (kind) {
            case ImportKind::Dxf:
            case ImportKind::Svg:
                placeDxfGroup(doc, builder, libGroup, *orders, layer, ui);
                break;
            case ImportKind::Plt:
                placeInFileOrder(
                    builder, dr.extents, libGroup, [&](double v) { return v / plotUnit; }, false);
                break;
            case ImportKind::Ai:
                placeInFileOrder(
                    builder, dr.extents, libGroup, [](double v) { return v * 25.4 / 72; }, true);
                break;
        }
        builder.finish();
        ++st.groupCount;
        ++layer;
    });
    orders.reset();
    if (kind == ImportKind::Dxf) ++st.groupCount;
    // What is left of the library's result (its groups and items, the points being given back
    // already) is not read again: it goes before the drawing is built.
    Plotvane_DeleteChain(doc.graph->groups);
    doc.graph->groups = nullptr;
    if (convertAsPlaced) doc.textOrder.known = true;
    convertToDocument(doc, final, convertAsPlaced);
    // Every number was checked on the way in, so the text can always be written; should it fail
    // all the same, the document keeps no text that belongs to another drawing. A last import
    // leaves the text to its caller.
    if (!final && !writePvn(doc)) {
        doc.text.clear();
        ui.messageBox(outOfRangeMessage(ui.chinese()), Buttons::Ok);
    }
    if (report.anySkipped()) ui.messageBox(skippedText(report, ui), Buttons::Ok);
    return true;
}

bool importFile(CDezavaduvuDoc& doc, ImportKind kind, const std::string& path, Ui& ui,
                const ImportReader& reader) {
    cad::ImportReport report;
    const double tol = importTolerance(kind);
    VectGroup* items = reader ? reader(path, tol, report) : readWithLibrary(path, tol, report);
    return importItems(doc, kind, items, report, ui);
}

void convertImportedFigure(Vect& d, const Vect& f, double zx, double zy) {
    convertFigure(d, f, zx, zy);
}

void addJumpsToEveryStart(CDezavaduvuDoc& doc) {
    jumpToEveryStart(doc);
}

}  // namespace pv
