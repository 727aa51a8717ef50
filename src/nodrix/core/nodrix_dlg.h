// Nodrix's one dialog: its state (the texts and lists of its controls, the link, the title) and
// every operation, without Qt. The Qt dialog writes the user's edits into the public fields
// before it calls an operation and shows the fields again after it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ports.h"

namespace nodrix {

// Control numbers of the dialog.
enum Control : int {
    kIdOk = 1,
    kIdExit = 2,
    kIdWriteMac = 3,
    kIdReadMac = 4,
    kIdPort = 1000,
    kIdLinkCom = 1001,
    kIdAddress = 1002,
    kIdLinkIp = 1003,
    kIdBaud = 1004,
    kIdCloseLink = 1005,
    kIdAutoLink = 1006,
    kIdMac = 1007,
    kIdOutput = 1010,
    kIdParity = 1012,
    kIdCapture = 1013,
    kIdRestore = 1014,
    kIdClear = 1016,
};

// The program's fixed texts.
inline constexpr const char* kProgramName = "Nodrix";
inline constexpr const char* kStartupFailed = "Windows 通信端口初始化失败。";  // string 103
inline constexpr const char* kAboutMenu = "关于 Nodrix(&A)...";                // string 101
inline constexpr const char* kAboutTitle = "关于 Nodrix";
inline constexpr const char* kAboutVersion = "Nodrix 1.0 版";
inline constexpr const char* kTitleBase = "RVC Tools - MAC Modify";
inline constexpr const char* kLinkFailed = "链接失败";
inline constexpr const char* kReadMacFailed = "读取MAC出错";
inline constexpr const char* kWriteMacFailed = "修改MAC出错";
inline constexpr const char* kWriteMacDone = "修改成功";
inline constexpr const char* kConnectFirst = "Connect controller first!";
inline constexpr const char* kAskRestore = "Do you really want to default controller !";
inline constexpr const char* kOperateFailed = "Operate failed!";
inline constexpr const char* kOperateDone = "Operate seccuss!";
inline constexpr const char* kCaptureText = "捕获";
inline constexpr const char* kCapturingText = "捕获中...";
// The address the address box offers first: a controller's factory address.
inline constexpr const char* kPresetAddress = "192.168.0.11";
inline constexpr std::uint32_t kRestoreCode = 61749205;

// The link states the title shows after "RVC Tools - MAC Modify-".
enum class LinkState { NotLinked, Linked, Failed, Lost };
const char* linkStateText(LinkState state);

// The list rule of the port and address boxes: `text` joins `list` only when no entry begins
// with it (letter case ignored). True when it was added.
bool addUnderListRule(std::vector<std::string>& list, const std::string& text);

// Cuts a search result into at most 20 entries: white space separates, a token keeps at most
// 255 characters, and cutting goes on from the next space or tab after a token.
std::vector<std::string> cutSearchText(const char* text);

// A MAC address the dialog will write: six two-digit hexadecimal octets separated by ':' or
// '-', either letter case, spaces around it ignored; not all zeros, not a group address (which
// includes all ones). Nothing when the text is not one.
std::optional<std::array<std::uint8_t, 6>> parseWritableMac(const std::string& text);
// Any six octets in that form (what the controller reports): nothing when the text is not.
std::optional<std::array<std::uint8_t, 6>> parseMacText(const std::string& text);
std::string macText(const std::array<std::uint8_t, 6>& mac);

// A serial port number typed by the user: 1 to 255 in decimal, else nothing.
std::optional<int> parsePortText(const std::string& text);
// A baud rate typed by the user: a positive decimal integer, else nothing.
std::optional<int> parseBaudText(const std::string& text);

// The handle of the open link, 0 when there is none: one per program.
struct NodrixLink {
    LinkHandle handle = 0;
    void reset() { *this = NodrixLink{}; }
};
NodrixLink& nodrixLink();

class CNodrixDlg {
public:
    CNodrixDlg(NodrixUi& ui, Korvo& korvo) : ui_(ui), korvo_(korvo) {}

    // Controls. An index of -1 means no entry is selected.
    std::vector<std::string> portList;
    std::string portText;
    int portIndex = -1;
    std::vector<std::string> baudList;
    std::string baudText;
    std::vector<std::string> parityList;
    int parityIndex = -1;
    std::vector<std::string> addressList;
    std::string addressText;
    std::string macEdit;
    std::string title;
    std::string captureButton = kCaptureText;
    std::string captureText;  // the hidden output box
    bool capturing = false;
    std::string capturePath;

    // The operations of the dialog's events.
    void Open();
    void FillPorts();
    void Search();
    void LinkCom();
    void AutoLink();
    void LinkIp();
    void CloseLink();
    void Watch();
    void ReadMac();
    void WriteMac();
    void RestoreFactory();
    void Capture();
    void Clear();
    void About();

    void setLinkState(LinkState state);
    // Selects entry `index` of the port list and shows its text; false when there is none.
    bool selectPort(int index);

private:
    // Closes an open link, as every link operation does first.
    void closeOpenLink();
    // Hands the baud text and the parity to the library; false (nothing handed) when the baud
    // text is not a rate.
    bool setBaud();

    NodrixUi& ui_;
    Korvo& korvo_;
};

// The application object: its start checks that the controller library can work.
class CNodrixApp {
public:
    CNodrixApp(NodrixUi& ui, Korvo& korvo) : ui_(ui), korvo_(korvo) {}
    // False, after string 103 has been shown, when the library cannot work: the program ends.
    bool InitInstance();

private:
    NodrixUi& ui_;
    Korvo& korvo_;
};

}  // namespace nodrix
