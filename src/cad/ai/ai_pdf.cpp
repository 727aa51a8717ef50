// PDF-based Illustrator files (Illustrator 9 and later): the first page's content, read through
// libqpdf. Paths are taken in page space (the CTM applied), form XObjects are followed with their
// /Matrix, and optional-content layers (marked content /OC) become groups.
//
// libqpdf reports trouble by exceptions; none may leave this file. Stream data is decoded into a
// bounded buffer (each form once), forms nest to a bounded depth and never into themselves, every
// walk along references is bounded against cycles, and the content run (a form called many times
// runs many times) is counted against a work budget before it runs, so a hostile file stays
// cheap.
// Use libqpdf without its deprecated PointerHolder compatibility layer.
#define POINTERHOLDER_TRANSITION 4
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "ai_detail.h"

namespace cad::ai {
namespace {

constexpr std::size_t kMaxDecoded = 64u << 20;  // decoded content bytes for the whole page
constexpr int kMaxFormDepth = 16;
constexpr std::size_t kMaxStateDepth = 1024;  // q nesting kept; deeper q/Q pairs are counted
constexpr std::size_t kMaxOperands = 256;
constexpr int kMaxReferenceChain = 32;  // references followed in one walk (layers, parents)

// Content bytes run in all (the page and every form call): 32 per byte of the file, within
// bounds. A form call costs kFormCallCost besides its content, so that calls of short or empty
// forms, nested, cannot run for ever on a small file.
constexpr std::size_t kFormCallCost = 1024;
std::size_t workBudget(std::size_t fileBytes) {
    return std::clamp<std::size_t>(fileBytes * 32, 16u << 20, 256u << 20);
}

struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    Pt apply(double x, double y) const { return {a * x + c * y + e, b * x + d * y + f}; }
};

// m1 applied first, then m2.
Matrix multiply(const Matrix& m1, const Matrix& m2) {
    return {m1.a * m2.a + m1.b * m2.c,        m1.a * m2.b + m1.b * m2.d,
            m1.c * m2.a + m1.d * m2.c,        m1.c * m2.b + m1.d * m2.d,
            m1.e * m2.a + m1.f * m2.c + m2.e, m1.e * m2.b + m1.f * m2.d + m2.f};
}

bool finite(const Matrix& m) {
    return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
           std::isfinite(m.e) && std::isfinite(m.f);
}

struct BudgetExceeded : std::runtime_error {
    BudgetExceeded() : std::runtime_error("decoded content beyond the size limit") {}
};

// Collects decoded stream bytes, stopping the decoder once the page's budget is spent.
class BoundedBuffer : public Pipeline {
public:
    BoundedBuffer(std::string& out, std::size_t& budget)
        : Pipeline("content", nullptr), out_(out), budget_(budget) {}
    void write(unsigned char const* data, size_t len) override {
        if (len > budget_) {
            out_.append(reinterpret_cast<const char*>(data), budget_);
            budget_ = 0;
            exceeded = true;
            throw BudgetExceeded();
        }
        out_.append(reinterpret_cast<const char*>(data), len);
        budget_ -= len;
    }
    void finish() override {}
    bool exceeded = false;

private:
    std::string& out_;
    std::size_t& budget_;
};

class PdfReader {
public:
    PdfReader(ImportReport& report, std::size_t fileBytes)
        : report_(report), items_(report, fileBytes), work_(workBudget(fileBytes)) {
        path_.setLimit(items_.room());
    }
    // Reports what was passed over, then hands the items over.
    VectGroup* finish();

    void readPage(QPDFObjectHandle page);

private:
    struct Marked {
        bool oc = false;
        std::string key;
    };

    std::string decode(QPDFObjectHandle stream);
    const std::string& formData(QPDFObjectHandle form);
    void run(const std::string& data, QPDFObjectHandle resources, int depth);
    void op(std::string_view name, Lexer& lex, QPDFObjectHandle resources, int depth);
    bool numbers(std::size_t n, double* out) const { return lastNumbers(stack_, n, out); }
    void paint(bool close, bool painted);
    void doXObject(const std::string& name, QPDFObjectHandle resources, int depth);
    void beginMarked(QPDFObjectHandle resources);
    std::string layerKey(QPDFObjectHandle oc);
    void updateLayer();

    ImportReport& report_;
    ItemCollector items_;
    PathBuilder path_;
    std::vector<Token> stack_;
    Matrix ctm_;
    std::vector<Matrix> saved_;
    std::size_t lostSaves_ = 0;  // q beyond kMaxStateDepth, matched by Q before restoring
    std::vector<Marked> marked_;
    bool clip_ = false;
    std::size_t budget_ = kMaxDecoded;
    bool budgetReported_ = false;
    std::set<QPDFObjGen> activeForms_;
    std::map<QPDFObjGen, std::string> forms_;  // decoded form content, by object
    std::size_t work_;
    long long notRun_ = 0;  // form calls beyond the work budget
};

VectGroup* PdfReader::finish() {
    if (notRun_ > 0) report_.skip("content beyond the work limit", notRun_);
    if (path_.bad() > 0) report_.skip(kBadPoints, path_.bad());
    return items_.deliver();
}

const std::string& PdfReader::formData(QPDFObjectHandle form) {
    auto [it, fresh] = forms_.try_emplace(form.getObjGen());
    if (fresh) it->second = decode(form);
    return it->second;
}

// The resources of a page, inherited along /Parent: at most kMaxReferenceChain steps, each
// node once.
QPDFObjectHandle pageResources(QPDFObjectHandle node) {
    std::set<QPDFObjGen> seen;
    for (int step = 0; step < kMaxReferenceChain && node.isDictionary(); ++step) {
        if (node.isIndirect() && !seen.insert(node.getObjGen()).second) break;
        QPDFObjectHandle r = node.getKey("/Resources");
        if (r.isDictionary()) return r;
        node = node.getKey("/Parent");
    }
    return QPDFObjectHandle::newNull();
}

std::string PdfReader::decode(QPDFObjectHandle stream) {
    std::string out;
    if (budget_ == 0) return out;
    BoundedBuffer sink(out, budget_);
    bool filtered = false;
    bool ok = false;
    try {
        ok = stream.pipeStreamData(&sink, &filtered, 0, qpdf_dl_generalized, true);
    } catch (const BudgetExceeded&) {
        ok = true;
    }
    if (sink.exceeded && !budgetReported_) {
        report_.skip("content beyond the size limit");
        budgetReported_ = true;
    }
    // Data whose filter could not be applied is still encoded: it must not be read as content.
    QPDFObjectHandle filter = stream.getDict().getKey("/Filter");
    bool encoded = !filter.isNull() && !(filter.isArray() && filter.getArrayNItems() == 0);
    if (encoded && !filtered && !sink.exceeded) {
        report_.skip("content in an unsupported encoding");
        out.clear();
    } else if (!ok && !sink.exceeded) {
        report_.skip("damaged content stream");  // what was decoded before the damage is kept
    }
    return out;
}

void PdfReader::readPage(QPDFObjectHandle page) {
    QPDFObjectHandle resources = pageResources(page);
    QPDFObjectHandle contents = page.getKey("/Contents");
    std::string data;
    auto append = [&](QPDFObjectHandle s) {
        if (!s.isStream()) return;
        data += decode(s);
        data += '\n';  // streams of one page are joined at token boundaries
    };
    if (contents.isArray()) {
        for (int i = 0; i < contents.getArrayNItems(); ++i) append(contents.getArrayItem(i));
    } else {
        append(contents);
    }
    run(data, resources, 0);
}

void PdfReader::run(const std::string& data, QPDFObjectHandle resources, int depth) {
    if (data.size() > work_) {
        ++notRun_;
        return;
    }
    work_ -= data.size();
    Lexer lex(data, false);
    for (std::size_t tick = 0;;) {
        if (items_.full()) return;
        if (depth == 0 && (++tick & 4095) == 0 && !report_.going(lex.pos(), data.size())) return;
        Token t = lex.next();
        if (t.kind == Token::End) break;
        if (t.kind == Token::Operator) {
            op(t.text, lex, resources, depth);
            stack_.clear();
        } else {
            if (stack_.size() >= kMaxOperands) stack_.erase(stack_.begin());
            stack_.push_back(std::move(t));
        }
    }
}

void PdfReader::op(std::string_view name, Lexer& lex, QPDFObjectHandle resources, int depth) {
    double v[6];
    if (name == "m") {
        if (numbers(2, v)) path_.moveTo(ctm_.apply(v[0], v[1]));
    } else if (name == "l") {
        if (numbers(2, v)) path_.lineTo(ctm_.apply(v[0], v[1]));
    } else if (name == "c") {
        if (numbers(6, v))
            path_.curveTo(ctm_.apply(v[0], v[1]), ctm_.apply(v[2], v[3]), ctm_.apply(v[4], v[5]));
    } else if (name == "v") {
        if (numbers(4, v) && path_.hasCurrent())
            path_.curveTo(path_.current(), ctm_.apply(v[0], v[1]), ctm_.apply(v[2], v[3]));
    } else if (name == "y") {
        if (numbers(4, v)) {
            Pt end = ctm_.apply(v[2], v[3]);
            path_.curveTo(ctm_.apply(v[0], v[1]), end, end);
        }
    } else if (name == "h") {
        path_.close();
    } else if (name == "re") {
        if (numbers(4, v)) {
            path_.moveTo(ctm_.apply(v[0], v[1]));
            path_.lineTo(ctm_.apply(v[0] + v[2], v[1]));
            path_.lineTo(ctm_.apply(v[0] + v[2], v[1] + v[3]));
            path_.lineTo(ctm_.apply(v[0], v[1] + v[3]));
            path_.close();
        }
    } else if (name == "S" || name == "f" || name == "F" || name == "f*" || name == "B" ||
               name == "B*") {
        paint(false, true);
    } else if (name == "s" || name == "b" || name == "b*") {
        paint(true, true);
    } else if (name == "n") {
        paint(false, false);
    } else if (name == "W" || name == "W*") {
        clip_ = true;
    } else if (name == "q") {
        if (saved_.size() < kMaxStateDepth)
            saved_.push_back(ctm_);
        else
            ++lostSaves_;
    } else if (name == "Q") {
        if (lostSaves_ > 0) {
            --lostSaves_;
        } else if (!saved_.empty()) {
            ctm_ = saved_.back();
            saved_.pop_back();
        }
    } else if (name == "cm") {
        if (numbers(6, v)) {
            Matrix m{v[0], v[1], v[2], v[3], v[4], v[5]};
            Matrix next = multiply(m, ctm_);
            if (finite(next)) ctm_ = next;
        }
    } else if (name == "Do") {
        if (!stack_.empty() && stack_.back().kind == Token::Name)
            doXObject(std::string(stack_.back().text), resources, depth);
    } else if (name == "BDC" || name == "BMC") {
        if (name == "BDC")
            beginMarked(resources);
        else
            marked_.push_back(Marked{});
        if (marked_.size() > kMaxStateDepth) marked_.erase(marked_.begin());
        updateLayer();
    } else if (name == "EMC") {
        if (!marked_.empty()) marked_.pop_back();
        updateLayer();
    } else if (name == "BI") {
        // Inline image: its dictionary runs to ID, then binary data to EI.
        for (;;) {
            Token t = lex.next();
            if (t.kind == Token::End) break;
            if (t.kind == Token::Operator && t.text == "ID") {
                lex.skipInlineImage();
                break;
            }
        }
        report_.skip("image");
    } else if (name == "BT") {
        report_.skip("text");
    } else if (name == "sh") {
        report_.skip("shading");
    }
}

void PdfReader::paint(bool close, bool painted) {
    if (close) path_.close();
    bool truncated = path_.truncated();
    std::vector<Subpath> paths = path_.take();
    bool clip = clip_;
    clip_ = false;
    if (!painted) {
        // A clipping path (W n) only limits what follows; other unpainted paths are invisible.
        if (!clip && !paths.empty()) report_.skip("unpainted path", static_cast<int>(paths.size()));
        return;
    }
    for (Subpath& sp : paths) {
        items_.add(std::move(sp), truncated);
        truncated = false;
    }
    path_.setLimit(items_.room());
}

void PdfReader::doXObject(const std::string& name, QPDFObjectHandle resources, int depth) {
    if (!resources.isDictionary()) return;
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    if (!xobjects.isDictionary()) return;
    QPDFObjectHandle xo = xobjects.getKey("/" + name);
    if (!xo.isStream()) return;
    QPDFObjectHandle dict = xo.getDict();
    QPDFObjectHandle subtype = dict.getKey("/Subtype");
    if (subtype.isName() && subtype.getName() == "/Image") {
        report_.skip("image");
        return;
    }
    if (!subtype.isName() || subtype.getName() != "/Form") return;
    if (work_ < kFormCallCost) {
        ++notRun_;
        return;
    }
    work_ -= kFormCallCost;
    QPDFObjGen id = xo.getObjGen();
    if (depth >= kMaxFormDepth || activeForms_.count(id)) {
        report_.skip("form nested too deeply or in itself");
        return;
    }
    Matrix m;
    QPDFObjectHandle mx = dict.getKey("/Matrix");
    if (mx.isArray() && mx.getArrayNItems() == 6) {
        double e[6];
        bool ok = true;
        for (int i = 0; i < 6; ++i) {
            QPDFObjectHandle n = mx.getArrayItem(i);
            ok = ok && n.isNumber();
            e[i] = ok ? n.getNumericValue() : 0;
        }
        if (ok) m = {e[0], e[1], e[2], e[3], e[4], e[5]};
    }
    QPDFObjectHandle formResources = dict.getKey("/Resources");
    if (!formResources.isDictionary()) formResources = resources;

    // The form runs in its own graphics state; its marked content ends with it.
    Matrix savedCtm = ctm_;
    std::vector<Matrix> savedStack;
    savedStack.swap(saved_);
    std::size_t savedLost = lostSaves_;
    lostSaves_ = 0;
    std::size_t markedDepth = marked_.size();
    QPDFObjectHandle oc = dict.getKey("/OC");
    if (oc.isDictionary()) {
        marked_.push_back(Marked{true, layerKey(oc)});
        updateLayer();
    }
    Matrix next = multiply(m, ctm_);
    if (finite(next)) ctm_ = next;
    path_.clear();

    // The form's operands point into its own decoded data; the caller's are kept aside.
    std::vector<Token> callerStack;
    callerStack.swap(stack_);
    activeForms_.insert(id);
    run(formData(xo), formResources, depth + 1);
    activeForms_.erase(id);
    stack_.swap(callerStack);

    path_.clear();
    ctm_ = savedCtm;
    saved_.swap(savedStack);
    lostSaves_ = savedLost;
    marked_.resize(std::min(marked_.size(), markedDepth));
    updateLayer();
}

// BDC tag properties: /OC with a named resource (/Properties) or an inline dictionary.
void PdfReader::beginMarked(QPDFObjectHandle resources) {
    Marked mk;
    if (!stack_.empty() && stack_.front().kind == Token::Name && stack_.front().text == "OC") {
        mk.oc = true;
        const Token& last = stack_.back();
        if (stack_.size() >= 2 && last.kind == Token::Name && resources.isDictionary()) {
            QPDFObjectHandle props = resources.getKey("/Properties");
            if (props.isDictionary()) mk.key = layerKey(props.getKey("/" + std::string(last.text)));
        } else {
            // Inline dictionary: take its /Name.
            for (std::size_t i = 0; i + 1 < stack_.size(); ++i)
                if (stack_[i].kind == Token::Name && stack_[i].text == "Name" &&
                    stack_[i + 1].kind == Token::String)
                    mk.key = "name:" + stack_[i + 1].string;
        }
        if (mk.key.empty()) mk.key = "oc:unknown";
    }
    marked_.push_back(mk);
}

// A layer is one optional-content group; a membership dictionary stands for its first group.
// Membership dictionaries may name further ones; the walk gives up on a cycle or a long chain.
std::string PdfReader::layerKey(QPDFObjectHandle oc) {
    std::set<QPDFObjGen> seen;
    for (int step = 0; step < kMaxReferenceChain; ++step) {
        if (!oc.isDictionary()) return "oc:unknown";
        if (oc.isIndirect() && !seen.insert(oc.getObjGen()).second) return "oc:unknown";
        QPDFObjectHandle type = oc.getKey("/Type");
        if (type.isName() && type.getName() == "/OCMD") {
            QPDFObjectHandle ocgs = oc.getKey("/OCGs");
            if (ocgs.isArray()) ocgs = ocgs.getArrayNItems() > 0 ? ocgs.getArrayItem(0) : ocgs;
            oc = ocgs;
            continue;
        }
        if (oc.isIndirect()) return "ocg:" + oc.getObjGen().unparse(' ');
        QPDFObjectHandle n = oc.getKey("/Name");
        return n.isString() ? "name:" + n.getUTF8Value() : "oc:unknown";
    }
    return "oc:unknown";
}

void PdfReader::updateLayer() {
    for (auto it = marked_.rbegin(); it != marked_.rend(); ++it)
        if (it->oc) return items_.setLayer(it->key);
    items_.setLayer(std::string());
}

}  // namespace

VectGroup* readAiPdf(std::string_view bytes, ImportReport& report) {
    // Everything libqpdf may throw is caught here; a reader never lets an exception out.
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("Illustrator drawing", bytes.data(), bytes.size());
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
        if (pages.empty()) {
            report.error = "the PDF-based drawing has no page";
            return nullptr;
        }
        PdfReader reader(report, bytes.size());
        try {
            reader.readPage(pages.front().getObjectHandle());
        } catch (const std::exception&) {
            // What was read before the damage is kept.
            report.skip("damaged page content");
        }
        VectGroup* first = reader.finish();
        if (!first && report.error.empty()) report.error = "no painted paths on the drawing's page";
        return first;
    } catch (const std::exception& e) {
        report.error = std::string("cannot read the PDF-based drawing: ") + e.what();
    } catch (...) {
        report.error = "cannot read the PDF-based drawing";
    }
    return nullptr;
}

}  // namespace cad::ai
