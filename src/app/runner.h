#pragma once
// The game's entry point: parses the command line and runs the frame loop.

namespace pd::app {

int run(int argc, char** argv);

}  // namespace pd::app
