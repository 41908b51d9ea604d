#pragma once
// The game's entry point: parses the command line and runs the frame loop.

#include "platform/render/frontend.h"

namespace pd::app {

// Without a frontend (test programs) every run is headless.
int run(int argc, char** argv, FrontendFactory makeFrontend = nullptr);

}  // namespace pd::app
