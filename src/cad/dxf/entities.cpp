// The entities of a DXF file read from their tags: each kind has a handler of its own group codes
// (LINE, CIRCLE, ARC, ELLIPSE, LWPOLYLINE, POLYLINE with its vertices, SPLINE, INSERT); the codes
// every entity shares (layer, extrusion, paper space, visibility) are read in one place,
// sharedCode, whatever the kind. An entity read is then kept for expansion or, when it cannot be
// drawn, counted in the report.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reader_detail.h"

namespace cad::dxf {

const Reader::EntityType& Reader::typeOf(std::string_view name) {
    static constexpr EntityType kTypes[] = {
        {"LINE", Kind::Line, &Reader::readLine},
        {"LWPOLYLINE", Kind::LwPolyline, &Reader::readLwPolyline},
        {"POLYLINE", Kind::Polyline2d, &Reader::readPolyline},
        {"ARC", Kind::Arc, &Reader::readArc},
        {"CIRCLE", Kind::Circle, &Reader::readCircle},
        {"ELLIPSE", Kind::Ellipse, &Reader::readEllipse},
        {"SPLINE", Kind::Spline, &Reader::readSpline},
        {"INSERT", Kind::Insert, &Reader::readInsert},
    };
    // Any other name: read past, and counted under its name when in the model space.
    static constexpr EntityType kOther{{}, Kind::Skipped, &Reader::readOther};
    for (const EntityType& type : kTypes)
        if (name == type.name) return type;
    return kOther;
}

void Reader::readEntity(std::string_view name, std::vector<Entity>& body) {
    const EntityType& type = typeOf(name);
    Entity e;
    e.kind = type.kind;
    const Shared shared = (this->*type.read)(e);

    if (shared.paper) {
        e.kind = Kind::Skipped;
        e.ref = skipId("paper space");
    } else if (shared.invisible) {
        e.kind = Kind::Skipped;
        e.ref = skipId("invisible");
    } else if (e.kind == Kind::Skipped && e.ref < 0) {
        e.ref = skipId(name);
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

// The tags of one entity, up to the next "0": each is offered to the kind's own handler `own`
// first (true when it took the tag), and what it does not take goes to sharedCode.
template <class OwnCodes>
Reader::Shared Reader::readCodes(Entity& e, OwnCodes own) {
    Shared shared;
    Tag t;
    while (tags_.next(t)) {
        ++tagCount_;
        if (t.code == 0) {
            tags_.pushBack();
            break;
        }
        if (!own(t)) sharedCode(t, e, shared);
    }
    return shared;
}

// Codes every entity may carry, whatever its kind.
void Reader::sharedCode(const Tag& t, Entity& e, Shared& s) {
    switch (t.code) {
        case 8:
            e.layer = layerId(t.trimmed());
            break;
        case 60:
            s.invisible = t.integer() == 1;
            break;
        case 67:
            s.paper = t.integer() == 1;
            break;
        case 210:
            e.normal.x = t.real();
            break;
        case 220:
            e.normal.y = t.real();
            break;
        case 230:
            e.normal.z = t.real();
            break;
        default:
            break;
    }
}

namespace {

// Codes 10, 20 and 30: a point (the first of a LINE, a centre, an insertion point).
bool firstPoint(const Tag& t, V3& p) {
    switch (t.code) {
        case 10:
            p.x = t.real();
            return true;
        case 20:
            p.y = t.real();
            return true;
        case 30:
            p.z = t.real();
            return true;
        default:
            return false;
    }
}

// Codes 11, 21 and 31: a LINE's end, an ELLIPSE's major axis.
bool secondPoint(const Tag& t, V3& p) {
    switch (t.code) {
        case 11:
            p.x = t.real();
            return true;
        case 21:
            p.y = t.real();
            return true;
        case 31:
            p.z = t.real();
            return true;
        default:
            return false;
    }
}

// Where an ARC or ELLIPSE starts and ends: 50 and 51 (an ARC's angles, in degrees) or 41 and 42
// (an ELLIPSE's parameters, in radians). Either kind takes either pair; the last one given wins.
bool startEnd(const Tag& t, Entity& e) {
    switch (t.code) {
        case 41:
        case 50:
            e.s0 = t.real();
            return true;
        case 42:
        case 51:
            e.s1 = t.real();
            return true;
        default:
            return false;
    }
}

}  // namespace

Reader::Shared Reader::readLine(Entity& e) {
    return readCodes(e, [&e](const Tag& t) { return firstPoint(t, e.a) || secondPoint(t, e.b); });
}

Reader::Shared Reader::readCircle(Entity& e) {
    return readCodes(e, [&e](const Tag& t) {
        if (t.code == 40) {
            e.r = t.real();
            return true;
        }
        return firstPoint(t, e.a);
    });
}

Reader::Shared Reader::readArc(Entity& e) {
    return readCodes(e, [&e](const Tag& t) {
        if (t.code == 40) {
            e.r = t.real();
            return true;
        }
        return firstPoint(t, e.a) || startEnd(t, e);
    });
}

// Centre, major axis (from the centre), ratio of the minor axis to it, start and end parameters.
Reader::Shared Reader::readEllipse(Entity& e) {
    return readCodes(e, [&e](const Tag& t) {
        if (t.code == 40) {
            e.r = t.real();
            return true;
        }
        return firstPoint(t, e.a) || secondPoint(t, e.b) || startEnd(t, e);
    });
}

// Vertices as x, y and bulge in the pool; a 20 or 42 before the first 10 belongs to no vertex.
Reader::Shared Reader::readLwPolyline(Entity& e) {
    return readCodes(e, [this, &e](const Tag& t) {
        switch (t.code) {
            case 10:
                pool_.push_back(t.real());
                pool_.push_back(0);
                pool_.push_back(0);
                if (e.count == 0) e.off = static_cast<std::uint32_t>(pool_.size() - 3);
                ++e.count;
                return true;
            case 20:
                if (e.count) pool_[pool_.size() - 2] = t.real();
                return true;
            case 42:
                if (e.count) pool_.back() = t.real();
                return true;
            case 38:
                e.elevation = t.real();
                return true;
            case 70:
                e.closed = (t.integer() & 1) != 0;
                return true;
            default:
                return false;
        }
    });
}

// The POLYLINE head, then its VERTEX entities up to SEQEND. Its flags tell a 3-D polyline and a
// mesh (not drawn) from a 2-D one.
Reader::Shared Reader::readPolyline(Entity& e) {
    int flags = 0;
    const Shared shared = readCodes(e, [&e, &flags](const Tag& t) {
        switch (t.code) {
            case 30:
                e.elevation = t.real();
                return true;
            case 70:
                flags = static_cast<int>(t.integer());
                return true;
            default:
                return false;
        }
    });
    e.closed = (flags & 1) != 0;
    if (flags & (16 | 64)) {
        e.kind = Kind::Skipped;  // meshes and polyface meshes
        e.ref = skipId("POLYLINE mesh");
    } else if (flags & 8) {
        e.kind = Kind::Polyline3d;
    }
    readVertices(e);
    return shared;
}

// The vertices after a POLYLINE head, up to SEQEND.
void Reader::readVertices(Entity& e) {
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

// Degree, knots, weights, control and fit points and end tangents, kept beside the entity (in
// splines_) when it is drawn.
Reader::Shared Reader::readSpline(Entity& e) {
    SplineData spline;
    const Shared shared = readCodes(e, [&spline](const Tag& t) {
        switch (t.code) {
            case 70: {
                auto f = t.integer();
                spline.closed = (f & 1) != 0;
                return true;
            }
            case 71:
                spline.degree = static_cast<int>(t.integer());
                return true;
            case 40:
                spline.knots.push_back(t.real());
                return true;
            case 41:
                spline.weights.push_back(t.real());
                return true;
            case 10:
                spline.control.push_back({t.real(), 0, 0});
                return true;
            case 20:
                if (!spline.control.empty()) spline.control.back().y = t.real();
                return true;
            case 30:
                if (!spline.control.empty()) spline.control.back().z = t.real();
                return true;
            case 11:
                spline.fit.push_back({t.real(), 0, 0});
                return true;
            case 21:
                if (!spline.fit.empty()) spline.fit.back().y = t.real();
                return true;
            case 31:
                if (!spline.fit.empty()) spline.fit.back().z = t.real();
                return true;
            case 12:
                spline.hasStartTangent = true;
                spline.startTangent.x = t.real();
                return true;
            case 22:
                spline.startTangent.y = t.real();
                return true;
            case 32:
                spline.startTangent.z = t.real();
                return true;
            case 13:
                spline.hasEndTangent = true;
                spline.endTangent.x = t.real();
                return true;
            case 23:
                spline.endTangent.y = t.real();
                return true;
            case 33:
                spline.endTangent.z = t.real();
                return true;
            default:
                return false;
        }
    });
    if (shared.drawn()) {
        e.ref = static_cast<int>(splines_.size());
        splineBytes_ += sizeof(SplineData) +
                        (spline.control.size() + spline.fit.size()) * sizeof(V3) +
                        (spline.knots.size() + spline.weights.size()) * sizeof(double);
        splines_.push_back(std::move(spline));
    }
    return shared;
}

// Block name, insertion point, scales, rotation and the rows and columns of an array of copies.
Reader::Shared Reader::readInsert(Entity& e) {
    e.b = {1, 1, 1};
    std::string blockName;
    const Shared shared = readCodes(e, [&e, &blockName](const Tag& t) {
        switch (t.code) {
            case 2:
                blockName = upper(t.trimmed());
                return true;
            case 41:
                e.b.x = t.real();
                return true;
            case 42:
                e.b.y = t.real();
                return true;
            case 43:
                e.b.z = t.real();
                return true;
            case 50:
                e.r = t.real();
                return true;
            case 70:
                e.cols = static_cast<int>(std::clamp<std::int64_t>(t.integer(), 0, 1 << 20));
                return true;
            case 71:
                e.rows = static_cast<int>(std::clamp<std::int64_t>(t.integer(), 0, 1 << 20));
                return true;
            case 44:
                e.colSpacing = t.real();
                return true;
            case 45:
                e.rowSpacing = t.real();
                return true;
            default:
                return firstPoint(t, e.a);
        }
    });
    if (shared.drawn()) {
        auto it = blockIds_.find(blockName);
        // Blocks are looked up again at expansion: some writers put them after the entities.
        if (it != blockIds_.end()) {
            e.ref = it->second;
        } else {
            e.ref = -2 - static_cast<int>(lateNames_.size());
            lateNames_.push_back(std::move(blockName));
        }
    }
    return shared;
}

// An entity that draws nothing here (text, hatch, dimension, ...): only its shared codes matter,
// which may say why it is left out.
Reader::Shared Reader::readOther(Entity& e) {
    return readCodes(e, [](const Tag&) { return false; });
}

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

}  // namespace cad::dxf
