/*
 * Implements the controller-library interface of the dialog core by forwarding each call unchanged
 * to the library. Ten methods go straight to the matching RVC_ function and return its code;
 * startup and portOpens go to the controller namespace instead. No state is kept here: every
 * handle and buffer comes from the caller.
 */
#include "controller/link.h"
#include "ports.h"

namespace nodrix {

// CNodrixApp::InitInstance treats any nonzero code from this call as a library that cannot work.
int LibraryKorvo::startup() {
    return controller::startLibrary();
}
int LibraryKorvo::searchEth(char* buffer, int size, int wait) {
    return RVC_SearchEth(buffer, size, wait);
}
int LibraryKorvo::openCom(unsigned char port, LinkHandle* handle) {
    return RVC_OpenCom(port, handle);
}
int LibraryKorvo::openEth(const char* address, LinkHandle* handle) {
    return RVC_OpenEth(address, handle);
}
int LibraryKorvo::close(LinkHandle handle) {
    return RVC_Close(handle);
}
int LibraryKorvo::peakCom(unsigned char port, int wait, LinkHandle* handle) {
    return RVC_PeakCom(port, wait, handle);
}
int LibraryKorvo::setComDefaultBaud(int baud, int dataBits, int parity, int stopBits) {
    return RVC_SetComDefaultBaud(baud, dataBits, parity, stopBits);
}
int LibraryKorvo::setTimeOut(LinkHandle handle, int milliseconds) {
    return RVC_SetTimeOut(handle, milliseconds);
}
int LibraryKorvo::returnDefault(LinkHandle handle, std::uint32_t code) {
    return RVC_ReturnDefault(handle, code);
}
int LibraryKorvo::getMac(LinkHandle handle, char* buffer) {
    return RVC_GetMac(handle, buffer);
}
int LibraryKorvo::setMac(LinkHandle handle, const char* text) {
    return RVC_SetMac(handle, text);
}
int LibraryKorvo::getState(LinkHandle handle, unsigned char* state) {
    return RVC_GetState(handle, state);
}
// FillPorts uses this to decide which port numbers join the port list.
bool LibraryKorvo::portOpens(int port) {
    return controller::serialPortOpens(port);
}

}  // namespace nodrix
