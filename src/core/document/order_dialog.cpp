#include "document/order_dialog.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>
#include <utility>

#include "base/settings.h"
#include "document/import.h"
#include "document/model.h"
#include "document/pvn.h"
#include "base/drawing_state.h"

namespace pv {

namespace {

bool isJump(const Vect& v) {
    return v.type == VECT_LINE && v.pathFlag == PATH_EMPTY;
}

int runningNumber(const Vect& v) {
    return v.segs ? v.segs->number : 0;
}

const char* failText(const Ui& ui) {
    return ui.say("自定义轨迹失败", "The custom path fails");
}

// The numbers of an order text: fields separated by ",", each a decimal number with blanks
// around it; an empty field after the last comma ends the text. False for anything else.
bool parseOrder(const std::string& text, std::vector<int>& out) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t comma = text.find(',', pos);
        if (comma == std::string::npos) comma = text.size();
        std::size_t b = pos, e = comma;
        while (b < e && text[b] == ' ') ++b;
        while (e > b && text[e - 1] == ' ') --e;
        int k = 0;
        const auto r = std::from_chars(text.data() + b, text.data() + e, k);
        if (b == e || r.ec != std::errc() || r.ptr != text.data() + e) return false;
        out.push_back(k);
        pos = comma + 1;
    }
    return true;
}

bool apart(Point p, Point q) {
    return q.x - p.x > 0.001 || p.x - q.x > 0.001 || q.y - p.y > 0.001 || p.y - q.y > 0.001;
}

// Where the tool stands, in document coordinates, when the text reaches group `g`: the end of
// the last figure before it in the walk from groups.next, or (0, 0) for the first group. Figures
// the text does not hold leave it where it was.
Point endBeforeGroup(const CDezavaduvuDoc& doc, const VectGroup* g) {
    Point prev{0, 0};
    VectGroup* first = doc.groups->next ? doc.groups->next : doc.groups;
    for (VectGroup* p = first; p && p != g;) {
        forEachMember(p->vects, [&](const Vect& f) {
            if (isJump(f)) {
                if (f.segs) prev = {f.segs->endX, f.segs->endY};
                return;
            }
            switch (f.type) {
                case VECT_LINE:
                case VECT_BEZIER:
                case VECT_CIRC:
                case VECT_ARC:
                case VECT_ELLIPSE:
                case VECT_EARC:
                    prev = figureEnd(f);
                    break;
                default:
                    break;
            }
        });
        p = p->next;
        if (p == first) break;
    }
    return prev;
}

// A copy of figure `f` (every field and every Seg); a polyline or curve becomes a cut path.
Vect* copyFigure(const Vect& f) {
    Vect* v = Plotvane_NewVect();
    v->type = f.type;
    v->clockwise = f.clockwise;
    v->a = f.a;
    v->b = f.b;
    v->rot = f.rot;
    v->cx = f.cx;
    v->cy = f.cy;
    v->r = f.r;
    v->pathFlag = (f.type == VECT_LINE || f.type == VECT_BEZIER) ? PATH_CUT : f.pathFlag;
    Seg* cur = nullptr;
    forEachMember(f.segs, [&](const Seg& s) {
        Seg* t = Plotvane_NewSeg();
        t->number = s.number;
        t->startX = s.startX;
        t->startY = s.startY;
        t->startAngle = s.startAngle;
        t->endX = s.endX;
        t->endY = s.endY;
        t->endAngle = s.endAngle;
        if (cur) {
            Plotvane_ItemInsertAfter(cur, t);
        } else {
            v->segs = t;
        }
        cur = t;
    });
    if (!v->segs) v->segs = Plotvane_NewSeg();
    return v;
}

bool drawsFigure(const Vect& f) {
    switch (f.type) {
        case VECT_LINE:
        case VECT_BEZIER:
        case VECT_CIRC:
        case VECT_ARC:
        case VECT_ELLIPSE:
        case VECT_EARC:
            return true;
        default:
            return false;
    }
}

}  // namespace

// ---- The dialog model ----

COrder::COrder(CDezavaduvuDoc& doc) : doc_(doc) {
    fillLists();
}

std::string COrder::entryText(int number) {
    return std::to_string(number) + " ";
}

void COrder::fillLists() {
    groupNumber = 0;
    itemCount = 0;
    numbers_.clear();
    before.clear();
    after.clear();
    beforeSelection = afterSelection = -1;
    const VectGroup* g = doc_.groups;
    if (!g || g->number == 0) return;
    groupNumber = g->number;
    forEachMember(g->vects, [&](const Vect& v) {
        if (!isJump(v)) numbers_.push_back(runningNumber(v));
    });
    std::sort(numbers_.begin(), numbers_.end());
    numbers_.erase(std::unique(numbers_.begin(), numbers_.end()), numbers_.end());
    if (!numbers_.empty()) itemCount = numbers_.back();
    before = numbers_;
}

void COrder::rebuildOrderText() {
    orderText.clear();
    for (int n : after) orderText += entryText(n) + ",";
    for (int n : before) orderText += entryText(n) + ",";
}

void COrder::setHighlight(std::optional<int> number) {
    if (number == highlighted_) return;
    highlighted_ = number;
    if (viewChanged) viewChanged();
}

void COrder::doubleClickBefore(int index) {
    if (index < 0 || index >= static_cast<int>(before.size())) return;
    after.push_back(before[static_cast<std::size_t>(index)]);
    before.erase(before.begin() + index);
    beforeSelection = -1;
    rebuildOrderText();
}

void COrder::allToAfter() {
    after = numbers_;
    before.clear();
    beforeSelection = afterSelection = -1;
    rebuildOrderText();
}

void COrder::moveSelected(int to) {
    const int n = static_cast<int>(after.size());
    const int from = afterSelection;
    if (n == 0 || from < 0 || from >= n || to < 0 || to >= n || to == from) return;
    const int number = after[static_cast<std::size_t>(from)];
    after.erase(after.begin() + from);
    after.insert(after.begin() + to, number);
    afterSelection = to;
    rebuildOrderText();
}

void COrder::moveUp() {
    moveSelected(afterSelection - 1);
}
void COrder::moveDown() {
    moveSelected(afterSelection + 1);
}
void COrder::moveTop() {
    moveSelected(0);
}
void COrder::moveBottom() {
    moveSelected(static_cast<int>(after.size()) - 1);
}

void COrder::reverse() {
    std::reverse(after.begin(), after.end());
    if (afterSelection >= 0) afterSelection = static_cast<int>(after.size()) - 1 - afterSelection;
    rebuildOrderText();
}

void COrder::reset() {
    before = numbers_;
    after.clear();
    beforeSelection = afterSelection = -1;
    rebuildOrderText();
    setHighlight(std::nullopt);
}

void COrder::nextLayer() {
    if (!doc_.groups) return;
    if (doc_.groups->next) doc_.groups = doc_.groups->next;
    fillLists();
    orderText.clear();
    highlighted_.reset();
    if (viewChanged) viewChanged();
}

void COrder::previousLayer() {
    if (!doc_.groups) return;
    if (doc_.groups->prev) doc_.groups = doc_.groups->prev;
    fillLists();
    orderText.clear();
    highlighted_.reset();
    if (viewChanged) viewChanged();
}

void COrder::selectBefore(int index) {
    if (index < 0 || index >= static_cast<int>(before.size())) {
        beforeSelection = -1;
        return;
    }
    beforeSelection = index;
    setHighlight(before[static_cast<std::size_t>(index)]);
}

void COrder::selectAfter(int index) {
    if (index < 0 || index >= static_cast<int>(after.size())) {
        afterSelection = -1;
        return;
    }
    afterSelection = index;
    setHighlight(after[static_cast<std::size_t>(index)]);
}

// ---- Applying an order ----

bool ApplyOrder(CDezavaduvuDoc& doc, const std::string& orderText, Ui& ui) {
    auto fail = [&ui] {
        ui.messageBox(failText(ui), Buttons::Ok);
        return false;
    };
    VectGroup* g = doc.groups;
    if (!g || !doc.importGroups || g->number == 0) return fail();
    VectGroup* source = nullptr;
    forEachMember(doc.importGroups, [&](VectGroup& f) {
        if (!source && f.number == g->number) source = &f;
    });
    if (!source) return fail();

    // Every figure of the layer is placed exactly once, or nothing is done: a figure left out
    // would be lost, a number named twice would draw a figure twice.
    std::vector<int> numbers;
    if (!parseOrder(orderText, numbers)) return fail();
    std::vector<const Vect*> figures;
    forEachMember(source->vects, [&](const Vect& f) {
        if (!isJump(f)) figures.push_back(&f);
    });
    if (numbers.size() != figures.size()) return fail();
    // Figures by number (ring order among equal numbers), so that a layer of many figures is
    // matched in n log n, not by a walk per number.
    std::vector<std::pair<int, std::size_t>> byNumber;
    byNumber.reserve(figures.size());
    for (std::size_t i = 0; i < figures.size(); ++i)
        byNumber.push_back({runningNumber(*figures[i]), i});
    std::sort(byNumber.begin(), byNumber.end());
    std::unordered_map<int, std::size_t> nextOf;  // number -> its next unplaced entry
    std::vector<const Vect*> chosen;
    chosen.reserve(figures.size());
    for (int k : numbers) {
        auto it = nextOf.find(k);
        const std::size_t pos =
            it != nextOf.end()
                ? it->second
                : static_cast<std::size_t>(std::lower_bound(byNumber.begin(), byNumber.end(),
                                                            std::pair{k, std::size_t{0}}) -
                                           byNumber.begin());
        if (pos == byNumber.size() || byNumber[pos].first != k) return fail();
        chosen.push_back(figures[byNumber[pos].second]);
        nextOf[k] = pos + 1;
    }

    // The new layer is built aside and linked in only when complete. Its jumps start from where
    // the text leaves the tool before this layer, so that the pvn text holds every figure's start.
    const DrawingState& dr = doc.ws.drawing;
    const double zx = dr.zeroX, zy = dr.zeroY;
    const Point docPrev = endBeforeGroup(doc, g);
    Point prev{docPrev.x + zx, docPrev.y + zy};
    VectGroup* rebuilt = Plotvane_NewVectGroup();
    rebuilt->number = source->number;
    Vect* last = nullptr;
    auto append = [&](Vect* v) {
        if (last) {
            Plotvane_ItemInsertAfter(last, v);
        } else {
            rebuilt->vects = v;
        }
        last = v;
    };
    for (const Vect* f : chosen) {
        if (drawsFigure(*f)) {
            const Point s = figureStart(*f);
            if (apart(prev, s)) {
                Vect* jump = Plotvane_NewVect();
                jump->type = VECT_LINE;
                jump->pathFlag = PATH_EMPTY;
                jump->segs = Plotvane_NewSeg();
                jump->segs->startX = prev.x;
                jump->segs->startY = prev.y;
                jump->segs->endX = s.x;
                jump->segs->endY = s.y;
                append(jump);
            }
            prev = figureEnd(*f);
        }
        append(copyFigure(*f));
    }

    // The document's group, converted as the import converts.
    VectGroup* shown = Plotvane_NewVectGroup();
    shown->number = rebuilt->number;
    Vect* cur = nullptr;
    forEachMember(rebuilt->vects, [&](const Vect& f) {
        Vect* d = Plotvane_NewVect();
        d->segs = Plotvane_NewSeg();
        convertImportedFigure(*d, f, zx, zy);
        if (cur) {
            Plotvane_ItemInsertAfter(cur, d);
        } else {
            shown->vects = d;
        }
        cur = d;
    });

    // Both take the places of the groups they replace; the import ring keeps its cursor (a
    // later import appends after it) unless it rested on the replaced group.
    Plotvane_ItemInsertAfter(source, rebuilt);
    if (doc.importGroups == source) doc.importGroups = rebuilt;
    Plotvane_ItemDelete(source);
    Plotvane_ItemInsertAfter(g, shown);
    doc.groups = shown;
    Plotvane_ItemDelete(g);

    // The layer after this one may have started where this one used to end.
    addJumpsToEveryStart(doc);
    if (!writePvn(doc)) ui.messageBox(outOfRangeMessage(ui.chinese()), Buttons::Ok);
    return true;
}

}  // namespace pv
