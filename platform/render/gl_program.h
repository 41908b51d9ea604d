#pragma once
// Compiling and linking the renderer's GLSL programs.

#include <string>

namespace pd::render {

// The linked program, or 0 with the compiler's or linker's complaint in `why`.
unsigned linkProgram(const char* vertexSource, const char* fragmentSource, std::string& why);

}  // namespace pd::render
