// The CSV table made from a Basic program.
#include "generate/csv.h"

#include <gtest/gtest.h>

#include "core/generate/bin_drawing.h"

namespace pv::test {
namespace {

TEST(BasicToCsv, TableOfProgramLines) {
    struct Case {
        const char* basic;
        const char* csv;
    };
    const Case cases[] = {
        {" MOVEABS (12.00, 5.00)\r\n", "1\r\n12.00\r\n5.00\r\n"},
        {" MOVECIRC (0, 0, 25.00, 0, 1)\r\n", "2\r\n0\r\n0\r\n25.00\r\n0\r\n1\r\n"},
        {" MOVE (1.00, -2.00)\r\n MECLIPSE (0, 0, 3.00, 1.00, 0, 3.00, 1.00)\t\t\r\n",
         "0\r\n1.00\r\n-2.00\r\n3\r\n0\r\n0\r\n3.00\r\n1.00\r\n0\r\n3.00\r\n1.00\r\n"},
        // Set-up lines and comments give nothing.
        {"'This is Basic code:\r\n'Offset: x:0.00 y:0.00\r\n\r\n BASE (0,1)\r\n DPOS = 0,0\r\n"
         " SPEED = 100,2\r\n ACCEL = 1\r\n DECEL = 2\r\nMOVE_OP (0, 1, 3)\r\n",
         ""},
        // Words before a comma or a closing bracket are copied, empty ones too.
        {"OP(1,ON)\r\n", "1\r\nON\r\n"},
        {" MOVE (1.00,,2.00)\r\n", "0\r\n1.00\r\n\r\n2.00\r\n"},
        // A dropped word ends its line's output only.
        {" SPEED = 1,2\n MOVE (3, 4)", "0\r\n3\r\n4\r\n"},
        // A tab inside a word keeps it from matching.
        {"\tMOVE (1, 2)", "1\r\n2\r\n"},
    };
    TempDir dir;
    Workspace ws;
    resetBinState(ws, dir.path());
    CDezavaduvuDoc doc(ws);
    for (const Case& c : cases) {
        EXPECT_EQ(BasicToCsv(doc, c.basic, true), c.csv) << c.basic;
        EXPECT_EQ(doc.csvText, c.csv);
    }
    EXPECT_EQ(BasicToCsv(doc, " MOVE (1, 2)\r\n", false), "");
}

}  // namespace
}  // namespace pv::test
