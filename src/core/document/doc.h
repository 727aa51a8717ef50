// The document: owner of the drawing model's roots and of the last generated outputs.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "cad/records.h"

namespace pv {

struct Workspace;

// A document belongs to one program state (`ws`): the import, the pvn reader and the path order
// keep their drawing and import state there.
class CDezavaduvuDoc {
public:
    explicit CDezavaduvuDoc(Workspace& ws);
    ~CDezavaduvuDoc();
    CDezavaduvuDoc(const CDezavaduvuDoc&) = delete;
    CDezavaduvuDoc& operator=(const CDezavaduvuDoc&) = delete;

    // Frees the four model roots and creates them again empty (New).
    void resetRoots();
    // Frees `importGroups` and `groups` and creates each as one fresh empty group.
    void resetGroups();

    Workspace& ws;
    Graph* graph = nullptr;             // the CAD library's import result (graph->groups)
    VectGroup* importGroups = nullptr;  // the last import in program codes, before centring
    Vect* orderCandidates = nullptr;    // scratch ring of the nearest-neighbour order
    VectGroup* groups = nullptr;        // the drawing itself
    std::string text;                   // the drawing as pvn text

    // Set by a caller that takes the drawing once after the next import and is then done with
    // it (the command line, on its last input): that import moves its figures from importGroups
    // into groups instead of copying them, so the drawing is held once, leaves importGroups
    // empty, and writes no text (doc.text and docText stay as they were; the caller writes the
    // text with writePvnText when it wants it). An import adding to the drawing after it would
    // miss the earlier figures. Cleared by the next import, whatever its outcome.
    bool finalImport = false;

    // The figures of `groups` in the text's order, as a final import (above) leaves them: that
    // import walks them in this order anyway, and the text is written from it without a walk of
    // its own. Cleared by every import; valid only until the drawing changes, so the caller
    // takes it at once (takeTextOrder) or not at all.
    struct TextOrder {
        struct Head {
            std::size_t before;  // index of the figure the group's header goes in front of
            int number;
        };
        std::vector<const Vect*> figures;
        std::vector<Head> heads;
        bool known = false;
    };
    TextOrder takeTextOrder() {
        TextOrder order = std::move(textOrder);
        textOrder = TextOrder{};
        return order;
    }
    TextOrder textOrder;

    // Last generated outputs.
    std::string basicText, binText, csvText;
    std::vector<float> binData;  // the Bin image; binSize == binData.size()
};

}  // namespace pv
