// What Nodrix's dialog asks of the outside: the front end (message boxes, the save dialog of the
// capture, the About box), the controller library, and the serial devices. The Qt front end and
// the real library implement them; the tests script them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "controller/link.h"

namespace nodrix {

class NodrixUi {
public:
    virtual ~NodrixUi() = default;
    // A message box with an OK button, captioned with the program's name.
    virtual void message(const std::string& text) = 0;
    // A question with OK and Cancel: true for OK.
    virtual bool askOkCancel(const std::string& text) = 0;
    // A save-file dialog: the chosen path, or nothing when the user cancels.
    virtual std::optional<std::string> saveFile(const std::string& defaultExt,
                                                const std::string& proposedName) = 0;
    virtual void about() = 0;
};

// The controller library calls the dialog makes (the RVC_ family), one method each.
class Korvo {
public:
    virtual ~Korvo() = default;
    virtual int startup() = 0;
    virtual int searchEth(char* buffer, int size, int wait) = 0;
    virtual int openCom(unsigned char port, LinkHandle* handle) = 0;
    virtual int openEth(const char* address, LinkHandle* handle) = 0;
    virtual int close(LinkHandle handle) = 0;
    virtual int peakCom(unsigned char port, int wait, LinkHandle* handle) = 0;
    virtual int setComDefaultBaud(int baud, int dataBits, int parity, int stopBits) = 0;
    virtual int setTimeOut(LinkHandle handle, int milliseconds) = 0;
    virtual int returnDefault(LinkHandle handle, std::uint32_t code) = 0;
    virtual int getMac(LinkHandle handle, char* buffer) = 0;
    virtual int setMac(LinkHandle handle, const char* text) = 0;
    virtual int getState(LinkHandle handle, unsigned char* state) = 0;
    // Whether serial port `port` opens now (without waiting); see controller::serialPortOpens.
    virtual bool portOpens(int port) = 0;
};

// The controller library itself.
class LibraryKorvo : public Korvo {
public:
    int startup() override;
    int searchEth(char* buffer, int size, int wait) override;
    int openCom(unsigned char port, LinkHandle* handle) override;
    int openEth(const char* address, LinkHandle* handle) override;
    int close(LinkHandle handle) override;
    int peakCom(unsigned char port, int wait, LinkHandle* handle) override;
    int setComDefaultBaud(int baud, int dataBits, int parity, int stopBits) override;
    int setTimeOut(LinkHandle handle, int milliseconds) override;
    int returnDefault(LinkHandle handle, std::uint32_t code) override;
    int getMac(LinkHandle handle, char* buffer) override;
    int setMac(LinkHandle handle, const char* text) override;
    int getState(LinkHandle handle, unsigned char* state) override;
    bool portOpens(int port) override;
};

}  // namespace nodrix
