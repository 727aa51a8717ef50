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
#include "reader_detail.h"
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

}  // namespace

namespace dxf {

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

}  // namespace dxf

VectGroup* readDxf(std::string_view bytes, const ReadOptions& options, ImportReport& report) {
    if (const std::size_t mid = splitPoint(bytes)) {
        ImportReport trial = report;
        dxf::Reader reader(bytes, options, trial);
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
    dxf::Reader reader(bytes, options, report);
    reader.readTags();
    if (report.stopped) return nullptr;  // a part of a drawing is no drawing
    reader.bytesDone(options);
    return reader.build();
}

}  // namespace cad
