// Result codes of the controller library. 0 is success; every failure has a code of its own in
// 3001..3099 (never -1 or 2032, which the program uses for a cancel and for "nothing to send"),
// with a short text the program can show beside the number. docs/protocol.md lists them.
#pragma once

namespace controller {

enum Code : int {
    kOk = 0,
    // The program's side.
    kBadHandle = 3001,     // unknown or closed handle (also handle 0)
    kBadArgument = 3002,   // an argument is missing or malformed
    kBadAddress = 3003,    // the address cannot be resolved
    kRefused = 3004,       // the controller refused the link
    kTimeout = 3005,       // no answer within the time-out
    kLinkLost = 3006,      // the link was closed or broke
    kIoError = 3007,       // sending or receiving failed
    kBadReply = 3008,      // a reply failed its checks
    kBusy = 3009,          // another request is in flight on this link
    kTooManyLinks = 3010,  // the handle table is full
    kFileRead = 3011,      // a local file cannot be read
    kFileWrite = 3012,     // a local file cannot be written
    kTooLarge = 3013,      // the data is larger than the controller takes
    kSerialOpen = 3014,    // the serial device cannot be opened or set up
    kPortInUse = 3015,     // the serial device is locked by another link
    kBufferSmall = 3016,   // the caller's text buffer is too small
    kBadPackage = 3017,    // the project record is not one made for this file
    // The controller's answers.
    kOutOfRange = 3020,      // Table range or flash block outside the controller
    kBadName = 3021,         // the stored file name is not accepted
    kCheckFailed = 3022,     // the transfer's length or CRC did not match: nothing stored
    kStoreFailed = 3023,     // the controller could not store the data: nothing changed
    kNoTransfer = 3024,      // a chunk or commit without a transfer under way
    kUnknownRequest = 3025,  // the controller does not know the request
    kBadRestoreCode = 3026,  // the restore code is wrong
    kBadMac = 3027,          // not a MAC address
};

// Short English text of a code ("unknown code" for any other).
const char* errorText(int code);

}  // namespace controller
