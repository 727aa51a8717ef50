// The document: owner of the drawing model's roots and of the last generated outputs.
#pragma once

#include <string>
#include <vector>

#include "cad/records.h"

namespace pv {

class CDezavaduvuDoc {
public:
    CDezavaduvuDoc();
    ~CDezavaduvuDoc();
    CDezavaduvuDoc(const CDezavaduvuDoc&) = delete;
    CDezavaduvuDoc& operator=(const CDezavaduvuDoc&) = delete;

    // Frees the four model roots and creates them again empty (New).
    void resetRoots();
    // Frees `importGroups` and `groups` and creates each as one fresh empty group.
    void resetGroups();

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

    // Last generated outputs.
    std::string basicText, binText, csvText;
    std::vector<float> binData;  // the Bin image; binSize == binData.size()
};

}  // namespace pv
