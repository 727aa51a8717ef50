// The user's path order of one layer: the dialog model of command 32802 and the rebuild of the
// layer in the order chosen there.
//
// The dialog lists the figures of the document's current group (the `groups` cursor) by their
// running numbers (the first Seg's `number`; jumps are not listed). The user moves numbers from
// the "before" list into the "after" list and arranges them; `orderText` is the after list, then
// what is left in the before list, each entry as "%d " followed by ",". OK hands that text to
// ApplyOrder.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "document/doc.h"
#include "base/ports.h"

namespace pv {

class COrder : public DialogModel {
public:
    // Control numbers.
    static constexpr int kBeforeList = 1016;
    static constexpr int kAfterList = 1017;
    static constexpr int kBeforeLabel = 1032;
    static constexpr int kAfterLabel = 1033;
    static constexpr int kAll = 1019;
    static constexpr int kUp = 1020;
    static constexpr int kDown = 1005;
    static constexpr int kTop = 1006;
    static constexpr int kBottom = 1007;
    static constexpr int kReverse = 1008;
    static constexpr int kReset = 1009;
    static constexpr int kPreviousLayer = 1010;
    static constexpr int kNextLayer = 1004;
    static constexpr int kCaptioned[] = {1032, 1033, 1019, 1020, 1005, 1006, 1007,
                                         1008, 1009, 1,    2,    1010, 1004};

    // Fills the lists from the document's current group.
    explicit COrder(CDezavaduvuDoc& doc);
    std::string dialogName() const override { return "ORDER"; }

    // The text of an entry as the lists show it: the number and one space.
    static std::string entryText(int number);

    // --- What the user does; every list operation ends by rebuilding orderText ---
    // Double-click on entry `index` of the before list: it moves to the end of the after list.
    void doubleClickBefore(int index);
    void allToAfter();  // 1019 ">>": every number, ascending, into the after list
    void moveUp();      // 1020: the selected entry of the after list one place up
    void moveDown();    // 1005
    void moveTop();     // 1006
    void moveBottom();  // 1007
    void reverse();     // 1008: the after list reversed
    void reset();       // 1009: every number back into the before list
    // 1004 / 1010: the document's `groups` cursor moves on (back) for good, the lists are filled
    // again for that group and the order text built for the previous one is dropped.
    void nextLayer();
    void previousLayer();
    // Selection changes; the selected figure is highlighted in the view.
    void selectBefore(int index);
    void selectAfter(int index);

    // The number whose figures the view highlights; none without a selection.
    std::optional<int> highlighted() const { return highlighted_; }

    std::string orderText;
    int groupNumber = 0;  // `number` of the current group (0: the group cannot be ordered)
    int itemCount = 0;    // the largest running number among the group's figures
    std::vector<int> before, after;
    int beforeSelection = -1, afterSelection = -1;  // -1: none

    // Told when the highlighted number changes and when the layer changed (the view repaints).
    std::function<void()> viewChanged;

private:
    void fillLists();
    void rebuildOrderText();
    void moveSelected(int to);
    void setHighlight(std::optional<int> number);

    CDezavaduvuDoc& doc_;
    std::vector<int> numbers_;  // the group's running numbers, ascending, each once
    std::optional<int> highlighted_;
};

// Rebuilds the current group of `doc` (and its source in `importGroups`) with its figures in the
// order of `orderText`, jumps from the end of the figure before each one that starts elsewhere,
// and rewrites docText. Every figure of the group must be named exactly once; otherwise, or when
// the group cannot be ordered, "自定义轨迹失败" / "The custom path fails" is shown and nothing
// changes. True when the order was applied.
bool ApplyOrder(CDezavaduvuDoc& doc, const std::string& orderText, Ui& ui);

}  // namespace pv
