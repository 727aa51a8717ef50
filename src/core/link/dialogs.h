// The dialog models of the controller link: Connect, CSend, CQrjNameDlg, CChangeNum and
// CSendToTable. Each holds its captions' keys, its values and the logic of its controls; the
// front end only shows and edits them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/ports.h"

namespace pv {

// "连接控制器": an editable, sorted address list (combo box 1029) and the address text.
class Connect : public DialogModel {
public:
    static constexpr int kControls[] = {1032, 1, 2};
    static constexpr int kComboId = 1029;
    std::string dialogName() const override { return "CON"; }
    std::vector<std::string> addresses;  // the list, in the order added (shown sorted)
    std::string address;                 // the combo box's edit text
};

// "下载到控制器": QBX, QRJ or BIN; QBX when it opens.
class CSend : public DialogModel {
public:
    static constexpr int kControls[] = {1, 2};
    static constexpr int kQbxId = 1040, kQrjId = 1081, kBinId = 1041;
    std::string dialogName() const override { return "SEND"; }
    bool isQbx = true, isBin = false, isQrj = false;
    // The radio handlers: exactly one flag is set, then `chosen` hears of the radio (the
    // download shows the output window of the kind).
    void chooseQbx() { choose(kQbxId); }
    void chooseQrj() { choose(kQrjId); }
    void chooseBin() { choose(kBinId); }
    std::function<void(int radio)> chosen;

private:
    void choose(int radio) {
        isQbx = radio == kQbxId;
        isQrj = radio == kQrjId;
        isBin = radio == kBinId;
        if (chosen) chosen(radio);
    }
};

// "请输入qrj在控制器中的文件名": the name in edit 1046.
class CQrjNameDlg : public DialogModel {
public:
    static constexpr int kControls[] = {1, 2};
    static constexpr int kEditId = 1046;
    std::string dialogName() const override { return "QRJNAME"; }
    std::string qrjName;
};

// "选择块号": the flash block number in edit 1009 (digits only), 1 when it opens.
class CChangeNum : public DialogModel {
public:
    static constexpr int kControls[] = {1, 2, 1032};
    static constexpr int kEditId = 1009;
    std::string dialogName() const override { return "CHANGE"; }
    int blockNumber = 1;
    std::string blockText = "1";  // the edit's text
    // On OK: empty when the text is an integer (then blockNumber holds it), else the message to
    // show while the dialog stays open ("请输入一个整数。").
    std::string check(const Ui& ui) override;
};

// "导出样条数据到Table中".
class CSendToTable : public DialogModel {
public:
    static constexpr int kControls[] = {1032, 1033, 1034, 1035, 1036, 1088, 1091, 1092, 1089, 1090};
    static constexpr int kStartId = 1046, kLengthId = 1001, kMotionId = 1082, kAxisId = 1083,
                         kSplitId = 1009, kByCountId = 1089, kByLengthId = 1090,
                         kPiecesLabelId = 1091, kLengthLabelId = 1092;
    std::string dialogName() const override { return "TABLE"; }

    // The lists in the language in force.
    static std::vector<std::string> motionChoices(bool chinese);  // "绝对运动", "相对运动"
    static std::vector<std::string> axisChoices(bool chinese);    // "X轴", "Y轴"

    // The controls' contents while the dialog is open.
    std::string startEdit = "0", lengthEdit = "100", splitEdit = "100";
    int motionIndex = 0, axisIndex = 0;
    bool byCount = true;
    bool piecesLabelShown = true;  // 1091 shown, 1092 hidden (and the other way round)
    std::string lengthShown;       // the static after 1036
    bool chinese = true;           // the language of the two choice lists

    // Set when the dialog opens from the group's lengths.
    double lengthX = 0, lengthY = 0;
    void open(double splineLengthX, double splineLengthY);
    void chooseByCount();        // radio 1089
    void chooseByLength();       // radio 1090
    void chooseAxis(int index);  // list 1083
    // OK: copies the texts into the members below.
    void accept();

    std::string startText, lengthText, motionText, axisText, splitText;  // empty until OK
};

}  // namespace pv
