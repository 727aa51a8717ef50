/*
 * Implements the dialog core: parsers for port, baud and MAC text, the list rule of the combo
 * boxes, and each operation behind the dialog's buttons and timer. An operation reads the public
 * fields the front end filled in, calls the controller through Korvo, and writes its results back
 * into those fields and the title. The one link handle lives in the static from nodrixLink(),
 * where 0 means no link. Each link operation first closes any link already open, then reads the
 * MAC once the new link is up.
 */
#include "nodrix_dlg.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace nodrix {

namespace {

// Search hands the library this many bytes and then forces the last one to NUL before cutting the
// text.
constexpr int kSearchBufferSize = 10230;
constexpr int kSearchWait = 100;
constexpr int kMaxSearchEntries = 20;
constexpr std::size_t kMaxToken = 255;
constexpr std::size_t kMaxText = 255;  // the dialog hands at most this much of a text on
constexpr int kMacBufferSize = 256;
constexpr int kProbeWait = 300;
// FillPorts probes ports 1 to 49; AutoLink tries only ports 1 to 19.
constexpr int kFirstPort = 1, kLastFilledPort = 49, kLastProbedPort = 19;
// In milliseconds. RestoreFactory raises the link timeout to 20000 while the reset runs, then sets
// it to 5000.
constexpr int kRestoreTimeout = 20000, kNormalTimeout = 5000;

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Strips only spaces and tabs, not line breaks.
std::string trimmed(const std::string& text) {
    std::size_t a = 0, b = text.size();
    while (a < b && (text[a] == ' ' || text[a] == '\t')) ++a;
    while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t')) --b;
    return text.substr(a, b - a);
}

// A positive decimal number of at most `max`, else nothing.
std::optional<int> positiveNumber(const std::string& text, long long max) {
    const std::string t = trimmed(text);
    // Twelve digits at most (up to 999999999999) keeps v far inside long long while the digits
    // accumulate, so an overlong text is refused rather than wrapped.
    if (t.empty() || t.size() > 12) return std::nullopt;
    long long v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    // A zero such as "0" or "000" is refused, as is anything above max; for example, "256" is not
    // a port.
    if (v < 1 || v > max) return std::nullopt;
    return int(v);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// At most `kMaxText` characters of a text, as the dialog hands texts to the library.
std::string limited(const std::string& text) {
    return text.size() > kMaxText ? text.substr(0, kMaxText) : text;
}

}  // namespace

// The title suffix for each state; the final empty string covers a value outside the four cases.
const char* linkStateText(LinkState state) {
    switch (state) {
        case LinkState::NotLinked:
            return "未链接";
        case LinkState::Linked:
            return "链接成功";
        case LinkState::Failed:
            return "链接失败";
        case LinkState::Lost:
            return "链接出错";
    }
    return "";
}

// Prefix test, ignoring case: with list {"12"}, text "1" is refused because "12" begins with it,
// while "123" is added because "12" is shorter than it. An empty text is never added.
bool addUnderListRule(std::vector<std::string>& list, const std::string& text) {
    if (text.empty()) return false;
    for (const std::string& entry : list) {
        if (entry.size() < text.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < text.size() && same; ++i)
            same = lower(entry[i]) == lower(text[i]);
        if (same) return false;
    }
    list.push_back(text);
    return true;
}

// Returns nothing for a null text. For example, "  a\tb  " gives "a" and "b". A token with no
// space or tab after it ends the cut.
std::vector<std::string> cutSearchText(const char* text) {
    std::vector<std::string> out;
    if (!text) return out;
    const char* p = text;
    while (int(out.size()) < kMaxSearchEntries) {
        while (*p && isSpace(*p)) ++p;
        if (!*p) break;
        std::size_t n = 0;
        while (p[n] && !isSpace(p[n]) && n < kMaxToken) ++n;
        // A token longer than kMaxToken keeps only its first 255 characters, and the rest of it is
        // passed over.
        out.emplace_back(p, n);
        const char* next = std::strpbrk(p, " \t");
        if (!next) break;
        p = next;
    }
    return out;
}

std::optional<std::array<std::uint8_t, 6>> parseMacText(const std::string& text) {
    const std::string t = trimmed(text);
    // Seventeen characters are six two-digit octets plus five separators. The separators may mix
    // ':' and '-', so "00-1a:2B-3c:4D-5e" is accepted.
    if (t.size() != 17) return std::nullopt;
    std::array<std::uint8_t, 6> mac{};
    for (int i = 0; i < 6; ++i) {
        const int hi = hexDigit(t[3 * i]), lo = hexDigit(t[3 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        if (i < 5 && t[3 * i + 2] != ':' && t[3 * i + 2] != '-') return std::nullopt;
        mac[i] = std::uint8_t(hi * 16 + lo);
    }
    return mac;
}

std::optional<std::array<std::uint8_t, 6>> parseWritableMac(const std::string& text) {
    auto mac = parseMacText(text);
    if (!mac) return std::nullopt;
    bool allZero = true;
    for (std::uint8_t b : *mac) allZero = allZero && b == 0;
    // The low bit of the first octet marks a group address; all ones is one of them.
    if (allZero || ((*mac)[0] & 1)) return std::nullopt;
    return mac;
}

std::string macText(const std::array<std::uint8_t, 6>& m) {
    // Seventeen characters plus the NUL. The output is always uppercase with colons, whatever form
    // was parsed.
    char buf[18];
    std::snprintf(buf, sizeof buf, "%02X:%02X:%02X:%02X:%02X:%02X", m[0], m[1], m[2], m[3], m[4],
                  m[5]);
    return buf;
}

std::optional<int> parsePortText(const std::string& text) {
    // A cap of 255 lets LinkCom narrow the number to unsigned char without loss.
    return positiveNumber(text, 255);
}

std::optional<int> parseBaudText(const std::string& text) {
    return positiveNumber(text, INT_MAX);
}

// A function-local static, so every dialog of the program shares one handle.
NodrixLink& nodrixLink() {
    static NodrixLink link;
    return link;
}

void CNodrixDlg::setLinkState(LinkState state) {
    // For example, "RVC Tools - MAC Modify-链接成功" after a successful link.
    title = std::string(kTitleBase) + "-" + linkStateText(state);
}

bool CNodrixDlg::selectPort(int index) {
    if (index < 0 || index >= int(portList.size())) return false;
    portIndex = index;
    portText = portList[std::size_t(index)];
    return true;
}

void CNodrixDlg::Open() {
    setLinkState(LinkState::NotLinked);
    portText = "1";
    // portIndex is still -1 when this runs, so FillPorts selects entry 0 and replaces the "1"
    // above when any port opened.
    FillPorts();
    baudList = {"4800",  "9600",  "14400",  "19200",  "38400",
                "56000", "57600", "115200", "128000", "256000"};
    baudText = "38400";
    addressList = {kPresetAddress, "127.0.0.1"};
    addressText = kPresetAddress;
    parityList = {"No Parity", "Odd Parity", "Even Parity"};
    parityIndex = 0;
}

void CNodrixDlg::FillPorts() {
    // When nothing is selected, entry 0 is selected at the end, and its text replaces whatever was
    // typed.
    const int remembered = portIndex < 0 ? 0 : portIndex;
    for (int port = kFirstPort; port <= kLastFilledPort; ++port) {
        // The list rule is tested on a copy; portList grows only when the port actually opens.
        std::vector<std::string> probe = portList;
        const std::string text = std::to_string(port);
        // An entry that already stands for the number (list rule) is not probed again.
        if (!addUnderListRule(probe, text)) continue;
        if (korvo_.portOpens(port)) portList.push_back(text);
    }
    if (portIndex < 0) selectPort(remembered);
}

void CNodrixDlg::Search() {
    std::vector<char> buffer(kSearchBufferSize, '\0');
    // A nonzero return leaves the address list as it was.
    if (korvo_.searchEth(buffer.data(), kSearchBufferSize, kSearchWait) != 0) return;
    buffer.back() = '\0';
    for (const std::string& entry : cutSearchText(buffer.data())) {
        addUnderListRule(addressList, entry);
    }
}

void CNodrixDlg::closeOpenLink() {
    LinkHandle& handle = nodrixLink().handle;
    // The result of close is not looked at: the handle is cleared either way.
    if (handle != 0) {
        korvo_.close(handle);
        handle = 0;
    }
}

bool CNodrixDlg::setBaud() {
    const auto baud = parseBaudText(baudText);
    if (!baud) return false;
    // A parity outside the three entries is sent as 0, the "No Parity" entry. The settings go out
    // as 8 data bits and stop-bit code 0.
    const int parity = parityIndex >= 0 && parityIndex <= 2 ? parityIndex : 0;
    korvo_.setComDefaultBaud(*baud, 8, parity, 0);
    return true;
}

void CNodrixDlg::LinkCom() {
    closeOpenLink();
    LinkHandle& handle = nodrixLink().handle;
    // A port or baud text that is no number is refused like a port that does not open.
    const auto port = parsePortText(portText);
    int rc = -1;
    // setBaud runs first, so the baud rate is handed to the library even when the port text is not
    // a number.
    if (setBaud() && port) {
        LinkHandle h = 0;
        rc = korvo_.openCom(static_cast<unsigned char>(*port), &h);
        handle = rc == 0 ? h : 0;
    }
    if (rc != 0) {
        handle = 0;
        ui_.message(kLinkFailed);
        setLinkState(LinkState::Failed);
        return;
    }
    setLinkState(LinkState::Linked);
    ReadMac();
    // port is known to hold a value here, because rc is 0 only after openCom ran with a parsed
    // port.
    addUnderListRule(portList, std::to_string(*port));
}

void CNodrixDlg::AutoLink() {
    closeOpenLink();
    if (!setBaud()) {
        ui_.message(kLinkFailed);
        return;
    }
    LinkHandle& handle = nodrixLink().handle;
    int found = 0;
    // Each probe waits up to kProbeWait for a reply. The first port that answers wins, and its
    // handle is stored so that LinkCom's close can release it.
    for (int port = kFirstPort; port <= kLastProbedPort; ++port) {
        LinkHandle h = 0;
        if (korvo_.peakCom(static_cast<unsigned char>(port), kProbeWait, &h) == 0) {
            handle = h;
            found = port;
            break;
        }
    }
    if (found == 0) {
        ui_.message(kLinkFailed);
        return;
    }
    portText = std::to_string(found);
    // The port stays unselected (-1) when the found number is not in the list yet; LinkCom then
    // adds it.
    portIndex = -1;
    for (std::size_t i = 0; i < portList.size(); ++i)
        if (portList[i] == portText) portIndex = int(i);
    // Link COM closes the probe's link and opens the port again with the dialog's settings.
    LinkCom();
}

void CNodrixDlg::LinkIp() {
    closeOpenLink();
    LinkHandle& handle = nodrixLink().handle;
    // The same shortened text is opened and later added to the address list, so both always agree.
    const std::string address = limited(addressText);
    LinkHandle h = 0;
    const int rc = korvo_.openEth(address.c_str(), &h);
    if (rc != 0) {
        handle = 0;
        ui_.message(kLinkFailed);
        setLinkState(LinkState::Failed);
        return;
    }
    handle = h;
    setLinkState(LinkState::Linked);
    ReadMac();
    addUnderListRule(addressList, address);
}

void CNodrixDlg::CloseLink() {
    LinkHandle& handle = nodrixLink().handle;
    // Without a link, the title is left unchanged.
    if (handle == 0) return;
    korvo_.close(handle);
    handle = 0;
    setLinkState(LinkState::NotLinked);
}

void CNodrixDlg::Watch() {
    LinkHandle& handle = nodrixLink().handle;
    if (handle == 0) return;
    unsigned char state = 0;
    // Only the return code decides; the state byte itself is not examined.
    if (korvo_.getState(handle, &state) == 0) return;
    // A lost link changes the title only: no message box every half second.
    setLinkState(LinkState::Lost);
    korvo_.close(handle);
    handle = 0;
}

void CNodrixDlg::ReadMac() {
    char buffer[kMacBufferSize] = {};
    // The front end wires this to a button only when a link is up, but LinkCom and LinkIp call it
    // directly right after linking.
    if (korvo_.getMac(nodrixLink().handle, buffer) != 0) {
        ui_.message(kReadMacFailed);
        return;
    }
    // Forced termination keeps the copy into macEdit inside the buffer, whatever the library
    // wrote.
    buffer[kMacBufferSize - 1] = '\0';
    macEdit = buffer;
}

void CNodrixDlg::WriteMac() {
    const LinkHandle handle = nodrixLink().handle;
    if (handle == 0) return;
    // Only a single station's address is written: a typing error must not leave the controller
    // with an address no network can reach.
    const auto mac = parseWritableMac(limited(macEdit));
    if (!mac) {
        ui_.message(kWriteMacFailed);
        return;
    }
    // The canonical form goes to the controller, for example "00-1a-2b-3c-4d-5e" is sent as
    // "00:1A:2B:3C:4D:5E".
    const std::string text = macText(*mac);
    if (korvo_.setMac(handle, text.c_str()) != 0) {
        ui_.message(kWriteMacFailed);
        return;
    }
    char buffer[kMacBufferSize] = {};
    if (korvo_.getMac(handle, buffer) != 0) {
        ui_.message(kReadMacFailed);
        return;
    }
    buffer[kMacBufferSize - 1] = '\0';
    // Compared as six octets, so neither the separators nor the letter case matter; a write
    // that did not take is said as such.
    const auto back = parseMacText(buffer);
    ui_.message(back && *back == *mac ? kWriteMacDone : kWriteMacFailed);
}

void CNodrixDlg::RestoreFactory() {
    if (nodrixLink().handle == 0) {
        ui_.message(kConnectFirst);
        return;
    }
    // Cancel leaves the controller untouched, with no message.
    if (!ui_.askOkCancel(kAskRestore)) return;
    // Read after the question: the link may have been lost while it was asked.
    const LinkHandle handle = nodrixLink().handle;
    // The reset waits for up to 20000 ms; the timeout is then set back to 5000 whatever the
    // result.
    korvo_.setTimeOut(handle, kRestoreTimeout);
    const int r = korvo_.returnDefault(handle, kRestoreCode);
    korvo_.setTimeOut(handle, kNormalTimeout);
    ui_.message(r != 0 ? kOperateFailed : kOperateDone);
}

void CNodrixDlg::Capture() {
    // A second press ends capturing and sets the title back to the bare base, without the
    // link-state suffix.
    if (capturing) {
        title = kTitleBase;
        captureButton = kCaptureText;
        capturing = false;
        return;
    }
    const auto path = ui_.saveFile("txt", "CaptureOut");
    // A cancelled save dialog leaves capturing off.
    if (!path) return;
    capturePath = *path;
    title = std::string(kTitleBase) + " - " + capturePath;
    captureButton = kCapturingText;
    capturing = true;
}

void CNodrixDlg::Clear() {
    captureText.clear();
}

void CNodrixDlg::About() {
    ui_.about();
}

bool CNodrixApp::InitInstance() {
    // The program ends here when startup returns nonzero, before any dialog is built.
    if (korvo_.startup() != 0) {
        ui_.message(kStartupFailed);
        return false;
    }
    return true;
}

}  // namespace nodrix
