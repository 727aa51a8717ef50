// DXF reader: one pass over the tags collects the model space and the block definitions; the
// model space is then expanded (inserts resolved) into the library's items, one group per layer.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "../read_limits.h"
#include "cad/bulk_memory.h"
#include "cad/import.h"
#include "geom.h"
#include "items.h"
#include "spline.h"
#include "tags.h"
#include "tasks.h"
#include "text.h"

namespace cad {

namespace detail {
std::size_t dxfTwoThreadBytes = std::size_t{4} << 20;
std::atomic<long long> dxfTwoThreadReads{0};
}  // namespace detail

namespace {

using dxf::P2;
using dxf::Tag;
using dxf::TagReader;
using dxf::V3;
using dxf::Xform;

// Bounds that keep a hostile or broken file from exhausting the machine. The items made are
// charged to the memory budget of limits.h and never exceed kMaxSegs Segs in all (the reader's
// absolute cap); entities and insert copies visited while expanding are bounded too, since an
// array of blocks that draw nothing makes no item but still takes time. An insert's expansion is
// counted before it is done: what does not fit is left out and reported.
constexpr std::size_t kMaxSegs = 8'000'000;
constexpr int kMaxNesting = 32;  // inserts inside inserts
long long visitBudget(std::size_t bytes) {
    return std::clamp<long long>(static_cast<long long>(bytes) * 4, 1'000'000, 16'000'000);
}
constexpr long long kCostCap = 1LL << 62;  // expansion costs saturate here

long long addCost(long long a, long long b) {
    return a >= kCostCap - b ? kCostCap : a + b;
}
long long mulCost(long long a, long long b) {
    return (b != 0 && a >= kCostCap / b) ? kCostCap : a * b;
}

enum class Kind : std::uint8_t {
    Line,
    LwPolyline,
    Polyline2d,
    Polyline3d,
    Arc,
    Circle,
    Ellipse,
    Spline,
    Insert,
    Skipped
};

struct Entity {
    Kind kind = Kind::Skipped;
    bool closed = false;
    bool tailVerts = false;  // vertices in the pool of the model space's second half
    int layer = 0;
    V3 a, b;                // LINE ends; centre (and ELLIPSE major axis); INSERT point and scales
    double r = 0;           // radius, ELLIPSE ratio, INSERT rotation (degrees)
    double s0 = 0, s1 = 0;  // ARC angles (degrees), ELLIPSE parameters (radians)
    double elevation = 0;
    V3 normal{0, 0, 1};
    std::uint32_t off = 0, count = 0;  // vertices in the pool
    int ref = -1;                      // INSERT: block; SPLINE: spline; skipped: name
    int cols = 1, rows = 1;
    double colSpacing = 0, rowSpacing = 0;
};

struct Block {
    std::string key;  // upper case name
    V3 base;
    std::vector<Entity> body;
};

std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
}

double finiteOr(double v, double fallback) {
    return std::isfinite(v) ? v : fallback;
}

std::string_view trimLine(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// A name an entity of the model space can start with (not a section mark, nor a part of a
// POLYLINE).
bool startsEntity(std::string_view name) {
    if (name.empty() || name.front() < 'A' || name.front() > 'Z') return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return name != "VERTEX" && name != "SEQEND" && name != "ENDSEC" && name != "SECTION" &&
           name != "EOF" && name != "BLOCK" && name != "ENDBLK";
}

// Where the model space of a large ASCII file can be cut in two: the start of a "0" line that is
// followed by an entity's name, about half way through the ENTITIES section. 0 when there is no
// such place nearby. The place is only a guess (a value line could look the same in a damaged
// file); the reader checks that reading from the start arrives there.
std::size_t splitPoint(std::string_view bytes) {
    if (bytes.size() < detail::dxfTwoThreadBytes ||
        bytes.substr(0, dxf::kBinarySentinel.size()) == dxf::kBinarySentinel)
        return 0;
    const std::size_t section = bytes.find("ENTITIES");
    if (section == std::string_view::npos) return 0;
    const std::size_t from = section + (bytes.size() - section) / 2;
    const std::size_t limit = std::min(bytes.size(), from + (std::size_t{1} << 20));
    std::size_t nl = bytes.find('\n', from);
    while (nl != std::string_view::npos && nl < limit) {
        const std::size_t start = nl + 1;
        const std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) return 0;
        if (trimLine(bytes.substr(start, end - start)) == "0") {
            const std::size_t nameEnd = bytes.find('\n', end + 1);
            if (nameEnd == std::string_view::npos) return 0;
            if (startsEntity(trimLine(bytes.substr(end + 1, nameEnd - end - 1)))) return start;
        }
        nl = end;
    }
    return 0;
}

class Reader {
public:
    Reader(std::string_view bytes, const ReadOptions& options, ImportReport& report)
        : tags_(bytes),
          report_(report),
          sink_(kMaxSegs),
          storeBudget_(itemBudget(bytes.size()) / 2),
          maxVisits_(visitBudget(bytes.size())) {
        tolerance_ =
            options.tolerance > 0 && std::isfinite(options.tolerance) ? options.tolerance : 1e-6;
        layerId("0");
        // Room for the model space as a file of this size usually holds it (a few hundred bytes
        // an entity), so that the list is not moved as it grows; never more than the entities
        // may take. Room not filled costs no memory.
        model_.reserve(std::min(bytes.size() / 128, storeBudget_ / sizeof(Entity)));
        // Likewise the vertices (three numbers of at least a few bytes each), so that the pool is
        // never moved to a larger block while the file is read.
        pool_.reserve(std::min(bytes.size() / 16, storeBudget_ / sizeof(double)));
        preferLargePages(model_.data(), model_.capacity() * sizeof(Entity));
        preferLargePages(pool_.data(), pool_.capacity() * sizeof(double));
    }

    // The pass over the tags, then the drawing built from what it collected.
    void readTags();
    // The bytes are read no more: the caller's bytesDone is told (once).
    void bytesDone(const ReadOptions& options);
    VectGroup* build();
    // The pass over the tags with the model space from byte `mid` on (where an entity's "0" tag
    // starts) read on a second thread at the same time. False when the file turns out not to
    // allow it; the reader is then spent and the file is to be read again in one pass.
    bool readInTwo(std::size_t mid, const ReadOptions& options);

private:
    enum class Section { None, Header, Blocks, Entities, Other };
    // Takes over what `tail`, which read the model space after this reader's part, collected.
    void adopt(Reader& tail);

    // --- reading ---
    void readHeader();
    void readBlockHead();
    void readEntity(std::string_view name, std::vector<Entity>& body);
    bool common(const Tag& t, Entity& e);
    void readPolyline(Entity& e);
    void skipToNextEntity();
    int layerId(std::string_view raw);
    int skipId(std::string_view name);

    // --- expanding ---
    void expand(const std::vector<Entity>& body, const Xform& x, int inheritLayer, int depth);
    void emit(const Entity& e, const Xform& x, int layer, int depth);
    void emitPolyline(const Entity& e, const Xform& x, int layer);
    const std::vector<V3>& bezierOf(int spline);
    long long blockCost(int id);
    long long entityCost(const Entity& e);
    int blockOf(const Entity& e) const;
    std::size_t stored() const;

    TagReader tags_;
    ImportReport& report_;
    Section section_ = Section::None;
    bool sawSection_ = false;
    bool tail_ = false;     // reads the model space from the middle of the file on
    bool invalid_ = false;  // as the tail: met what only a reader from the start can take
    dxf::ItemSink sink_;
    dxf::TextDecoder decoder_;
    double tolerance_;
    int tagCount_ = 0;
    bool sawEof_ = false;
    bool bytesGone_ = false;
    std::string brokenAt_;  // where the tags broke off, kept when the bytes go

    std::vector<Entity> model_;
    std::vector<Block> blocks_;
    std::unordered_map<std::string, int> blockIds_;
    std::vector<std::string> lateNames_;  // inserts met before their block
    int currentBlock_ = -1;
    std::vector<double> pool_;
    // The model space read on the second thread, expanded after model_; its polylines' vertices
    // are in tailPool_.
    std::vector<Entity> tailModel_;
    std::vector<double> tailPool_;
    std::vector<dxf::SplineData> splines_;
    std::vector<std::vector<V3>> bezierCache_;
    std::vector<bool> bezierDone_;

    std::unordered_map<std::string, int> layerIds_;
    std::vector<std::string> layerRaw_;
    std::string lastLayerRaw_;
    int lastLayer_ = 0;
    std::vector<std::string> skipNames_;
    std::unordered_map<std::string, int> skipIds_;
    std::vector<char> active_;          // blocks being expanded, to stop self-insertion
    std::vector<long long> blockCost_;  // -1 unknown, -2 being counted
    std::size_t storeBudget_;           // bytes the entities read may take
    std::size_t splineBytes_ = 0;
    bool storeFull_ = false;
    long long notStored_ = 0;
    std::size_t entitiesRead_ = 0;
    std::size_t modelRead_ = 0;  // model-space entities, kept or not
    long long maxVisits_;
    long long visits_ = 0;
    long long cut_ = 0;  // entities and copies left out by the limits

    bool room() const { return sink_.open() && visits_ < maxVisits_; }
};

int Reader::layerId(std::string_view raw) {
    if (raw == lastLayerRaw_ && !layerRaw_.empty()) return lastLayer_;
    std::string key = upper(raw);
    auto it = layerIds_.find(key);
    int id;
    if (it == layerIds_.end()) {
        id = static_cast<int>(layerRaw_.size());
        layerIds_.emplace(std::move(key), id);
        layerRaw_.emplace_back(raw);
    } else {
        id = it->second;
    }
    lastLayerRaw_.assign(raw);
    lastLayer_ = id;
    return id;
}

int Reader::skipId(std::string_view name) {
    auto [it, fresh] = skipIds_.try_emplace(std::string(name), static_cast<int>(skipNames_.size()));
    if (fresh) skipNames_.emplace_back(name);
    return it->second;
}

// Bytes the entities read so far hold.
std::size_t Reader::stored() const {
    std::size_t n = model_.size() + tailModel_.size();
    for (const Block& b : blocks_) n += b.body.size();
    return n * sizeof(Entity) + (pool_.size() + tailPool_.size()) * sizeof(double) + splineBytes_;
}

void Reader::skipToNextEntity() {
    Tag t;
    while (tags_.next(t)) {
        if (t.code == 0) {
            tags_.pushBack();
            return;
        }
    }
}

void Reader::readHeader() {
    Tag t;
    std::string var;
    while (tags_.next(t)) {
        ++tagCount_;
        if (t.code == 0) {
            tags_.pushBack();
            return;
        }
        if (t.code == 9) {
            var = std::string(t.trimmed());
        } else if (var == "$ACADVER" && t.code == 1) {
            std::string v = upper(t.trimmed());
            if (v.size() >= 6 && v.rfind("AC", 0) == 0 && v >= "AC1021") decoder_.setUtf8(true);
        } else if (var == "$DWGCODEPAGE" && t.code == 3) {
            decoder_.setCodePage(t.trimmed());
        }
    }
}

void Reader::readBlockHead() {
    Block b;
    Tag t;
    while (tags_.next(t)) {
        ++tagCount_;
        if (t.code == 0) {
            tags_.pushBack();
            break;
        }
        switch (t.code) {
            case 2:
                b.key = upper(t.trimmed());
                break;
            case 3:
                if (b.key.empty()) b.key = upper(t.trimmed());
                break;
            case 10:
                b.base.x = finiteOr(t.real(), 0);
                break;
            case 20:
                b.base.y = finiteOr(t.real(), 0);
                break;
            case 30:
                b.base.z = finiteOr(t.real(), 0);
                break;
            default:
                break;
        }
    }
    currentBlock_ = static_cast<int>(blocks_.size());
    // A second definition of the same name is kept but never used: the first one stands.
    blockIds_.emplace(b.key, currentBlock_);
    blocks_.push_back(std::move(b));
}

// Tags every entity may carry. True when the tag was one of them.
bool Reader::common(const Tag& t, Entity& e) {
    switch (t.code) {
        case 8:
            e.layer = layerId(t.trimmed());
            return true;
        case 210:
            e.normal.x = t.real();
            return true;
        case 220:
            e.normal.y = t.real();
            return true;
        case 230:
            e.normal.z = t.real();
            return true;
        default:
            return false;
    }
}

void Reader::readEntity(std::string_view name, std::vector<Entity>& body) {
    Entity e;
    e.layer = 0;
    bool paper = false, invisible = false;
    Kind kind;
    if (name == "LINE")
        kind = Kind::Line;
    else if (name == "LWPOLYLINE")
        kind = Kind::LwPolyline;
    else if (name == "POLYLINE")
        kind = Kind::Polyline2d;
    else if (name == "ARC")
        kind = Kind::Arc;
    else if (name == "CIRCLE")
        kind = Kind::Circle;
    else if (name == "ELLIPSE")
        kind = Kind::Ellipse;
    else if (name == "SPLINE")
        kind = Kind::Spline;
    else if (name == "INSERT")
        kind = Kind::Insert;
    else
        kind = Kind::Skipped;
    e.kind = kind;
    if (kind == Kind::Insert) e.b = {1, 1, 1};

    dxf::SplineData spline;
    std::string blockName;
    int polyFlags = 0;
    Tag t;
    while (tags_.next(t)) {
        ++tagCount_;
        if (t.code == 0) {
            tags_.pushBack();
            break;
        }
        if (common(t, e)) continue;
        if (t.code == 67) {
            paper = t.integer() == 1;
            continue;
        }
        if (t.code == 60) {
            invisible = t.integer() == 1;
            continue;
        }
        switch (kind) {
            case Kind::Line:
            case Kind::Arc:
            case Kind::Circle:
            case Kind::Ellipse:
                switch (t.code) {
                    case 10:
                        e.a.x = t.real();
                        break;
                    case 20:
                        e.a.y = t.real();
                        break;
                    case 30:
                        e.a.z = t.real();
                        break;
                    case 11:
                        e.b.x = t.real();
                        break;
                    case 21:
                        e.b.y = t.real();
                        break;
                    case 31:
                        e.b.z = t.real();
                        break;
                    case 40:
                        e.r = t.real();
                        break;
                    case 41:
                        e.s0 = t.real();
                        break;
                    case 42:
                        e.s1 = t.real();
                        break;
                    case 50:
                        e.s0 = t.real();
                        break;
                    case 51:
                        e.s1 = t.real();
                        break;
                    default:
                        break;
                }
                break;
            case Kind::LwPolyline:
                switch (t.code) {
                    case 10:
                        pool_.push_back(t.real());
                        pool_.push_back(0);
                        pool_.push_back(0);
                        if (e.count == 0) e.off = static_cast<std::uint32_t>(pool_.size() - 3);
                        ++e.count;
                        break;
                    case 20:
                        if (e.count) pool_[pool_.size() - 2] = t.real();
                        break;
                    case 42:
                        if (e.count) pool_.back() = t.real();
                        break;
                    case 38:
                        e.elevation = t.real();
                        break;
                    case 70:
                        e.closed = (t.integer() & 1) != 0;
                        break;
                    default:
                        break;
                }
                break;
            case Kind::Polyline2d:
                switch (t.code) {
                    case 30:
                        e.elevation = t.real();
                        break;
                    case 70:
                        polyFlags = static_cast<int>(t.integer());
                        break;
                    default:
                        break;
                }
                break;
            case Kind::Spline:
                switch (t.code) {
                    case 70: {
                        auto f = t.integer();
                        spline.closed = (f & 1) != 0;
                        break;
                    }
                    case 71:
                        spline.degree = static_cast<int>(t.integer());
                        break;
                    case 40:
                        spline.knots.push_back(t.real());
                        break;
                    case 41:
                        spline.weights.push_back(t.real());
                        break;
                    case 10:
                        spline.control.push_back({t.real(), 0, 0});
                        break;
                    case 20:
                        if (!spline.control.empty()) spline.control.back().y = t.real();
                        break;
                    case 30:
                        if (!spline.control.empty()) spline.control.back().z = t.real();
                        break;
                    case 11:
                        spline.fit.push_back({t.real(), 0, 0});
                        break;
                    case 21:
                        if (!spline.fit.empty()) spline.fit.back().y = t.real();
                        break;
                    case 31:
                        if (!spline.fit.empty()) spline.fit.back().z = t.real();
                        break;
                    case 12:
                        spline.hasStartTangent = true;
                        spline.startTangent.x = t.real();
                        break;
                    case 22:
                        spline.startTangent.y = t.real();
                        break;
                    case 32:
                        spline.startTangent.z = t.real();
                        break;
                    case 13:
                        spline.hasEndTangent = true;
                        spline.endTangent.x = t.real();
                        break;
                    case 23:
                        spline.endTangent.y = t.real();
                        break;
                    case 33:
                        spline.endTangent.z = t.real();
                        break;
                    default:
                        break;
                }
                break;
            case Kind::Insert:
                switch (t.code) {
                    case 2:
                        blockName = upper(t.trimmed());
                        break;
                    case 10:
                        e.a.x = t.real();
                        break;
                    case 20:
                        e.a.y = t.real();
                        break;
                    case 30:
                        e.a.z = t.real();
                        break;
                    case 41:
                        e.b.x = t.real();
                        break;
                    case 42:
                        e.b.y = t.real();
                        break;
                    case 43:
                        e.b.z = t.real();
                        break;
                    case 50:
                        e.r = t.real();
                        break;
                    case 70:
                        e.cols =
                            static_cast<int>(std::clamp<std::int64_t>(t.integer(), 0, 1 << 20));
                        break;
                    case 71:
                        e.rows =
                            static_cast<int>(std::clamp<std::int64_t>(t.integer(), 0, 1 << 20));
                        break;
                    case 44:
                        e.colSpacing = t.real();
                        break;
                    case 45:
                        e.rowSpacing = t.real();
                        break;
                    default:
                        break;
                }
                break;
            default:
                break;
        }
    }

    if (kind == Kind::Polyline2d) {
        e.closed = (polyFlags & 1) != 0;
        if (polyFlags & (16 | 64)) {
            kind = e.kind = Kind::Skipped;  // meshes and polyface meshes
            e.ref = skipId("POLYLINE mesh");
        } else if (polyFlags & 8) {
            kind = e.kind = Kind::Polyline3d;
        }
        readPolyline(e);
    }
    if (paper) {
        e.kind = Kind::Skipped;
        e.ref = skipId("paper space");
    } else if (invisible) {
        e.kind = Kind::Skipped;
        e.ref = skipId("invisible");
    } else if (kind == Kind::Skipped && e.ref < 0) {
        e.ref = skipId(name);
    } else if (kind == Kind::Spline) {
        e.ref = static_cast<int>(splines_.size());
        splineBytes_ += sizeof(dxf::SplineData) +
                        (spline.control.size() + spline.fit.size()) * sizeof(V3) +
                        (spline.knots.size() + spline.weights.size()) * sizeof(double);
        splines_.push_back(std::move(spline));
    } else if (kind == Kind::Insert) {
        auto it = blockIds_.find(blockName);
        // Blocks are looked up again at expansion: some writers put them after the entities.
        if (it != blockIds_.end()) {
            e.ref = it->second;
        } else {
            e.ref = -2 - static_cast<int>(lateNames_.size());
            lateNames_.push_back(std::move(blockName));
        }
    }
    // A model-space entity is expanded once: what is passed over there is counted right away
    // instead of being kept.
    if (&body == &model_) ++modelRead_;
    if (e.kind == Kind::Skipped && &body == &model_) {
        report_.skip(skipNames_[e.ref]);
        return;
    }
    // What the file's entities take while they wait for expansion is bounded as well: past
    // half the budget (checked every so often, the count being a walk over the blocks) the rest
    // of the file is only counted.
    if (!storeFull_ && (++entitiesRead_ & 1023) == 0 && stored() > storeBudget_) storeFull_ = true;
    if (storeFull_) {
        ++notStored_;
        return;
    }
    body.push_back(e);
}

// The vertices after a POLYLINE head, up to SEQEND.
void Reader::readPolyline(Entity& e) {
    Tag t;
    e.off = static_cast<std::uint32_t>(pool_.size());
    while (tags_.next(t)) {
        ++tagCount_;
        if (t.code != 0) continue;
        std::string_view name = t.trimmed();
        if (name == "SEQEND") {
            skipToNextEntity();
            return;
        }
        if (name != "VERTEX") {
            tags_.pushBack();
            return;
        }
        V3 p;
        double bulge = 0;
        std::int64_t flags = 0;
        while (tags_.next(t)) {
            ++tagCount_;
            if (t.code == 0) {
                tags_.pushBack();
                break;
            }
            switch (t.code) {
                case 10:
                    p.x = t.real();
                    break;
                case 20:
                    p.y = t.real();
                    break;
                case 30:
                    p.z = t.real();
                    break;
                case 42:
                    bulge = t.real();
                    break;
                case 70:
                    flags = t.integer();
                    break;
                default:
                    break;
            }
        }
        if (flags & 16) continue;  // frame point of a spline-fit polyline, not on the curve
        pool_.push_back(p.x);
        pool_.push_back(p.y);
        pool_.push_back(e.kind == Kind::Polyline3d ? p.z : bulge);
        ++e.count;
    }
}

const std::vector<V3>& Reader::bezierOf(int spline) {
    if (bezierDone_.size() < splines_.size()) {
        bezierDone_.resize(splines_.size(), false);
        bezierCache_.resize(splines_.size());
    }
    if (!bezierDone_[spline]) {
        bezierDone_[spline] = true;
        dxf::splineToBezier(splines_[spline], tolerance_, bezierCache_[spline]);
    }
    return bezierCache_[spline];
}

void Reader::emitPolyline(const Entity& e, const Xform& x, int layer) {
    std::size_t n = e.count;
    const std::vector<double>& pool = e.tailVerts ? tailPool_ : pool_;
    if (n == 0 || static_cast<std::size_t>(e.off) + 3 * n > pool.size()) return;
    const double* v = pool.data() + e.off;
    std::vector<P2> run;
    run.reserve(n + 1);
    if (e.kind == Kind::Polyline3d) {
        for (std::size_t i = 0; i < n; ++i)
            run.push_back(x.flat({v[3 * i], v[3 * i + 1], v[3 * i + 2]}));
        if (e.closed && n > 2) run.push_back(run.front());
        sink_.polyline(layer, run.data(), run.size());
        return;
    }
    Xform m = x * dxf::objectSystem(e.normal);
    double z = e.elevation;
    std::size_t last = e.closed && n > 1 ? n : n - 1;  // number of pieces
    run.push_back(m.flat({v[0], v[1], z}));
    for (std::size_t i = 0; i < last; ++i) {
        std::size_t j = (i + 1) % n;
        double x1 = v[3 * i], y1 = v[3 * i + 1], bulge = v[3 * i + 2];
        double x2 = v[3 * j], y2 = v[3 * j + 1];
        double dx = x2 - x1, dy = y2 - y1;
        if (!std::isfinite(bulge) || std::fabs(bulge) < 1e-10 || (dx == 0 && dy == 0)) {
            run.push_back(m.flat({x2, y2, z}));
            continue;
        }
        // Arc piece: centre on the left of the chord for a positive (counter-clockwise) bulge.
        double k = (1 - bulge * bulge) / (4 * bulge);
        double cx = x1 + dx / 2 - dy * k, cy = y1 + dy / 2 + dx * k;
        double r = std::hypot(x1 - cx, y1 - cy);
        double start = std::atan2(y1 - cy, x1 - cx);
        double sweep = 4 * std::atan(bulge);
        if (run.size() >= 2) sink_.polyline(layer, run.data(), run.size());
        sink_.conic(layer, m.flat({cx, cy, z}), m.flatVector({r, 0, 0}), m.flatVector({0, r, 0}),
                    start, sweep);
        run.clear();
        run.push_back(m.flat({x2, y2, z}));
    }
    if (run.size() >= 2) sink_.polyline(layer, run.data(), run.size());
}

void Reader::emit(const Entity& e, const Xform& x, int layer, int depth) {
    switch (e.kind) {
        case Kind::Line: {
            P2 pts[2] = {x.flat(e.a), x.flat(e.b)};
            sink_.polyline(layer, pts, 2);
            break;
        }
        case Kind::LwPolyline:
        case Kind::Polyline2d:
        case Kind::Polyline3d:
            emitPolyline(e, x, layer);
            break;
        case Kind::Circle:
        case Kind::Arc: {
            if (!(e.r > 0)) {
                report_.skip(e.kind == Kind::Circle ? "CIRCLE radius <= 0" : "ARC radius <= 0");
                break;
            }
            Xform m = x * dxf::objectSystem(e.normal);
            double t0 = 0, sweep = 2 * dxf::kPi;
            if (e.kind == Kind::Arc) {
                double d = std::fmod(e.s1 - e.s0, 360.0);
                if (d <= 0) d += 360;
                t0 = e.s0 * dxf::kPi / 180;
                sweep = d * dxf::kPi / 180;
            }
            sink_.conic(layer, m.flat(e.a), m.flatVector({e.r, 0, 0}), m.flatVector({0, e.r, 0}),
                        t0, sweep);
            break;
        }
        case Kind::Ellipse: {
            double len = dxf::length(e.normal);
            V3 n = len > 0 ? e.normal * (1 / len) : V3{0, 0, 1};
            V3 minor = dxf::cross(n, e.b) * e.r;
            double d = std::fmod(e.s1 - e.s0, 2 * dxf::kPi);
            if (d <= 1e-12) d += 2 * dxf::kPi;
            sink_.conic(layer, x.flat(e.a), x.flatVector(e.b), x.flatVector(minor), e.s0, d);
            break;
        }
        case Kind::Spline: {
            const std::vector<V3>& c = bezierOf(e.ref);
            if (c.empty()) {
                report_.skip("SPLINE without a curve");
                break;
            }
            std::vector<P2> pts(c.size());
            for (std::size_t i = 0; i < c.size(); ++i) pts[i] = x.flat(c[i]);
            sink_.bezier(layer, pts.data(), pts.size());
            break;
        }
        case Kind::Insert: {
            int id = blockOf(e);
            if (id < 0) {
                report_.skip("INSERT of a missing block");
                break;
            }
            if (active_[id] || depth >= kMaxNesting) {
                report_.skip("INSERT nested too deep");
                break;
            }
            if (e.b.x == 0 || e.b.y == 0 || !std::isfinite(e.b.x) || !std::isfinite(e.b.y)) {
                report_.skip("INSERT with zero scale");
                break;
            }
            const Block& blk = blocks_[id];
            Xform head = x * dxf::objectSystem(e.normal) * Xform::translate(e.a) *
                         Xform::rotateZ(finiteOr(e.r, 0) * dxf::kPi / 180);
            Xform tail = Xform::scale(e.b.x, e.b.y, std::isfinite(e.b.z) ? e.b.z : 1) *
                         Xform::translate(blk.base * -1.0);
            int cols = std::max(1, e.cols), rows = std::max(1, e.rows);
            // The copies that fit the work left are made, the others only counted; when not
            // even one fits, the first is made as far as it goes (its own inserts are counted
            // the same way).
            long long cell = addCost(1, blockCost(id));
            long long cells = static_cast<long long>(cols) * rows;
            long long left = std::max(0LL, maxVisits_ - visits_);
            long long fit = std::min(cells, std::max(left > 0 ? 1LL : 0LL, left / cell));
            active_[id] = 1;
            long long done = 0;
            for (int row = 0; row < rows && done < fit && room(); ++row) {
                for (int col = 0; col < cols && done < fit && room(); ++col, ++done) {
                    ++visits_;
                    V3 offset{col * finiteOr(e.colSpacing, 0), row * finiteOr(e.rowSpacing, 0), 0};
                    expand(blk.body, head * Xform::translate(offset) * tail, layer, depth + 1);
                }
            }
            active_[id] = 0;
            cut_ = addCost(cut_, mulCost(cells - done, cell));
            break;
        }
        case Kind::Skipped:
            report_.skip(skipNames_[e.ref]);
            break;
    }
}

int Reader::blockOf(const Entity& e) const {
    int id = e.ref;
    if (id <= -2) {
        auto it = blockIds_.find(lateNames_[-2 - id]);
        id = it == blockIds_.end() ? -1 : it->second;
    }
    return id;
}

// Entities and copies that expanding one entity visits, saturating at kCostCap. A block that
// inserts itself counts nothing for the inner insert, which is refused when met.
long long Reader::entityCost(const Entity& e) {
    if (e.kind != Kind::Insert) return 1;
    int id = blockOf(e);
    if (id < 0) return 1;
    long long cells = static_cast<long long>(std::max(1, e.cols)) * std::max(1, e.rows);
    return addCost(1, mulCost(cells, addCost(1, blockCost(id))));
}

long long Reader::blockCost(int id) {
    long long& c = blockCost_[id];
    if (c == -2) return 0;
    if (c >= 0) return c;
    c = -2;
    long long sum = 0;
    for (const Entity& e : blocks_[id].body) sum = addCost(sum, entityCost(e));
    blockCost_[id] = sum;
    return sum;
}

void Reader::expand(const std::vector<Entity>& body, const Xform& x, int inheritLayer, int depth) {
    for (std::size_t i = 0; i < body.size(); ++i) {
        const Entity& e = body[i];
        if (!room()) {
            for (; i < body.size(); ++i) cut_ = addCost(cut_, entityCost(body[i]));
            return;
        }
        ++visits_;
        // Entities on layer "0" inside a block take the layer of the insert.
        int layer = (e.layer == 0 && inheritLayer >= 0) ? inheritLayer : e.layer;
        emit(e, x, layer, depth);
    }
}

void Reader::readTags() {
    Tag t;
    std::size_t tick = 0;
    while (tags_.next(t)) {
        ++tagCount_;
        if (t.code != 0) continue;  // stray tags between entities
        if ((++tick & 1023) == 0 && !report_.going(tags_.offset(), tags_.size())) return;
        std::string_view name = t.trimmed();
        if (name == "SECTION") {
            sawSection_ = true;
            Tag s;
            section_ = Section::Other;
            if (tags_.next(s)) {
                ++tagCount_;
                if (s.code != 2) {
                    tags_.pushBack();
                } else {
                    std::string_view sn = s.trimmed();
                    if ((sn == "HEADER" || sn == "BLOCKS") && tail_) {
                        invalid_ = true;
                        return;
                    }
                    if (sn == "HEADER") {
                        section_ = Section::Header;
                        readHeader();
                    } else if (sn == "BLOCKS") {
                        section_ = Section::Blocks;
                    } else if (sn == "ENTITIES") {
                        section_ = Section::Entities;
                    }
                }
            }
            currentBlock_ = -1;
        } else if (name == "ENDSEC") {
            section_ = Section::None;
        } else if (name == "EOF") {
            sawEof_ = true;
            break;
        } else if (section_ == Section::Blocks) {
            if (name == "BLOCK") {
                readBlockHead();
            } else if (name == "ENDBLK") {
                currentBlock_ = -1;
                skipToNextEntity();
            } else if (currentBlock_ >= 0) {
                readEntity(name, blocks_[currentBlock_].body);
            }
        } else if (section_ == Section::Entities || (!sawSection_ && section_ == Section::None)) {
            if (name == "SEQEND" || name == "VERTEX") continue;
            readEntity(name, model_);
        }
    }
}

bool Reader::readInTwo(std::size_t mid, const ReadOptions& options) {
    ImportReport tailReport;
    Reader tail(tags_.data(), options, tailReport);
    tail.tags_.startAt(mid);
    tail.section_ = Section::Entities;
    tail.sawSection_ = true;
    tail.tail_ = true;
    bool tailRead = false;
    // The helper is waited for however this thread leaves (running out of memory included).
    pv::tasks::Thread helper;
    if (!helper.start([&] {
            try {
                tail.readTags();
                tailRead = true;
            } catch (const std::bad_alloc&) {
                // Read again in one pass, where running out of memory is met as usual.
            }
        }))
        return false;
    tags_.stopAt(mid);
    readTags();
    helper.join();
    tags_.stopAt(tags_.size());
    // Both parts are what one pass would have read when this part ended cleanly at `mid` in the
    // model space (the tail then started at a tag), the tail met only entities and section ends
    // and neither part ran into a limit or damage.
    const bool headOk = !tags_.broken() && tags_.offset() == mid && !sawEof_ &&
                        section_ == Section::Entities && !storeFull_;
    const bool tailOk = tailRead && !tail.invalid_ && !tail.tags_.broken() && !tail.storeFull_ &&
                        tailReport.otherSkipped == 0 && tail.blocks_.empty();
    if (!headOk || !tailOk || stored() + tail.stored() > storeBudget_) return false;
    adopt(tail);
    for (const ImportReport::Skipped& k : tailReport.skipped) report_.skip(k.kind, k.count);
    return true;
}

void Reader::adopt(Reader& tail) {
    std::vector<int> layer(tail.layerRaw_.size());
    for (std::size_t i = 0; i < layer.size(); ++i) layer[i] = layerId(tail.layerRaw_[i]);
    const int splineBase = static_cast<int>(splines_.size());
    const int lateBase = static_cast<int>(lateNames_.size());
    for (Entity& e : tail.model_) {
        e.layer = layer[static_cast<std::size_t>(e.layer)];
        switch (e.kind) {
            case Kind::LwPolyline:
            case Kind::Polyline2d:
            case Kind::Polyline3d:
                e.tailVerts = true;
                break;
            case Kind::Spline:
                e.ref += splineBase;
                break;
            case Kind::Insert:
                // The tail knows no block: its inserts look theirs up at expansion, as those
                // met before their block do.
                e.ref -= lateBase;
                break;
            default:
                break;
        }
    }
    // Kept where the tail put them (expanded after model_), not copied behind model_.
    tailModel_ = std::move(tail.model_);
    tailPool_ = std::move(tail.pool_);
    for (dxf::SplineData& sd : tail.splines_) splines_.push_back(std::move(sd));
    for (std::string& n : tail.lateNames_) lateNames_.push_back(std::move(n));
    splineBytes_ += tail.splineBytes_;
    tagCount_ += tail.tagCount_;
    entitiesRead_ += tail.entitiesRead_;
    modelRead_ += tail.modelRead_;
    sawEof_ = tail.sawEof_;
}

void Reader::bytesDone(const ReadOptions& options) {
    if (bytesGone_ || !options.bytesDone) return;
    if (tags_.broken()) brokenAt_ = tags_.where();
    bytesGone_ = true;
    options.bytesDone();
}

VectGroup* Reader::build() {
    if (tagCount_ == 0) {
        report_.error = tags_.broken() ? "not a DXF file (no group code at line 1)"
                                       : "the file holds no DXF data";
        return nullptr;
    }

    active_.assign(blocks_.size(), 0);
    blockCost_.assign(blocks_.size(), -1);
    // The entities read are given back before the drawing is built, and the items' charges are
    // what they cost once built (read_limits.h): the whole budget is theirs.
    sink_.setBudget(itemBudget(tags_.size()));
    expand(model_, Xform{}, -1, 0);
    expand(tailModel_, Xform{}, -1, 0);
    long long cut = addCost(addCost(cut_, notStored_), sink_.cut());
    if (cut > 0) report_.skip("entities beyond the size limit", cut);
    if (sink_.bad() > 0) report_.skip("entities with numbers out of range", sink_.bad());

    std::vector<int> order;
    VectGroup* first = sink_.release(order);
    report_.groupNames.clear();
    for (int id : order) report_.groupNames.push_back(decoder_.decode(layerRaw_[id]));
    if (!first) {
        if (!sawSection_ && modelRead_ == 0)
            report_.error = "not a DXF file (no SECTION at line 1)";
        else if (tags_.broken())
            report_.error = "the file is damaged at " + (bytesGone_ ? brokenAt_ : tags_.where()) +
                            " before any drawing entity";
        else if (!sawEof_ && modelRead_ == 0)
            report_.error = "the file is cut off before any drawing entity";
        else if (modelRead_ == 0)
            report_.error = "the file holds no drawing entities";
        else
            report_.error = "the file holds no entity that can be drawn";
    }
    return first;
}

}  // namespace

VectGroup* readDxf(std::string_view bytes, const ReadOptions& options, ImportReport& report) {
    if (const std::size_t mid = splitPoint(bytes)) {
        ImportReport trial = report;
        Reader reader(bytes, options, trial);
        if (reader.readInTwo(mid, options)) {
            ++detail::dxfTwoThreadReads;
            reader.bytesDone(options);
            VectGroup* first = reader.build();
            report = std::move(trial);
            return first;
        }
        // Asked to stop while the first half was read: not read again.
        if (trial.stopped) {
            report.stopped = true;
            return nullptr;
        }
    }
    Reader reader(bytes, options, report);
    reader.readTags();
    if (report.stopped) return nullptr;  // a part of a drawing is no drawing
    reader.bytesDone(options);
    return reader.build();
}

}  // namespace cad
