#include <iostream>

#include "cli.h"

int main(int argc, char** argv) {
    pv::cli::processEndsAfterRun = true;
    return pv::cli::run(argc, argv, std::cout, std::cerr);
}
