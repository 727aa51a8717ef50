// Stand-in for the CAD library's file entry point while it is being written; these tests feed the
// import through their own reader and never reach it.
#include "cad/import.h"

VectGroup* Plotvane_ImportVectGraphEx(const char*, double, int, double, cad::ImportReport*) {
    return nullptr;
}
