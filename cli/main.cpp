// tavrixctl: the command-line tool over the same core as the application.
#include "cli/CliApp.h"
#include "cli/ProgramDeviceAccess.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    tavrix::cli::ProgramDeviceAccess device;
    const int code = tavrix::cli::runCli(args, std::cout, std::cerr, device);
    std::cout.flush();
    return code;
}
