// The controller library: links to motion controllers over TCP or a serial device, with the
// functions the programs call (the Tarn_ and RVC_ families) and a small C++ layer.
//
// Handles are ids from a table of open links, never pointers: 0 means no link; an unknown or
// closed handle answers kBadHandle at once without touching the network; closing may be
// repeated. Every call ends within the handle's time-out (5000 ms unless RVC_SetTimeOut says
// otherwise; for a transfer, within the time-out of each of its exchanges). One request is in
// flight per link: a call that comes while another runs on the same link answers kBusy at once.
// Calls may come from any thread. Results: 0, or a code of controller/errors.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "controller/errors.h"
#include "controller/protocol.h"

using LinkHandle = std::uintptr_t;

extern "C" {

// Search: asks every address of the search list (never a broadcast by itself) and writes the
// answering controllers into `buffer` as "host:port" entries separated by spaces. `wait` is in
// milliseconds. The buffer holds "" when none answers.
int Tarn_SearchEthlist(char* buffer, int size, int wait);
int RVC_SearchEth(char* buffer, int size, int wait);

// Opens a TCP link to "host" or "host:port" (default port 5870).
int Tarn_OpenEth(const char* address, LinkHandle* handle);
int RVC_OpenEth(const char* address, LinkHandle* handle);
int Tarn_Close(LinkHandle handle);
int RVC_Close(LinkHandle handle);

// Downloads a Basic file; it is stored under the file's own name (with its extension). `mode`
// is 0.
int Tarn_BasDown(LinkHandle handle, const char* path, int mode);
// Writes `count` floats into flash block `block` (0..999); the block then holds exactly them.
int Tarn_FlashWritef(LinkHandle handle, int block, int count, const float* values);
// Writes `count` floats into the Table from index `start`.
int Tarn_Direct_SetTable(LinkHandle handle, int start, int count, const float* values);
// Stores a local file in the controller under `name`.
int RVC_Down3File(LinkHandle handle, const char* path, const char* name);

// Asks whether the link is alive; `state` receives the controller's state byte.
int RVC_GetState(LinkHandle handle, unsigned char* state);

// Project and package: RVC_MakeOneFileVrt records the Basic file (its path, size and CRC) in the
// caller's 40,960-byte `record` and leaves `name` (64 bytes) as the package name prefix, empty
// for a one-file project. RVC_MakeQbx2 writes the package: a relative package path is placed in
// the Basic file's folder. The package is written through a temporary file and a rename.
int RVC_MakeOneFileVrt(void* record, char* name, const char* basicPath);
int RVC_MakeQbx2(void* record, char* name, const char* packagePath, int reserved1, int reserved2);

// Serial links: port n is the device COM<n> of the serial folder (see controller::comDevicePath).
int RVC_SetComDefaultBaud(int baud, int dataBits, int parity, int stopBits);
int RVC_OpenCom(unsigned char port, LinkHandle* handle);
// Opens the port and waits `wait` ms for a controller to answer; on 0 the handle is linked.
int RVC_PeakCom(unsigned char port, int wait, LinkHandle* handle);

int RVC_SetTimeOut(LinkHandle handle, int milliseconds);
// Restores the controller's factory state; `code` must be 61749205.
int RVC_ReturnDefault(LinkHandle handle, std::uint32_t code);
// The MAC address as "AA:BB:CC:DD:EE:FF" (the buffer takes at least 18 bytes).
int RVC_GetMac(LinkHandle handle, char* buffer);
// Takes "AA:BB:CC:DD:EE:FF" (or '-' between the pairs; either letter case).
int RVC_SetMac(LinkHandle handle, const char* text);
// The number of Table entries of the linked controller.
int RVC_GetTableSize(LinkHandle handle, int* size);

}  // extern "C"

namespace controller {

// The list of addresses a search asks, space separated ("host" or "host:port"). Default:
// $PLOTVANE_SEARCH, else "127.0.0.1".
void setSearchList(const std::string& list);
std::string searchList();
// The UDP port a search asks when an entry names none (default 5871).
void setSearchPort(int port);
int searchPort();

// The folder of COM<n> links for serial ports; empty means /dev/ttyS<n-1>. Default:
// $PLOTVANE_COM_DIR.
void setComDir(const std::string& dir);
std::string comDevicePath(int port);

// Whether serial port `port` can be opened now: its device opens for reading without waiting
// (non-blocking, never becoming the controlling terminal), is a terminal, and no link of any
// program holds it. The device is closed again at once.
bool serialPortOpens(int port);

// Checks that the library can work on this system (it can make sockets): kOk, or kIoError.
int startLibrary();

// Time-out of opens and of new handles (default 5000 ms).
void setDefaultTimeout(int milliseconds);
int defaultTimeout();

// What the linked controller reported when the link opened.
int linkInfo(LinkHandle handle, proto::ControllerInfo& info);

// Progress of the transfers on link `handle`: called after each chunk with the bytes sent so far
// and the total, on the thread that makes the call. Empty: no reports.
void setTransferProgress(LinkHandle handle,
                         std::function<void(std::uint64_t done, std::uint64_t total)> report);

// The text of a code as the program shows it: "code N: TEXT".
std::string codeMessage(int code);

}  // namespace controller
