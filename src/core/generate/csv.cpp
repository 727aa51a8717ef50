#include "generate/csv.h"

namespace pv {

namespace {

bool isSeparator(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == ',' || c == '(' || c == ')' || c == '\0';
}

// Lines that only set up the controller carry no motion and are dropped whole.
bool isDroppedWord(const std::string& w) {
    return w == "BASE" || w == "SPEED" || w == "ACCEL" || w == "DECEL" || w == "MOVE_OP" ||
           w == "DPOS";
}

const char* commandCode(const std::string& w) {
    if (w == "MOVEABS") return "1";
    if (w == "MOVE") return "0";
    if (w == "MOVECIRC") return "2";
    if (w == "MECLIPSE") return "3";
    return nullptr;
}

}  // namespace

std::string BasicToCsv(CDezavaduvuDoc& doc, const std::string& basic, bool loaded) {
    std::string& csv = doc.csvText;
    csv.clear();
    if (!loaded) return csv;
    std::string word;
    bool dropLine = false;
    for (char c : basic) {
        if (!isSeparator(c)) {
            word += c;
            continue;
        }
        if (c == '\r' || c == '\n') dropLine = false;
        if (isDroppedWord(word)) {
            dropLine = true;
            word.clear();
            continue;
        }
        // The rest of a dropped line is passed over; its last word goes at the line end.
        if (dropLine) continue;
        if (const char* code = commandCode(word)) {
            csv += code;
            csv += "\r\n";
            word.clear();
            continue;
        }
        if (c == ',' || c == ')') {
            csv += word;
            csv += "\r\n";
        }
        word.clear();
    }
    return csv;
}

}  // namespace pv
