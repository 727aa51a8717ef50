#include <iostream>

#include "cli.h"
#include "platform/heap_pages.h"

int main(int argc, char** argv) {
    pv::restartWithLargePages(argv);
    pv::cli::processEndsAfterRun = true;
    return pv::cli::run(argc, argv, std::cout, std::cerr);
}
