/*
 * Owns the drawing model's four library roots. The constructor creates each one, the destructor
 * frees each with Plotvane_DeleteChain, and the two reset methods swap roots for fresh empty ones,
 * so between calls no root is null.
 */
#include "document/doc.h"

namespace pv {

CDezavaduvuDoc::CDezavaduvuDoc(Workspace& ws) : ws(ws) {
    graph = Plotvane_NewGraph();
    orderCandidates = Plotvane_NewVect();
    importGroups = Plotvane_NewVectGroup();
    groups = Plotvane_NewVectGroup();
}

CDezavaduvuDoc::~CDezavaduvuDoc() {
    Plotvane_DeleteChain(importGroups);
    importGroups = nullptr;
    Plotvane_DeleteChain(groups);
    groups = nullptr;
    Plotvane_DeleteChain(orderCandidates);
    orderCandidates = nullptr;
    Plotvane_DeleteChain(graph);
    graph = nullptr;
}

void CDezavaduvuDoc::resetRoots() {
    resetGroups();
    Plotvane_DeleteChain(orderCandidates);
    orderCandidates = Plotvane_NewVect();
    Plotvane_DeleteChain(graph);
    graph = Plotvane_NewGraph();
}

// resetRoots calls this, then replaces the other two roots.
void CDezavaduvuDoc::resetGroups() {
    Plotvane_DeleteChain(importGroups);
    importGroups = Plotvane_NewVectGroup();
    Plotvane_DeleteChain(groups);
    groups = Plotvane_NewVectGroup();
}

}  // namespace pv
