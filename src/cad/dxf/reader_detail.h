// The DXF reader's own pieces, shared by its files: reader.cpp (the pass over the sections, the
// two-thread read), entities.cpp (each entity kind's group codes) and expand.cpp (the model space
// expanded into items, inserts resolved).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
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
#include "text.h"

namespace cad::dxf {

// Bounds that keep a hostile or broken file from exhausting the machine. The items made are
// charged to the memory budget of limits.h and never exceed kMaxSegs Segs in all (the reader's
// absolute cap); entities and insert copies visited while expanding are bounded too, since an
// array of blocks that draw nothing makes no item but still takes time. An insert's expansion is
// counted before it is done: what does not fit is left out and reported.
inline constexpr std::size_t kMaxSegs = 8'000'000;
inline constexpr int kMaxNesting = 32;  // inserts inside inserts
inline long long visitBudget(std::size_t bytes) {
    return std::clamp<long long>(static_cast<long long>(bytes) * 4, 1'000'000, 16'000'000);
}
inline constexpr long long kCostCap = 1LL << 62;  // expansion costs saturate here

inline long long addCost(long long a, long long b) {
    return a >= kCostCap - b ? kCostCap : a + b;
}
inline long long mulCost(long long a, long long b) {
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

inline std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
}

inline double finiteOr(double v, double fallback) {
    return std::isfinite(v) ? v : fallback;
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

    // --- reading the sections (reader.cpp) ---
    void readHeader();
    void readBlockHead();
    void skipToNextEntity();

    // --- reading the entities (entities.cpp) ---
    // What the codes every entity shares say about whether it is drawn at all.
    struct Shared {
        bool paper = false;      // in paper space
        bool invisible = false;  // marked invisible
        bool drawn() const { return !paper && !invisible; }
    };
    // A kind of entity: its name in the file and the handler of its own group codes, which reads
    // the entity's tags (handing the shared codes on to sharedCode) and whatever follows it.
    struct EntityType {
        std::string_view name;
        Kind kind;
        Shared (Reader::*read)(Entity& e);
    };
    static const EntityType& typeOf(std::string_view name);
    void readEntity(std::string_view name, std::vector<Entity>& body);
    template <class OwnCodes>
    Shared readCodes(Entity& e, OwnCodes own);
    void sharedCode(const Tag& t, Entity& e, Shared& s);
    Shared readLine(Entity& e);
    Shared readCircle(Entity& e);
    Shared readArc(Entity& e);
    Shared readEllipse(Entity& e);
    Shared readLwPolyline(Entity& e);
    Shared readPolyline(Entity& e);
    Shared readSpline(Entity& e);
    Shared readInsert(Entity& e);
    Shared readOther(Entity& e);
    void readVertices(Entity& e);
    int layerId(std::string_view raw);
    int skipId(std::string_view name);
    std::size_t stored() const;

    // --- expanding (expand.cpp) ---
    void expand(const std::vector<Entity>& body, const Xform& x, int inheritLayer, int depth);
    void emit(const Entity& e, const Xform& x, int layer, int depth);
    void emitPolyline(const Entity& e, const Xform& x, int layer);
    void emitInsert(const Entity& e, const Xform& x, int layer, int depth);
    const std::vector<V3>& bezierOf(int spline);
    long long blockCost(int id);
    long long entityCost(const Entity& e);
    int blockOf(const Entity& e) const;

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

}  // namespace cad::dxf
