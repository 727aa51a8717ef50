// SVG drawings (vector editors, laser and plotter software) read into the library's items.
//
// libxml2 builds the document tree; SVG++ walks it and hands over path data (every command,
// arcs included, in absolute coordinates), basic shapes, transforms and the outer viewport.
// Everything is mapped to millimetres, y up: user units are 1/96 inch unless the outer svg's
// width/height and viewBox say otherwise. What each element becomes:
//   - a run of straight pieces of a path (and rect, line, polyline, polygon): a 2001 polyline;
//   - a run of cubic or quadratic curves: a 2004 Bezier chain (quadratics raised exactly);
//   - an elliptic arc piece, a circle or an ellipse: a circle (2003) or a 2005 item, whatever
//     shape the transforms have given it;
// so a path of lines and arcs arrives as a DXF polyline with bulges would.
// Groups: each top-level group a vector editor marks as a layer (inkscape:groupmode="layer",
// inkscape:label, or data-name) is one group, named by its label; layers of the same name share
// a group; everything outside a layer goes to a first group named "0".
// Passed over and counted: invisible elements (display:none, visibility hidden, opacity 0, and
// everything below a hidden group), unpainted ones (fill and stroke both none), elements the
// reader does not draw (text, image, use, ...) and elements with broken geometry.
// This is the only file that includes SVG++: its templates are heavy and compile once here.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// SVG++ needs more named template parameters than Boost.Parameter allows by default.
#define BOOST_PARAMETER_MAX_ARITY 15
#include <boost/mpl/set.hpp>
#include <boost/mpl/vector.hpp>
#include <svgpp/policy/xml/libxml2.hpp>
#include <svgpp/svgpp.hpp>

#include "../dxf/items.h"
#include "../read_limits.h"
#include "cad/import.h"

namespace cad {
namespace {

using dxf::ItemSink;
using dxf::P2;

constexpr double kPi = 3.14159265358979323846;
constexpr double kMmPerUserUnit = 25.4 / 96.0;
// Segs delivered at most, as the DXF reader keeps.
constexpr std::size_t kMaxSegs = 8'000'000;
// A DOM node costs libxml2 about this many bytes (element, attribute and text nodes alike); the
// tree is charged against the memory bound before it is built.
constexpr std::size_t kNodeCost = 160;

// x' = a x + c y + e, y' = b x + d y + f (the SVG matrix order).
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    P2 point(double x, double y) const { return {a * x + c * y + e, b * x + d * y + f}; }
    P2 vector(double x, double y) const { return {a * x + c * y, b * x + d * y}; }
    // this ∘ m: m first, then this.
    Affine then(const Affine& m) const {
        return {a * m.a + c * m.b, b * m.a + d * m.b,     a * m.c + c * m.d,
                b * m.c + d * m.d, a * m.e + c * m.f + e, b * m.e + d * m.f + f};
    }
};

std::string_view localName(const xmlChar* name) {
    return name ? std::string_view(reinterpret_cast<const char*>(name)) : std::string_view();
}

// Value of the attribute `name` of `node` in any namespace, or empty.
std::string attribute(xmlNode* node, std::string_view name, bool svgOnly) {
    for (xmlAttr* a = node->properties; a; a = a->next) {
        if (localName(a->name) != name) continue;
        if (svgOnly && a->ns) continue;
        xmlChar* v = xmlNodeListGetString(node->doc, a->children, 1);
        std::string out = v ? reinterpret_cast<const char*>(v) : "";
        xmlFree(v);
        return out;
    }
    return {};
}

std::string trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

std::string lower(std::string s) {
    for (char& ch : s)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return s;
}

// A presentation property of `node`: the style attribute's declaration wins over the attribute.
std::string property(xmlNode* node, std::string_view name) {
    const std::string style = attribute(node, "style", true);
    std::string found;
    std::size_t pos = 0;
    while (pos <= style.size()) {
        std::size_t end = style.find(';', pos);
        if (end == std::string::npos) end = style.size();
        const std::string_view decl(style.data() + pos, end - pos);
        const std::size_t colon = decl.find(':');
        if (colon != std::string_view::npos && lower(trim(decl.substr(0, colon))) == name) {
            std::string v = trim(decl.substr(colon + 1));
            const std::size_t bang = v.find('!');  // "!important"
            if (bang != std::string::npos) v = trim(std::string_view(v).substr(0, bang));
            found = v;
        }
        pos = end + 1;
    }
    if (!found.empty()) return lower(found);
    return lower(trim(attribute(node, name, true)));
}

// Opacity "0", "0.0", "0%": nothing of the element shows.
bool zeroOpacity(const std::string& v) {
    if (v.empty()) return false;
    char* end = nullptr;
    const double x = std::strtod(v.c_str(), &end);
    return end != v.c_str() && x <= 0;
}

// Elements that draw nothing themselves and are passed over without a count.
bool silentElement(std::string_view name) {
    static constexpr std::string_view kSilent[] = {
        "defs",           "title",         "desc",
        "metadata",       "style",         "script",
        "symbol",         "clipPath",      "mask",
        "marker",         "pattern",       "linearGradient",
        "radialGradient", "filter",        "cursor",
        "font",           "font-face",     "color-profile",
        "animate",        "animateMotion", "animateTransform",
        "animateColor",   "set",           "view"};
    for (std::string_view s : kSilent)
        if (s == name) return true;
    return false;
}

// State of one reading, shared by every element's context.
struct Reading {
    explicit Reading(ImportReport& r) : report(r), sink(kMaxSegs) {}
    ImportReport& report;
    ItemSink sink;
    std::vector<std::string> groupNames{"0"};  // by group id; 0 holds what no layer holds
    std::map<std::string, int> groupByName;    // lower-case layer name -> group id
    double viewportW = 0, viewportH = 0;       // reference size for percentages (user units)
    int broken = 0;
    std::size_t elements = 0, tags = 0;  // elements met so far, of about `tags`

    int layer(const std::string& name) {
        const std::string key = lower(name);
        auto it = groupByName.find(key);
        if (it != groupByName.end()) return it->second;
        const int id = static_cast<int>(groupNames.size());
        groupNames.push_back(name);
        groupByName.emplace(key, id);
        return id;
    }
};

enum class Kind { Root, Container, Shape, Other };

// The context of one element: its transform, whether it is drawn, its layer, and the path being
// built. A child starts as a copy of its parent's state.
class Element {
public:
    using length_factory_type = svgpp::factory::length::unitless<>;

    Element(Reading& reading, xmlNode* node) : r_(&reading), node_(node), kind_(Kind::Root) {
        // y up, millimetres; where the page sits does not matter, the drawing is centred.
        ctm_ = Affine{kMmPerUserUnit, 0, 0, -kMmPerUserUnit, 0, 0};
        lengths_.set_viewport_size(reading.viewportW, reading.viewportH);
        readStyle(true);
    }

    Element(Element& parent, xmlNode* const& node)
        : r_(parent.r_),
          node_(node),
          ctm_(parent.ctm_),
          hidden_(parent.hidden_),
          visibilityHidden_(parent.visibilityHidden_),
          fillNone_(parent.fillNone_),
          strokeNone_(parent.strokeNone_),
          group_(parent.group_),
          depth_(parent.depth_ + 1),
          lengths_(parent.lengths_) {
        // Asked to stop: the walk ends here (caught in readSvg).
        if ((++r_->elements & 1023) == 0 && !r_->report.going(r_->elements, r_->tags))
            throw std::runtime_error("reading stopped");
        const std::string_view name = localName(node->name);
        if (name == "path" || name == "rect" || name == "circle" || name == "ellipse" ||
            name == "line" || name == "polyline" || name == "polygon")
            kind_ = Kind::Shape;
        else if (name == "g" || name == "a" || name == "switch" || name == "svg")
            kind_ = Kind::Container;
        else
            kind_ = Kind::Other;
        if (depth_ == 1 && name == "g") {
            std::string label;
            if (attribute(node, "groupmode", false) == "layer" ||
                !attribute(node, "label", false).empty() ||
                !attribute(node, "data-name", false).empty()) {
                label = attribute(node, "label", false);
                if (label.empty()) label = attribute(node, "data-name", false);
                if (label.empty()) label = attribute(node, "id", false);
                if (label.empty()) label = "layer";
                group_ = r_->layer(label);
            }
        }
        readStyle(false);
        if (kind_ == Kind::Shape) {
            if (hidden_ || visibilityHidden_)
                r_->report.skip("invisible");
            else if (fillNone_ && strokeNone_)
                r_->report.skip("unpainted");
            else
                draw_ = true;
        }
    }

    void on_exit_element() {
        flush();
        if (brokenShape_) {
            ++r_->broken;
        }
        if (kind_ == Kind::Root || kind_ == Kind::Container) countUndrawnChildren();
    }

    length_factory_type& length_factory() { return lengths_; }

    // ---- transforms ----
    void transform_matrix(const boost::array<double, 6>& m) {
        ctm_ = ctm_.then(Affine{m[0], m[1], m[2], m[3], m[4], m[5]});
    }
    void transform_translate(double tx, double ty) { ctm_ = ctm_.then(Affine{1, 0, 0, 1, tx, ty}); }
    void transform_translate(double tx) { transform_translate(tx, 0); }
    void transform_scale(double sx, double sy) { ctm_ = ctm_.then(Affine{sx, 0, 0, sy, 0, 0}); }
    void transform_scale(double s) { transform_scale(s, s); }
    void transform_rotate(double deg) {
        const double t = deg * kPi / 180, c = std::cos(t), s = std::sin(t);
        ctm_ = ctm_.then(Affine{c, s, -s, c, 0, 0});
    }
    void transform_rotate(double deg, double cx, double cy) {
        transform_translate(cx, cy);
        transform_rotate(deg);
        transform_translate(-cx, -cy);
    }
    void transform_skew_x(double deg) {
        ctm_ = ctm_.then(Affine{1, 0, std::tan(deg * kPi / 180), 1, 0, 0});
    }
    void transform_skew_y(double deg) {
        ctm_ = ctm_.then(Affine{1, std::tan(deg * kPi / 180), 0, 1, 0, 0});
    }

    // ---- viewports (outer and nested svg elements) ----
    // SVG++ moves a nested viewport to its x, y itself (through transform_translate).
    void set_viewport(double, double, double w, double h) { lengths_.set_viewport_size(w, h); }
    void set_viewbox_transform(double tx, double ty, double sx, double sy, bool) {
        transform_translate(tx, ty);
        transform_scale(sx, sy);
    }
    void set_viewbox_size(double w, double h) { lengths_.set_viewport_size(w, h); }
    void get_reference_viewport_size(double& w, double& h) {
        w = r_->viewportW;
        h = r_->viewportH;
    }
    void disable_rendering() { hidden_ = true; }

    // ---- path data, absolute coordinates (shorthands already expanded) ----
    using Abs = svgpp::tag::coordinate::absolute;
    void path_move_to(double x, double y, Abs) {
        flush();
        start_ = cur_ = {x, y};
    }
    void path_line_to(double x, double y, Abs) {
        piece(Run::Lines);
        run_.push_back(at(x, y));
        cur_ = {x, y};
    }
    void path_cubic_bezier_to(double x1, double y1, double x2, double y2, double x, double y, Abs) {
        piece(Run::Curves);
        run_.push_back(at(x1, y1));
        run_.push_back(at(x2, y2));
        run_.push_back(at(x, y));
        cur_ = {x, y};
    }
    void path_quadratic_bezier_to(double x1, double y1, double x, double y, Abs) {
        // The cubic with the same curve: inner points 2/3 of the way to the control point.
        path_cubic_bezier_to(cur_.x + 2.0 / 3 * (x1 - cur_.x), cur_.y + 2.0 / 3 * (y1 - cur_.y),
                             x + 2.0 / 3 * (x1 - x), y + 2.0 / 3 * (y1 - y), x, y, Abs());
    }
    void path_elliptical_arc_to(double rx, double ry, double xRotation, bool largeArc, bool sweep,
                                double x, double y, Abs) {
        arc(rx, ry, xRotation, largeArc, sweep, x, y);
    }
    void path_close_subpath() {
        if (cur_.x != start_.x || cur_.y != start_.y) path_line_to(start_.x, start_.y, Abs());
        flush();
        cur_ = start_;
    }
    void path_exit() { flush(); }

    // ---- circle and ellipse, kept whole so that they arrive as circles and ellipses ----
    void set_circle(double cx, double cy, double r) { set_ellipse(cx, cy, r, r); }
    void set_ellipse(double cx, double cy, double rx, double ry) {
        if (!draw_ || !(rx > 0 && ry > 0)) return;
        r_->sink.conic(group_, ctm_.point(cx, cy), ctm_.vector(rx, 0), ctm_.vector(0, ry), 0,
                       2 * kPi);
    }
    // Rectangles, lines, polylines and polygons come as path data.
    void set_rect(double, double, double, double, double, double) {}
    void set_rect(double, double, double, double) {}
    void set_line(double, double, double, double) {}

    void markBroken() { brokenShape_ = draw_; }

private:
    enum class Run { None, Lines, Curves };

    P2 at(double x, double y) const { return ctm_.point(x, y); }

    void readStyle(bool root) {
        const std::string display = property(node_, "display");
        if (display == "none") hidden_ = true;
        if (zeroOpacity(property(node_, "opacity"))) hidden_ = true;
        const std::string visibility = property(node_, "visibility");
        if (visibility == "hidden" || visibility == "collapse")
            visibilityHidden_ = true;
        else if (visibility == "visible")
            visibilityHidden_ = false;
        const std::string fill = property(node_, "fill");
        if (!fill.empty() && fill != "inherit") fillNone_ = fill == "none";
        const std::string stroke = property(node_, "stroke");
        if (!stroke.empty() && stroke != "inherit") strokeNone_ = stroke == "none";
        (void)root;
    }

    // Starts a piece of kind `kind` at the current point, ending a run of another kind.
    void piece(Run kind) {
        if (run_.empty() || runKind_ != kind) {
            flush();
            runKind_ = kind;
            run_.push_back(at(cur_.x, cur_.y));
        }
    }

    void flush() {
        if (draw_ && run_.size() >= 2) {
            if (runKind_ == Run::Lines)
                r_->sink.polyline(group_, run_.data(), run_.size());
            else
                r_->sink.bezier(group_, run_.data(), run_.size());
        }
        run_.clear();
        runKind_ = Run::None;
    }

    // An arc piece from the current point, as the SVG implementation notes convert it to its
    // centre, radii and angles (radii too small for the end points are scaled up).
    void arc(double rx, double ry, double phiDeg, bool largeArc, bool sweep, double x, double y) {
        const P2 p0 = cur_;
        if (p0.x == x && p0.y == y) return;
        rx = std::fabs(rx);
        ry = std::fabs(ry);
        if (!(rx > 0 && ry > 0) || !std::isfinite(rx) || !std::isfinite(ry)) {
            path_line_to(x, y, Abs());
            return;
        }
        flush();
        cur_ = {x, y};
        if (!draw_) return;
        const double phi = phiDeg * kPi / 180, cp = std::cos(phi), sp = std::sin(phi);
        const double dx = (p0.x - x) / 2, dy = (p0.y - y) / 2;
        const double x1 = cp * dx + sp * dy, y1 = -sp * dx + cp * dy;
        const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
        if (lambda > 1) {
            const double k = std::sqrt(lambda);
            rx *= k;
            ry *= k;
        }
        const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
        const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
        double coef = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
        if (largeArc == sweep) coef = -coef;
        const double cx1 = coef * rx * y1 / ry, cy1 = -coef * ry * x1 / rx;
        const double cx = cp * cx1 - sp * cy1 + (p0.x + x) / 2;
        const double cy = sp * cx1 + cp * cy1 + (p0.y + y) / 2;
        const double t0 = std::atan2((y1 - cy1) / ry, (x1 - cx1) / rx);
        const double t1 = std::atan2((-y1 - cy1) / ry, (-x1 - cx1) / rx);
        double dt = t1 - t0;
        if (sweep && dt < 0) dt += 2 * kPi;
        if (!sweep && dt > 0) dt -= 2 * kPi;
        r_->sink.conic(group_, ctm_.point(cx, cy), ctm_.vector(rx * cp, rx * sp),
                       ctm_.vector(-ry * sp, ry * cp), t0, dt);
    }

    // Children the reader does not draw (text, image, use, ...) are counted by their name.
    void countUndrawnChildren() {
        for (xmlNode* c = node_->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            if (c->ns && c->ns->href &&
                std::strcmp(reinterpret_cast<const char*>(c->ns->href),
                            "http://www.w3.org/2000/svg") != 0)
                continue;  // an editor's own elements
            const std::string_view name = localName(c->name);
            if (name == "path" || name == "rect" || name == "circle" || name == "ellipse" ||
                name == "line" || name == "polyline" || name == "polygon" || name == "g" ||
                name == "a" || name == "switch" || name == "svg" || silentElement(name))
                continue;
            r_->report.skip(name);
        }
    }

    Reading* r_;
    xmlNode* node_;
    Kind kind_;
    Affine ctm_;
    bool hidden_ = false;
    bool visibilityHidden_ = false;
    bool fillNone_ = false;  // fill defaults to black
    bool strokeNone_ = true;
    bool draw_ = false;
    bool brokenShape_ = false;
    int group_ = 0;
    int depth_ = 0;
    length_factory_type lengths_;
    P2 start_, cur_;
    Run runKind_ = Run::None;
    std::vector<P2> run_;
};

// Damaged values are passed over: an element whose geometry cannot be read is counted, the rest
// of the document is read on.
struct Errors {
    using context_type = Element;

    template <class XMLElement, class Name>
    static bool unknown_element(const Element&, const XMLElement&, const Name&) {
        return true;
    }
    template <class XMLAttribute, class Name, class Source>
    static bool unknown_attribute(const Element&, const XMLAttribute&, const Name&, Source) {
        return true;
    }
    template <class XMLAttribute, class Name, class Ns, class Source>
    static bool unknown_attribute(const Element&, const XMLAttribute&, const Name&, Ns, Source) {
        return true;
    }
    static bool unexpected_attribute(const Element&, svgpp::detail::attribute_id,
                                     svgpp::tag::source::attribute) {
        return true;
    }
    template <class AttributeTag>
    static bool required_attribute_not_found(const Element& e, AttributeTag) {
        const_cast<Element&>(e).markBroken();
        return true;
    }
    template <class AttributeTag, class Value>
    static bool parse_failed(const Element& e, AttributeTag, const Value&) {
        const_cast<Element&>(e).markBroken();
        return true;
    }
    template <class XMLElement>
    static bool unexpected_element(const Element&, const XMLElement&) {
        return true;
    }
    template <class AttributeTag>
    static bool negative_value(const Element& e, AttributeTag) {
        const_cast<Element&>(e).markBroken();
        return true;
    }
    using intercepted_exception_type = boost::exception;
    template <class XMLElement>
    static bool add_element_info(intercepted_exception_type&, const XMLElement&) {
        return false;
    }
};

struct Factories {
    template <class Parent, class ElementTag>
    struct apply {
        using type = svgpp::factory::context::on_stack_with_xml_element<Element>;
    };
};

// Path data and point lists are read after the element's transform.
struct Traversal : svgpp::policy::attribute_traversal::default_policy {
    using get_priority_attributes_by_element = boost::mpl::if_<
        boost::mpl::has_key<boost::mpl::set<svgpp::tag::element::svg>, boost::mpl::_1>,
        boost::mpl::vector<svgpp::tag::attribute::x, svgpp::tag::attribute::y,
                           svgpp::tag::attribute::width, svgpp::tag::attribute::height,
                           svgpp::tag::attribute::viewBox,
                           svgpp::tag::attribute::preserveAspectRatio,
                           svgpp::notify_context<svgpp::tag::event::after_viewport_attributes>>,
        boost::mpl::empty_sequence>;
    using get_deferred_attributes_by_element =
        boost::mpl::if_<boost::mpl::has_key<boost::mpl::set<svgpp::tag::element::path,
                                                            svgpp::tag::element::polyline,
                                                            svgpp::tag::element::polygon>,
                                            boost::mpl::_1>,
                        boost::mpl::vector<svgpp::tag::attribute::d, svgpp::tag::attribute::points>,
                        boost::mpl::empty_sequence>;
};

struct Shapes {
    using convert_to_path =
        boost::mpl::set<svgpp::tag::element::rect, svgpp::tag::element::line,
                        svgpp::tag::element::polyline, svgpp::tag::element::polygon>::type;
    using collect_attributes =
        boost::mpl::set<svgpp::tag::element::circle, svgpp::tag::element::ellipse>::type;
    static const bool convert_only_rounded_rect_to_path = false;
};

using Elements =
    boost::mpl::set<svgpp::tag::element::svg, svgpp::tag::element::g, svgpp::tag::element::a,
                    svgpp::tag::element::switch_, svgpp::tag::element::path,
                    svgpp::tag::element::rect, svgpp::tag::element::circle,
                    svgpp::tag::element::ellipse, svgpp::tag::element::line,
                    svgpp::tag::element::polyline, svgpp::tag::element::polygon>::type;

using Attributes = boost::mpl::fold<
    boost::mpl::protect<boost::mpl::joint_view<svgpp::traits::shapes_attributes_by_element,
                                               svgpp::traits::viewport_attributes>>,
    boost::mpl::set<svgpp::tag::attribute::transform>::type,
    boost::mpl::insert<boost::mpl::_1, boost::mpl::_2>>::type;

using Traverse = svgpp::document_traversal<
    svgpp::processed_elements<Elements>, svgpp::processed_attributes<Attributes>,
    svgpp::context_factories<Factories>, svgpp::error_policy<Errors>,
    svgpp::attribute_traversal_policy<Traversal>, svgpp::basic_shapes_policy<Shapes>,
    svgpp::viewport_policy<svgpp::policy::viewport::as_transform>,
    svgpp::length_policy<svgpp::policy::length::forward_to_method<Element>>,
    svgpp::path_policy<svgpp::policy::path::no_shorthands>>;

// The four numbers of a viewBox, or false.
bool viewBoxOf(xmlNode* root, double& w, double& h) {
    const std::string v = attribute(root, "viewBox", true);
    double n[4];
    const char* p = v.c_str();
    for (double& x : n) {
        while (*p == ' ' || *p == ',' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
        char* end = nullptr;
        x = std::strtod(p, &end);
        if (end == p) return false;
        p = end;
    }
    w = n[2];
    h = n[3];
    return std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0;
}

// "N" of "... at line N (...)".
std::string damageLine(const std::string& damage) {
    const std::size_t at = damage.find("line ") + 5;
    return damage.substr(at, damage.find(' ', at) - at);
}

// libxml2 prints its complaints on stderr unless told otherwise.
void quiet(void*, const char*, ...) {}

}  // namespace

VectGroup* readSvg(std::string_view bytes, const ReadOptions&, ImportReport& report) {
    // Every tag, attribute and text of the tree costs a node: what the tree would cost is known
    // from the bytes before it is built.
    const std::size_t bound = itemBudget(bytes.size());
    const auto tags = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '<'));
    const std::size_t nodes =
        tags + static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '='));
    if (nodes > bound / 2 / kNodeCost) {
        report.error = "too many elements for the size limit (" + std::to_string(nodes) + ")";
        return nullptr;
    }
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        report.error = "the file is too large";
        return nullptr;
    }
    xmlSetGenericErrorFunc(nullptr, quiet);
    xmlResetLastError();
    // No network, no external entities, no entity expansion beyond libxml2's own limits.
    xmlDoc* doc = xmlReadMemory(
        bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_RECOVER);
    xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
    // A damaged document gives what was read before the damage, and says where it was.
    std::string damage;
    if (const xmlError* e = xmlGetLastError(); e && e->level >= XML_ERR_ERROR) {
        std::string why = e->message ? e->message : "";
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
        damage = "the file is damaged at line " + std::to_string(e->line) + " (" + why + ")";
    }
    xmlResetLastError();
    if (!root || localName(root->name) != "svg") {
        report.error = root ? "not an SVG file (the document is no svg element)"
                            : "not an SVG file (no XML document)";
        if (!damage.empty()) report.error += ": " + damage;
        if (doc) xmlFreeDoc(doc);
        return nullptr;
    }
    Reading reading(report);
    reading.tags = tags;
    reading.sink.setBudget(bound - std::min(bound, nodes * kNodeCost));
    // Without width and height the viewBox is the page: one user unit each.
    double vw = 0, vh = 0;
    if (viewBoxOf(root, vw, vh)) {
        reading.viewportW = vw;
        reading.viewportH = vh;
    } else {
        reading.viewportW = reading.viewportH = 1000;
    }
    bool read = false;
    try {
        Element context(reading, root);
        read = Traverse::load_document(root, context);
        context.on_exit_element();
    } catch (const std::exception& e) {
        report.error = std::string("the SVG could not be read: ") + e.what();
    } catch (...) {
        report.error = "the SVG could not be read";
    }
    xmlFreeDoc(doc);
    (void)read;

    if (reading.broken > 0) report.skip("elements with broken geometry", reading.broken);
    if (reading.sink.cut() > 0) report.skip("elements beyond the size limit", reading.sink.cut());
    if (reading.sink.bad() > 0)
        report.skip("elements with numbers out of range", reading.sink.bad());
    std::vector<int> order;
    VectGroup* first = reading.sink.release(order);
    report.groupNames.clear();
    for (int id : order) report.groupNames.push_back(reading.groupNames[id]);
    if (!damage.empty()) {
        if (!first && report.error.empty()) report.error = damage;
        if (first) report.skip("elements after damage at line " + damageLine(damage));
    }
    if (!first && report.error.empty()) report.error = "no drawable element";
    if (first) report.error.clear();
    return first;
}

}  // namespace cad
