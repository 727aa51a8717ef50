// Kept apart: the kernel's termios2 header cannot be included together with <termios.h>.
#include <asm/ioctls.h>
#include <asm/termbits.h>

#include "channel.h"

extern "C" int ioctl(int fd, unsigned long request, ...);

namespace controller::detail {

bool setSerialRate(int fd, int baud) {
    if (baud <= 0) return false;
    struct termios2 tio;
    if (ioctl(fd, TCGETS2, &tio) != 0) return false;
    tio.c_cflag &= ~CBAUD;
    tio.c_cflag |= BOTHER;
    tio.c_ispeed = tio.c_ospeed = static_cast<speed_t>(baud);
    tio.c_cflag &= ~(CBAUD << IBSHIFT);
    tio.c_cflag |= BOTHER << IBSHIFT;
    return ioctl(fd, TCSETS2, &tio) == 0;
}

}  // namespace controller::detail
