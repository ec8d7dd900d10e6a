// The QOR program.

#include "game/flow/ProgramRun.h"

#include <string>
#include <vector>

// Hands the command line to RunProgram, whose result is the exit status.
int main(int argc, char** argv) {
    // Skips the program name; argc 0 gives an empty range, not a reversed one.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return Qor::Game::Flow::RunProgram(arguments);
}
