#include <iostream>

#include "cli.h"
#include "platform/heap_pages.h"

int main(int argc, char** argv) {
    pv::restartWithLargePages(argv);
    // The process ends once the run returns: a large drawing may be left to the system.
    return pv::cli::run(argc, argv, std::cout, std::cerr, true);
}
