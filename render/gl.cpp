/*
 * Fills the GL table by looking up each listed function by name, stopping at the first one not
 * found.
 */
#include "render/gl.h"

namespace pd::render {

bool GL::Load(GetProcAddressFn getProc, const char** missing) {
#define PD_GL_LOAD(ret, name, args)                                       \
    name = reinterpret_cast<ret(GL_APIENTRY*) args>(getProc("gl" #name)); \
    if (!name) {                                                          \
        if (missing) *missing = "gl" #name;                               \
        return false;                                                     \
    }
    // Entries before a missing one stay filled; later ones are left untouched.
    PD_GL_FUNCTIONS(PD_GL_LOAD)
#undef PD_GL_LOAD
    return true;
}

}  // namespace pd::render
