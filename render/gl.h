// The GL ES 3.0 / WebGL2 calls the renderer uses, loaded through the window
// layer's GetProcAddress so no loader library is needed on any platform.
#pragma once
#ifndef GL_GLES_PROTOTYPES
// Has to stand before the gl3.h include. At 0 the header declares its types, constants and
// function pointer types but no gl functions, so nothing here asks the linker for a GL library.
// The #ifndef lets a value already set by the build stand without a redefinition.
#define GL_GLES_PROTOTYPES 0
#endif
#include <GLES3/gl3.h>

namespace pd::render {

using GetProcAddressFn = void* (*)(const char* name);

// The single list of GL calls, expanded once to declare the members of GL and once in GL::Load to
// fill them, so a call added here gets both. An entry holds the return type, the name without its
// "gl" prefix and the parameters. The parameters keep their own parentheses so that their commas
// do not split them into further macro arguments, and a call without any is written (void). Load
// follows the order of this list, which decides the name reported when several are absent. Every
// line but the last needs its trailing backslash.
#define PD_GL_FUNCTIONS(X)                                                                                     \
    X(const GLubyte*, GetString, (GLenum name))                                                                \
    X(GLenum, GetError, (void))                                                                                \
    X(void, Viewport, (GLint x, GLint y, GLsizei w, GLsizei h))                                                \
    X(void, ClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a))                                          \
    X(void, Clear, (GLbitfield mask))                                                                          \
    X(void, Enable, (GLenum cap))                                                                              \
    X(void, Disable, (GLenum cap))                                                                             \
    X(void, BlendFunc, (GLenum s, GLenum d))                                                                   \
    X(void, DepthFunc, (GLenum f))                                                                             \
    X(void, DepthMask, (GLboolean on))                                                                         \
    X(void, CullFace, (GLenum mode))                                                                           \
    X(GLuint, CreateShader, (GLenum type))                                                                     \
    X(void, ShaderSource, (GLuint s, GLsizei n, const GLchar* const* src, const GLint* len))                   \
    X(void, CompileShader, (GLuint s))                                                                         \
    X(void, GetShaderiv, (GLuint s, GLenum p, GLint * v))                                                      \
    X(void, GetShaderInfoLog, (GLuint s, GLsizei n, GLsizei * len, GLchar * log))                              \
    X(void, DeleteShader, (GLuint s))                                                                          \
    X(GLuint, CreateProgram, (void))                                                                           \
    X(void, AttachShader, (GLuint p, GLuint s))                                                                \
    X(void, BindAttribLocation, (GLuint p, GLuint index, const GLchar* name))                                  \
    X(void, LinkProgram, (GLuint p))                                                                           \
    X(void, GetProgramiv, (GLuint p, GLenum e, GLint * v))                                                     \
    X(void, GetProgramInfoLog, (GLuint p, GLsizei n, GLsizei * len, GLchar * log))                             \
    X(void, DeleteProgram, (GLuint p))                                                                         \
    X(void, UseProgram, (GLuint p))                                                                            \
    X(GLint, GetUniformLocation, (GLuint p, const GLchar* name))                                               \
    X(void, Uniform1i, (GLint loc, GLint v))                                                                   \
    X(void, Uniform1f, (GLint loc, GLfloat v))                                                                 \
    X(void, Uniform2f, (GLint loc, GLfloat x, GLfloat y))                                                      \
    X(void, Uniform3fv, (GLint loc, GLsizei n, const GLfloat* v))                                              \
    X(void, Uniform4fv, (GLint loc, GLsizei n, const GLfloat* v))                                              \
    X(void, UniformMatrix4fv, (GLint loc, GLsizei n, GLboolean t, const GLfloat* v))                           \
    X(void, GenBuffers, (GLsizei n, GLuint * b))                                                               \
    X(void, DeleteBuffers, (GLsizei n, const GLuint* b))                                                       \
    X(void, BindBuffer, (GLenum target, GLuint b))                                                             \
    X(void, BufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage))                      \
    X(void, GenVertexArrays, (GLsizei n, GLuint * a))                                                          \
    X(void, DeleteVertexArrays, (GLsizei n, const GLuint* a))                                                  \
    X(void, BindVertexArray, (GLuint a))                                                                       \
    X(void, EnableVertexAttribArray, (GLuint i))                                                               \
    X(void, VertexAttribPointer, (GLuint i, GLint n, GLenum t, GLboolean norm, GLsizei stride, const void* p)) \
    X(void, VertexAttribDivisor, (GLuint i, GLuint d))                                                         \
    X(void, DrawArrays, (GLenum mode, GLint first, GLsizei count))                                             \
    X(void, DrawArraysInstanced, (GLenum mode, GLint first, GLsizei count, GLsizei instances))                 \
    X(void, GenTextures, (GLsizei n, GLuint * t))                                                              \
    X(void, DeleteTextures, (GLsizei n, const GLuint* t))                                                      \
    X(void, BindTexture, (GLenum target, GLuint t))                                                            \
    X(void, ActiveTexture, (GLenum unit))                                                                      \
    X(void, TexImage2D,                                                                                        \
      (GLenum target, GLint level, GLint ifmt, GLsizei w, GLsizei h, GLint border, GLenum fmt, GLenum type,    \
       const void* data))                                                                                      \
    X(void, TexParameteri, (GLenum target, GLenum p, GLint v))                                                 \
    X(void, PixelStorei, (GLenum p, GLint v))                                                                  \
    X(void, ReadPixels, (GLint x, GLint y, GLsizei w, GLsizei h, GLenum fmt, GLenum type, void* data))         \
    X(void, Finish, (void))

// A table of function pointers, called like methods, as in gl.Clear(mask). Every pointer is null
// until Load has run, so Load must return true before the first call is made through the table.
// When Load fails partway on a fresh table, the entries ahead of the missing one are set and the
// rest remain null, so a false result means the table as a whole is not to be used. The name
// written to `missing` is a string literal and needs no freeing; pass null when it is not wanted.
// On success `missing` is not written.
struct GL {
// Turns X(void, Clear, (GLbitfield mask)) into a pointer member named Clear that takes a
// GLbitfield and starts as null. GL_APIENTRY sits inside the pointer's type because the calling
// convention is part of it on some platforms; the cast in GL::Load spells the same type, and the
// two have to stay alike.
#define PD_GL_MEMBER(ret, name, args) ret(GL_APIENTRY* name) args = nullptr;
    // The members come out in list order. The helper macro is undefined right after, so it does
    // not leak into files that include this header.
    PD_GL_FUNCTIONS(PD_GL_MEMBER)
#undef PD_GL_MEMBER

    // False naming the first function the context does not have.
    bool Load(GetProcAddressFn getProc, const char** missing);
};

}  // namespace pd::render
