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
#include "document/model.h"
#include "document/order.h"
#include "document/pvn.h"
#include "base/drawing_state.h"
#include "platform/tasks/tasks.h"

namespace pv {

namespace detail {
std::size_t orderHelperItems = 4096;
}  // namespace detail

namespace {

// Library radians to the program's degrees, as the program has always converted them.
double libDegrees(double radians) {
    return radians * 180 / 3.1415926;
}

// True when a whole-degree truncation of `deg` is exactly `whole` (no int conversion, so any
// value the library delivers is safe).
bool truncatesTo(double deg, double whole) {
    return std::trunc(deg) == whole;
}

// Library box of an item: a,b lower-left; cx,cy upper-right.
struct Box {
    double left, bottom, right, top;
    double width() const { return right - left; }
    double height() const { return top - bottom; }
};
Box boxOf(const Vect& item) {
    return {item.a, item.b, item.cx, item.cy};
}

bool isSquare(const Box& box) {
    return std::fabs(box.width() - box.height()) <= 0.001;
}

// Rotation of an ellipse in the model (degrees) from the library's rotation (radians).
double modelRotation(double libRot) {
    const double r = libDegrees(libRot);
    return (0 < r && r <= 180) ? 180 - r : -r;
}

// First-Seg angles (degrees) of the elliptic arc made from library start H and sweep E (degrees).
void earcAngles(double H, double E, double& start, double& end) {
    if (E < 0) {
        start = 360 - H;
        end = start - E;
    } else {
        end = 360 - H;
        start = end + E;
    }
}

bool isFullEllipse(const Vect& item) {
    if (!item.segs) return false;
    return truncatesTo(libDegrees(item.segs->startAngle), 360) &&
           truncatesTo(libDegrees(item.segs->endAngle), -360);
}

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

// Order candidate of a library item. It reads only the item and the ends of its Segs.
OrderCandidate dxfCandidate(const Vect& item) {
    OrderCandidate c;
    const Box box = boxOf(item);
    switch (Plotvane_GetItemType(&item)) {
        case VECT_LINE:
        case VECT_BEZIER:
            if (item.segs) {
                const Seg* last = lastMember(item.segs);
                c = {item.segs->startX, item.segs->startY, last->endX, last->endY};
            }
            break;
        case VECT_CIRC: {
            const double y = box.bottom + box.height() * 0.5;
            c = {box.left, y, box.left, y};
            break;
        }
        case VECT_ELLIPTIC: {
            const double s = item.segs ? item.segs->startAngle : 0;
            const double sweep = item.segs ? item.segs->endAngle : 0;
            if (isSquare(box)) {
                const double r = box.width() / 2;
                const double x0 = box.left + r, y0 = box.bottom + r;
                const double e = s + sweep;
                c = {x0 + r * std::cos(s), y0 - r * std::sin(s), x0 + r * std::cos(e),
                     y0 - r * std::sin(e)};
                break;
            }
            const double a = box.width() / 2;
            const double x0 = box.left + a, y0 = box.bottom + box.height() / 2;
            if (isFullEllipse(item)) {
                const double rdeg = libDegrees(item.rot);
                const double R = item.rot;
                if (-90 <= rdeg && rdeg <= 90) {
                    c.sx = x0 - a * std::cos(R);
                    c.sy = y0 + a * std::sin(R);
                } else {
                    c.sx = x0 + a * std::cos(R);
                    c.sy = y0 - a * std::sin(R);
                }
                c.ex = c.sx;
                c.ey = c.sy;
            } else {
                // An elliptic arc starts and ends where the angles it is converted with say, so
                // that a chain of arcs is followed like a polyline.
                const double b = box.height() / 2;
                const double rot = modelRotation(item.rot);
                double t0 = 0, t1 = 0;
                earcAngles(libDegrees(s), libDegrees(sweep), t0, t1);
                const Point p = ellipsePoint(x0, y0, a, b, rot, t0);
                const Point q = ellipsePoint(x0, y0, a, b, rot, t1);
                c = {p.x, p.y, q.x, q.y};
            }
            break;
        }
        default:
            break;
    }
    return c;
}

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

// The nearest-neighbour order of the layers of a DXF or SVG import. Working it out reads the
// library's items and numbers them in pathFlag, which nothing else reads meanwhile (the importing
// thread widens the extents from the same items), so for a large drawing it runs beside the
// importing thread, which places the figures already chosen; the choices are handed over in
// batches. Two threads share it: one gathers a layer's candidates and builds their search tree
// while the other chooses in the layer before (only the choosing depends on where the layer
// before ended). The choices are the same either way: each layer starts where the one before it
// ended, as the placing does.
class LayerOrders {
public:
    struct Step {
        int index;  // of the item in the layer's ring
        OrderCandidate c;
    };

    explicit LayerOrders(VectGroup* groups, const ImportState& st)
        : x_(st.orderX), y_(st.orderY), passes_(st.orderPasses) {
        std::size_t count = 0;
        forEachMember(groups, [&](VectGroup& g) {
            layers_.emplace_back();
            layers_.back().group = &g;
            for (const Vect* v = g.vects; v && count < detail::orderHelperItems; v = v->next) {
                ++count;
                if (v->next == g.vects) break;
            }
        });
        if (count < detail::orderHelperItems) return;
        // Set before the helpers start: they read it too.
        threaded_ = true;
        if (!chooser_.start([this] {
                for (std::size_t k = 0; k < layers_.size(); ++k)
                    if (!choose(k)) return;
            })) {
            // No second thread: each layer is ordered when it is placed.
            threaded_ = false;
            return;
        }
        if (!preparer_.start([this] {
                for (std::size_t k = 0; k < layers_.size(); ++k)
                    if (!prepare(k, true)) return;
            })) {
            // No third: the chooser prepares each layer itself.
            std::lock_guard<std::mutex> lock(m_);
            alone_ = true;
            ready_.notify_all();
        }
    }
    ~LayerOrders() {
        {
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
            ready_.notify_all();
        }
        // Their failures were kept for the placing thread (guarded()).
        preparer_ = tasks::Thread();
        chooser_ = tasks::Thread();
    }
    LayerOrders(const LayerOrders&) = delete;
    LayerOrders& operator=(const LayerOrders&) = delete;

    // The items of layer k in ring order; a placed item's entry is to be set to null.
    std::vector<Vect*>& items(std::size_t k) {
        Layer& l = layers_[k];
        if (!threaded_) {
            if (!l.published) {
                prepare(k, false);
                choose(k);
            }
            return l.items;
        }
        std::unique_lock<std::mutex> lock(m_);
        ready_.wait(lock, [&] { return l.published || error_; });
        if (error_) std::rethrow_exception(error_);
        return l.items;
    }

    // The j-th choice of layer k; false when the layer has no more.
    bool step(std::size_t k, std::size_t j, Step& out) {
        Layer& l = layers_[k];
        if (j >= l.seen) {
            if (threaded_) {
                std::unique_lock<std::mutex> lock(m_);
                ready_.wait(lock, [&] { return l.ready > j || l.done || error_; });
                if (error_) std::rethrow_exception(error_);
                l.seen = l.ready;
            } else {
                l.seen = l.ready;
            }
            if (j >= l.seen) return false;
        }
        out = l.steps[j];
        return true;
    }

    // The j-th choice of layer k when it is already known here (no waiting), else null: for
    // fetching the items to come ahead of their turn.
    const Step* ahead(std::size_t k, std::size_t j) const {
        const Layer& l = layers_[k];
        return j < l.seen ? &l.steps[j] : nullptr;
    }

private:
    static constexpr std::size_t kBatch = 1024;

    struct Layer {
        VectGroup* group = nullptr;
        std::vector<Vect*> items;
        std::unique_ptr<NearestOrder> order;  // from preparing to the end of choosing
        std::vector<Step> steps;
        std::size_t ready = 0;  // choices handed over
        std::size_t seen = 0;   // of those, known to the placing thread
        bool published = false, done = false;
    };

    // Runs `body`; false when asked to stop or when it failed (the failure is kept for the
    // placing thread, or thrown on when there are no helpers).
    template <class F>
    bool guarded(F&& body) {
        if (!threaded_) {
            body();
            return true;
        }
        try {
            return body();
        } catch (...) {
            std::lock_guard<std::mutex> lock(m_);
            if (!error_) error_ = std::current_exception();
            ready_.notify_all();
            return false;
        }
    }

    // Gathers the candidates of layer k and builds their tree; the items are then published.
    // On the preparing thread (`waitTurn`) a layer is prepared at most one ahead of the one being
    // chosen in, so that only two trees are held at a time.
    bool prepare(std::size_t k, bool waitTurn) {
        return guarded([&] {
            if (threaded_ && waitTurn) {
                std::unique_lock<std::mutex> lock(m_);
                ready_.wait(lock, [&] { return stop_ || k <= choosing_ + 1; });
                if (stop_) return false;
            }
            Layer& l = layers_[k];
            std::vector<Vect*> items;
            std::vector<OrderCandidate> cands;
            forEachMember(l.group->vects, [&](Vect& item) {
                items.push_back(&item);
                item.pathFlag = static_cast<std::int32_t>(items.size());
                cands.push_back(dxfCandidate(item));
            });
            auto order = std::make_unique<NearestOrder>(std::move(cands));
            std::vector<Step> steps(static_cast<std::size_t>(order->size()));
            if (threaded_) {
                std::lock_guard<std::mutex> lock(m_);
                if (stop_) return false;
                l.items = std::move(items);
                l.order = std::move(order);
                l.steps = std::move(steps);
                l.published = true;
                ready_.notify_all();
            } else {
                l.items = std::move(items);
                l.order = std::move(order);
                l.steps = std::move(steps);
                l.published = true;
            }
            return true;
        });
    }

    // Chooses the figures of layer k one after another, from where the layer before ended.
    bool choose(std::size_t k) {
        return guarded([&] {
            Layer& l = layers_[k];
            if (threaded_) {
                std::unique_lock<std::mutex> lock(m_);
                choosing_ = k;
                ready_.notify_all();
                ready_.wait(lock, [&] { return stop_ || alone_ || l.published || error_; });
                if (stop_ || error_) return false;
                if (!l.published) {
                    // No preparing thread: prepared here.
                    lock.unlock();
                    if (!prepare(k, false)) return false;
                }
            }
            NearestOrder& order = *l.order;
            std::size_t n = 0;
            for (int pass = 0; pass < order.size(); ++pass) {
                const int i = order.choose(x_, y_, passes_ == 0);
                if (i < 0) break;
                const OrderCandidate& c = order.candidate(i);
                l.steps[n++] = {i, c};
                x_ = c.ex;
                y_ = c.ey;
                order.take(i);
                ++passes_;
                if (threaded_ && n % kBatch == 0) {
                    std::lock_guard<std::mutex> lock(m_);
                    if (stop_) return false;
                    l.ready = n;
                    ready_.notify_all();
                }
            }
            // The tree is not needed any more; the placing thread keeps the choices.
            std::unique_ptr<NearestOrder> spent;
            if (threaded_) {
                std::lock_guard<std::mutex> lock(m_);
                spent = std::move(l.order);
                l.ready = n;
                l.done = true;
                ready_.notify_all();
            } else {
                spent = std::move(l.order);
                l.ready = n;
                l.done = true;
            }
            return true;
        });
    }

    double x_, y_;  // end of the last choice
    int passes_;
    std::vector<Layer> layers_;  // sized before the helpers start
    std::mutex m_;
    std::condition_variable ready_;
    bool stop_ = false;
    bool alone_ = false;        // the chooser runs without a preparer
    std::size_t choosing_ = 0;  // layer the chooser is at
    std::exception_ptr error_;
    bool threaded_ = false;  // the layers are ordered by the helpers
    tasks::Thread chooser_, preparer_;
};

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

bool refuseSpecialFile(const std::string& path, Ui& ui) {
    if (!isSpecialFile(path)) return false;
    ui.messageBox(ui.say("打开文件失败", "Failed to open file") + ("\n" + specialFileReason(path)),
                  Buttons::Ok);
    return true;
}

bool importFile(CDezavaduvuDoc& doc, ImportKind kind, const std::string& path, Ui& ui,
                const ImportReader& reader) {
    cad::ImportReport report;
    const double tol = importTolerance(kind);
    VectGroup* items = reader ? reader(path, tol, report) : readWithLibrary(path, tol, report);
    return importItems(doc, kind, items, report, ui);
}

std::string CSetUnit::check(const Ui& ui) {
    double v = 0;
    if (!parseNumber(valueText, v) || !std::isfinite(v)) return enterNumberText(ui.chinese());
    if (v <= 0) return ui.say("请输入一个大于0的数字。", "Please enter a number greater than 0.");
    if (!plotUnitUsable(v)) return enterNumberText(ui.chinese());  // so small that dividing overflows
    value = v;
    return {};
}

void askPlotUnit(Settings& settings, Ui& ui) {
    CSetUnit dialog;
    if (!ui.runDialog(dialog)) return;
    // A zero, negative, tiny or non-finite divisor would turn coordinates into inf or NaN.
    if (!plotUnitUsable(dialog.value)) return;
    settings.plotUnit = dialog.value;
}

bool importPath(CDezavaduvuDoc& doc, const std::string& path, Ui& ui, const ImportReader& reader) {
    ImportKind kind{};
    if (!importKindOf(path, kind)) {
        ui.messageBox(ui.say("打开文件失败", "Failed to open file"), Buttons::Ok);
        return false;
    }
    // A pipe or a device would hold the reading up for ever, or feed it without end; it is
    // refused before the unit dialog and before anything changes.
    if (refuseSpecialFile(path, ui)) return false;
    if (formatOfPath(path)->units == FileFormat::Units::PlotUnit) askPlotUnit(doc.ws.settings, ui);
    DrawingState& dr = doc.ws.drawing;
    std::string previous = dr.sourcePath;
    std::error_code ec;
    const auto full = std::filesystem::absolute(path, ec);
    dr.sourcePath = ec ? path : full.string();
    if (importFile(doc, kind, path, ui, reader)) return true;
    dr.sourcePath = std::move(previous);
    return false;
}

std::string importFilterText(const Ui& ui) {
    return ui.say(
        "AutoCad图形交换文件(*.dxf)|*.dxf|HPGL Plotter文件(*.PLT)|*.PLT|Adobe "
        "Illustratro文件(*.ai)|*.ai|SVG矢量图形文件(*.svg)|*.svg|所有文件(*.*)|*.*||",
        "AutoCad Graphics Interchange File(*.dxf)|*.dxf|HPGL Plotter File(*.PLT)|*.PLT|"
        "Adobe Illustratro File(*.ai)|*.ai|Scalable Vector Graphics File(*.svg)|*.svg|"
        "All File(*.*)|*.*||");
}

std::optional<std::string> askImportFile(Workspace& ws, Ui& ui,
                                         const std::function<void()>& resetView) {
    if (resetView) resetView();
    ws.run.simulating = false;
    ws.run.redrawEnabled = true;

    FileDialog dialog;
    dialog.filter = importFilterText(ui);
    ImportState& st = ws.import;
    dialog.filterIndex = st.importFilter + 1;
    auto path = ui.fileDialog(dialog);
    if (!path) return path;
    st.importFilter =
        dialog.filterIndex >= 1 && dialog.filterIndex <= 5 ? dialog.filterIndex - 1 : 0;
    ui.setStatus(0, ui.say("正在加载...请稍后...", "Being loaded...Please later..."));
    return path;
}

void importCommand(CDezavaduvuDoc& doc, Ui& ui, const std::function<void()>& resetView,
                   const ImportReader& reader) {
    const auto path = askImportFile(doc.ws, ui, resetView);
    if (!path) return;
    importPath(doc, *path, ui, reader);
    ui.requestRepaint();
}

void convertImportedFigure(Vect& d, const Vect& f, double zx, double zy) {
    convertFigure(d, f, zx, zy);
}

void addJumpsToEveryStart(CDezavaduvuDoc& doc) {
    jumpToEveryStart(doc);
}

}  // namespace pv
