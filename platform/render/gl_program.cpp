/*
 * Compiles a vertex and a fragment source and links them into one program, passing the first
 * failure's log up through `why`; the GL objects made so far are deleted before 0 is returned, so
 * a failed call leaves the caller nothing to free.
 */
#include "platform/render/gl_program.h"

#include <array>
#include <epoxy/gl.h>

namespace pd::render {
namespace {

GLuint compile(GLenum kind, const char* source, std::string& why) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // Zero-filled, so it reads as an empty string if the driver writes nothing; longer logs
        // are cut to 1023 characters.
        std::array<char, 1024> log{};
        glGetShaderInfoLog(s, static_cast<GLsizei>(log.size()), nullptr, log.data());
        why = std::string("shader: ") + log.data();
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

unsigned linkProgram(const char* vertexSource, const char* fragmentSource, std::string& why) {
    GLuint v = compile(GL_VERTEX_SHADER, vertexSource, why);
    if (!v) return 0;
    GLuint f = compile(GL_FRAGMENT_SHADER, fragmentSource, why);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Still attached, the shaders are only marked for deletion here and go when the program is
    // deleted, which covers both outcomes below.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::array<char, 1024> log{};
        glGetProgramInfoLog(p, static_cast<GLsizei>(log.size()), nullptr, log.data());
        why = std::string("shader link: ") + log.data();
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

}  // namespace pd::render
