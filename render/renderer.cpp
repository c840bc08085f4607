/*
 * Turns the scene into GL calls, one frame at a time. Init loads the GL functions, compiles the
 * five programs and uploads the static models, and it must succeed before Render, Finish or
 * ReadPixels do anything. Render clears the target, World has the scene collected into the shared
 * frame lists and draws them from opaque to blended, and Ui lays the interface and the overlay on
 * top. The passes hand GL state on to each other, so their order and their depth and blend
 * settings belong together.
 */
#include "render/renderer.h"

#include <cstddef>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>

#include "platform/camera.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "render/font.h"
#include "render/meshes.h"
#include "render/scene_draw.h"
#include "render/ui_draw.h"

namespace pd::render {
namespace {

// The instance matrix arrives as four columns in locations 3 to 6. The normal goes through the
// inverse transpose so that it stays perpendicular to a face under uneven scaling. aColor.w is the
// tint: 0 keeps the vertex colour, 1 multiplies it fully by the instance colour, and values
// between blend the two.
const char* kMeshVS = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uEye;
out vec3 vColor;
out vec3 vNormal;
out float vAlpha;
out float vDist;
void main() {
    mat4 m = mat4(iM0, iM1, iM2, iM3);
    vec4 wp = m * vec4(aPos, 1.0);
    vNormal = transpose(inverse(mat3(m))) * aNormal;
    vColor = mix(aColor.rgb, aColor.rgb * iColor.rgb, aColor.w);
    vAlpha = iColor.w;
    vDist = distance(wp.xyz, uEye);
    gl_Position = uViewProj * wp;
})";

// Light is an ambient 0.3 plus a sky part by how far the face looks up plus a sun part. A level
// roof gets 0.3 + 0.25 + 0.6 × 0.87, about 1.07, while a face looking straight down gets just 0.3.
// Fog changes the colour and leaves alpha alone.
const char* kMeshFS = R"(#version 300 es
precision highp float;
in vec3 vColor;
in vec3 vNormal;
in float vAlpha;
in float vDist;
uniform vec3 uLightDir;
uniform vec3 uFogColor;
uniform vec2 uFog;
out vec4 oColor;
void main() {
    vec3 n = normalize(vNormal);
    float sun = max(dot(n, -uLightDir), 0.0);
    float sky = 0.5 + 0.5 * n.y;
    vec3 c = vColor * (0.3 + 0.25 * sky + 0.6 * sun);
    float f = clamp((vDist - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
    oColor = vec4(mix(c, uFogColor, f), vAlpha);
})";

// Shadows lie on the ground (axes X and Z); particles face the camera.
const char* kQuadVS = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iCenter;
layout(location = 2) in vec4 iColor;
layout(location = 3) in vec4 iParams;
uniform mat4 uViewProj;
uniform vec3 uAxisX;
uniform vec3 uAxisY;
out vec2 vLocal;
out vec4 vColor;
flat out float vShape;
void main() {
    float c = cos(iParams.x), s = sin(iParams.x);
    vec2 r = vec2(c * aCorner.x - s * aCorner.y, s * aCorner.x + c * aCorner.y);
    vec3 p = iCenter.xyz + (uAxisX * r.x + uAxisY * r.y) * iCenter.w;
    vLocal = aCorner;
    vColor = iColor;
    vShape = iParams.y;
    gl_Position = uViewProj * vec4(p, 1.0);
})";

// Shape below 0.5 is a soft blob, fading from radius 0.25 to 1, so at 0.625 it is half covered.
// Shape below 1.5 is a disc with a firmer edge, fading from 0.6. Larger values fill the whole
// square. vLocal is the corner before rotation, so the distance does not depend on the quad's
// turn.
const char* kQuadFS = R"(#version 300 es
precision highp float;
in vec2 vLocal;
in vec4 vColor;
flat in float vShape;
out vec4 oColor;
void main() {
    float d = length(vLocal);
    float a = 1.0;
    if (vShape < 0.5) a = 1.0 - smoothstep(0.25, 1.0, d);
    else if (vShape < 1.5) a = 1.0 - smoothstep(0.6, 1.0, d);
    if (a <= 0.0) discard;
    oColor = vec4(vColor.rgb, vColor.w * a);
})";

// Positions are already in world space, so there is no model matrix here.
const char* kLineVS = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
})";

const char* kLineFS = R"(#version 300 es
precision highp float;
in vec4 vColor;
out vec4 oColor;
void main() { oColor = vColor; })";

// One triangle over the screen; the colour follows the view ray's height.
const char* kSkyVS = R"(#version 300 es
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 0.999, 1.0);
})";

// The pixel is taken back to the far plane and the eye subtracted, which gives the view ray. Its
// height picks the colour: horizon at −0.02 and below, top colour from 0.55 up, and an even mix at
// 0.265.
const char* kSkyFS = R"(#version 300 es
precision highp float;
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uEye;
uniform vec3 uTop;
uniform vec3 uHorizon;
out vec4 oColor;
void main() {
    vec4 p = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(p.xyz / p.w - uEye);
    float t = smoothstep(-0.02, 0.55, dir.y);
    oColor = vec4(mix(uHorizon, uTop, t), 1.0);
})";

// Positions are in pixels from the top left with Y down, so Y is flipped. On an 800 × 600 screen
// (0, 0) becomes (−1, 1) and (800, 600) becomes (1, −1).
const char* kUiVS = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUV;
out vec4 vColor;
void main() {
    vUV = aUV;
    vColor = aColor;
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
})";

// The atlas has one channel, used as coverage on the alpha. Plain rectangles sample a white spot
// in it, so they share a program and a draw call with the text.
const char* kUiFS = R"(#version 300 es
precision highp float;
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 oColor;
void main() { oColor = vec4(vColor.rgb, vColor.w * texture(uTex, vUV).x); })";

const glm::vec3 kSkyTop{0.36f, 0.6f, 0.9f};
// Used for the fog, the low sky and the clear colour alike: distant models fade into the sky
// behind them only while these match.
const glm::vec3 kHorizon{0.8f, 0.88f, 0.93f};
// The way the light travels, downwards; the shader negates it to point at the sun. It has to be of
// unit length for the dot product to be a cosine.
const glm::vec3 kLightDir = glm::normalize(glm::vec3(-0.35f, -1.f, 0.45f));

}  // namespace

struct Renderer::Impl {
    GL gl;
    // Set as the last step of Init, so a failed Init leaves the drawing calls doing nothing.
    bool ready = false;
    int calls = 0;
    std::string overlay;

    struct Program {
        GLuint id = 0;
        // Gives −1 for a uniform the program does not use, and GL ignores a uniform set at −1.
        GLint Loc(GL& api, const char* name) const { return api.GetUniformLocation(id, name); }
    };
    Program mesh, quad, line, sky, ui;

    struct GpuMesh {
        GLuint vao = 0, vbo = 0;
        GLsizei count = 0;
    };
    // Indexed by the library's mesh id, which is what Batch::mesh holds, so the order must stay
    // that of the library.
    std::vector<GpuMesh> meshes;
    MeshLibrary library;
    GLuint instanceVbo = 0, quadVao = 0, cornerVbo = 0, quadVbo = 0, lineVao = 0, lineVbo = 0, skyVao = 0, uiVao = 0,
           uiVbo = 0, atlas = 0;

    Font font;
    // Refilled on each frame by World; Ui then reads the texts from it, so World has to run first.
    FrameDraw frame;
    UIMesh uiMesh;

    // Stops at the first shader that fails, or at the link, and puts GL's log in err if the caller
    // gave one.
    bool Compile(Program& p, const char* vs, const char* fs, std::string* err) {
        GLuint s[2] = {gl.CreateShader(GL_VERTEX_SHADER), gl.CreateShader(GL_FRAGMENT_SHADER)};
        const char* src[2] = {vs, fs};
        p.id = gl.CreateProgram();
        for (int i = 0; i < 2; ++i) {
            gl.ShaderSource(s[i], 1, &src[i], nullptr);
            gl.CompileShader(s[i]);
            GLint ok = 0;
            gl.GetShaderiv(s[i], GL_COMPILE_STATUS, &ok);
            if (!ok) {
                char log[1024] = {};
                gl.GetShaderInfoLog(s[i], sizeof log, nullptr, log);
                if (err) *err = std::string("shader: ") + log;
                return false;
            }
            gl.AttachShader(p.id, s[i]);
        }
        gl.LinkProgram(p.id);
        // The shaders are still attached, so GL only marks them here and frees them along with the
        // program.
        gl.DeleteShader(s[0]);
        gl.DeleteShader(s[1]);
        GLint ok = 0;
        gl.GetProgramiv(p.id, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            gl.GetProgramInfoLog(p.id, sizeof log, nullptr, log);
            if (err) *err = std::string("program: ") + log;
            return false;
        }
        return true;
    }

    GLuint Buffer() {
        GLuint b = 0;
        gl.GenBuffers(1, &b);
        return b;
    }
    GLuint Vao() {
        GLuint a = 0;
        gl.GenVertexArrays(1, &a);
        return a;
    }
    // Records the attribute in the bound vertex array, reading from the buffer bound to
    // GL_ARRAY_BUFFER at this moment, so bind both before calling. Divisor 0 steps per vertex, 1
    // per instance.
    void Attrib(GLuint loc, GLint n, GLsizei stride, size_t offset, GLuint divisor = 0) {
        gl.EnableVertexAttribArray(loc);
        gl.VertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
        gl.VertexAttribDivisor(loc, divisor);
    }
    // Empty draws are skipped and not counted. With one instance a plain draw does the same job,
    // since attributes with a divisor then read their first element.
    void Draw(GLenum mode, GLsizei count, GLsizei instances = 1) {
        if (count <= 0 || instances <= 0) return;
        if (instances == 1) gl.DrawArrays(mode, 0, count);
        else gl.DrawArraysInstanced(mode, 0, count, instances);
        ++calls;
    }

    // Uploads each model once, in id order. Only the vertex attributes are set here; DrawBatches
    // adds the instance ones, 3 to 7, to the same vertex arrays.
    void BuildGpuMeshes() {
        for (int i = 0; i < library.count(); ++i) {
            const MeshData& md = library.Get(i);
            GpuMesh g;
            g.vao = Vao();
            g.vbo = Buffer();
            g.count = GLsizei(md.vertices.size());
            gl.BindVertexArray(g.vao);
            gl.BindBuffer(GL_ARRAY_BUFFER, g.vbo);
            gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(md.vertices.size() * sizeof(MeshVertex)), md.vertices.data(),
                          GL_STATIC_DRAW);
            Attrib(0, 3, sizeof(MeshVertex), offsetof(MeshVertex, position));
            Attrib(1, 3, sizeof(MeshVertex), offsetof(MeshVertex, normal));
            Attrib(2, 4, sizeof(MeshVertex), offsetof(MeshVertex, color));  // colour and tint
            meshes.push_back(g);
        }
    }

    void UploadAtlas() {
        gl.GenTextures(1, &atlas);
        gl.BindTexture(GL_TEXTURE_2D, atlas);
        // Rows are one byte per pixel with no padding. At GL's default alignment of 4, a 510-wide
        // atlas would be read as if its rows were 512 bytes long.
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (font.loaded()) {
            gl.TexImage2D(GL_TEXTURE_2D, 0, GL_R8, font.atlasWidth(), font.atlasHeight(), 0, GL_RED, GL_UNSIGNED_BYTE,
                          font.atlas().data());
            // One pixel in from the corner is the point where the first four texels meet, and
            // linear filtering averages them, so all four must be white for solid shapes to come
            // out solid.
            uiMesh.whiteUV = {1.f / float(font.atlasWidth()), 1.f / float(font.atlasHeight())};
        } else {
            // Without a font the texture is plain white, so rectangles still draw.
            const uint8_t white[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
            gl.TexImage2D(GL_TEXTURE_2D, 0, GL_R8, 4, 4, 0, GL_RED, GL_UNSIGNED_BYTE, white);
            uiMesh.whiteUV = {0.5f, 0.5f};
        }
        // There are no mipmaps, and GL's default minifying filter needs them: without this line
        // the texture would be incomplete.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }

    // Expects the quad program in use with uViewProj set. The axes span the quad's plane, and the
    // size reaches from centre to edge because the corners are at ±1. It runs for shadows and
    // again for particles; each BufferData gives the buffer a fresh store, so the second does not
    // disturb the first.
    void DrawQuads(const std::vector<QuadInstance>& q, glm::vec3 ax, glm::vec3 ay) {
        if (q.empty()) return;
        gl.BindVertexArray(quadVao);
        gl.BindBuffer(GL_ARRAY_BUFFER, quadVbo);
        gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(q.size() * sizeof(QuadInstance)), q.data(), GL_STREAM_DRAW);
        gl.Uniform3fv(quad.Loc(gl, "uAxisX"), 1, glm::value_ptr(ax));
        gl.Uniform3fv(quad.Loc(gl, "uAxisY"), 1, glm::value_ptr(ay));
        Draw(GL_TRIANGLES, 6, GLsizei(q.size()));
    }

    void DrawBatches(bool transparent) {
        for (const Batch& b : frame.batches) {
            if (b.transparent != transparent) continue;
            const GpuMesh& g = meshes[size_t(b.mesh)];
            gl.BindVertexArray(g.vao);
            gl.BindBuffer(GL_ARRAY_BUFFER, instanceVbo);
            // GL ES 3.0 cannot start a draw at a given instance, so the attributes are pointed at
            // the batch's first one instead. With first = 3, the matrix columns begin 0, 16, 32
            // and 48 bytes into the fourth Instance.
            size_t base = size_t(b.first) * sizeof(Instance);
            for (GLuint k = 0; k < 4; ++k) Attrib(3 + k, 4, sizeof(Instance), base + k * sizeof(glm::vec4), 1);
            Attrib(7, 4, sizeof(Instance), base + offsetof(Instance, color), 1);
            Draw(GL_TRIANGLES, g.count, b.count);
        }
    }

    void World(const Camera& cam, const Scene& scene) {
        const Runtime* rt = Runtime::Current();
        // Fills the frame lists that the passes below draw. With no runtime the time is 0.
        CollectScene(scene, cam, library, frame, rt ? float(TicksToSeconds(rt->ticks())) : 0.f);
        glm::mat4 vp = cam.viewProjectionMatrix();
        glm::vec3 eye = cam.gameObject()->position();

        gl.Enable(GL_DEPTH_TEST);
        gl.DepthFunc(GL_LEQUAL);
        gl.DepthMask(GL_TRUE);
        gl.Disable(GL_BLEND);
        gl.UseProgram(mesh.id);
        gl.UniformMatrix4fv(mesh.Loc(gl, "uViewProj"), 1, GL_FALSE, glm::value_ptr(vp));
        gl.Uniform3fv(mesh.Loc(gl, "uEye"), 1, glm::value_ptr(eye));
        gl.Uniform3fv(mesh.Loc(gl, "uLightDir"), 1, glm::value_ptr(kLightDir));
        gl.Uniform3fv(mesh.Loc(gl, "uFogColor"), 1, glm::value_ptr(kHorizon));
        // Fog starts at 40 units from the eye and is full at 140, so a model at 90 is half fogged.
        gl.Uniform2f(mesh.Loc(gl, "uFog"), 40.f, 140.f);
        // One upload holds the instances of both the opaque and the transparent batches; the later
        // DrawBatches(true) relies on it still being there.
        gl.BindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(frame.instances.size() * sizeof(Instance)), frame.instances.data(),
                      GL_STREAM_DRAW);
        DrawBatches(false);

        // The sky after the models, behind them: only the pixels no model
        // covered are shaded (a camera looking down at the park shows none).
        gl.DepthMask(GL_FALSE);
        gl.UseProgram(sky.id);
        glm::mat4 inv = glm::inverse(vp);
        gl.UniformMatrix4fv(sky.Loc(gl, "uInvViewProj"), 1, GL_FALSE, glm::value_ptr(inv));
        gl.Uniform3fv(sky.Loc(gl, "uEye"), 1, glm::value_ptr(eye));
        gl.Uniform3fv(sky.Loc(gl, "uTop"), 1, glm::value_ptr(kSkyTop));
        gl.Uniform3fv(sky.Loc(gl, "uHorizon"), 1, glm::value_ptr(kHorizon));
        gl.BindVertexArray(skyVao);
        Draw(GL_TRIANGLES, 3);

        // From here on things blend: they are tested against the depth of the opaque models but do
        // not write their own, so one blended surface does not cut out another.
        gl.Enable(GL_BLEND);
        gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl.DepthMask(GL_FALSE);
        gl.UseProgram(quad.id);
        gl.UniformMatrix4fv(quad.Loc(gl, "uViewProj"), 1, GL_FALSE, glm::value_ptr(vp));
        DrawQuads(frame.shadows, {1, 0, 0}, {0, 0, 1});

        // A program keeps its uniforms, so the camera, light and fog set for the opaque pass still
        // hold. The particles below reuse the quad program's uViewProj in the same way.
        gl.UseProgram(mesh.id);
        DrawBatches(true);

        if (!frame.lines.empty()) {
            gl.UseProgram(line.id);
            gl.UniformMatrix4fv(line.Loc(gl, "uViewProj"), 1, GL_FALSE, glm::value_ptr(vp));
            gl.BindVertexArray(lineVao);
            gl.BindBuffer(GL_ARRAY_BUFFER, lineVbo);
            gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(frame.lines.size() * sizeof(LineVertex)), frame.lines.data(),
                          GL_STREAM_DRAW);
            // The lines come as triangles, three vertices each, not as GL lines.
            Draw(GL_TRIANGLES, GLsizei(frame.lines.size()));
        }

        gl.UseProgram(quad.id);
        // The camera's own right and up axes turn the particles to face it.
        DrawQuads(frame.particles, cam.gameObject()->right(), cam.gameObject()->up());
    }

    // Gathers the interface into one vertex list and draws it in one call. Scene and camera may be
    // null; the overlay shows even then.
    void Ui(const Scene* scene, const Camera* cam, glm::vec2 screen) {
        uiMesh.Clear();
        const Runtime* rt = Runtime::Current();
        const UISystem* uis = rt ? rt->GetSystem<UISystem>() : nullptr;
        if (scene) BuildUI(*scene, uis, cam, &font, frame.texts, screen, uiMesh);
        if (!overlay.empty()) {
            // Added after the interface: with no depth test, later triangles cover earlier ones,
            // so this dims everything below it and the text lands on top.
            uiMesh.Rect({{0, 0}, screen}, {0.f, 0.f, 0.f, 0.45f});
            // The text size follows the screen's height: 1080 pixels give 48.6.
            float size = screen.y * 0.045f;
            DrawText(uiMesh, font, overlay, {{0, 0}, screen}, TextAlign::MiddleCenter, size, {1, 1, 1, 1}, true);
        }
        if (uiMesh.vertices.empty()) return;
        gl.Disable(GL_DEPTH_TEST);
        gl.DepthMask(GL_FALSE);
        gl.Enable(GL_BLEND);
        gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl.UseProgram(ui.id);
        gl.Uniform2f(ui.Loc(gl, "uScreen"), screen.x, screen.y);
        gl.Uniform1i(ui.Loc(gl, "uTex"), 0);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, atlas);
        gl.BindVertexArray(uiVao);
        gl.BindBuffer(GL_ARRAY_BUFFER, uiVbo);
        gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(uiMesh.vertices.size() * sizeof(UIVertex)), uiMesh.vertices.data(),
                      GL_STREAM_DRAW);
        Draw(GL_TRIANGLES, GLsizei(uiMesh.vertices.size()));
    }
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the whole of Impl to delete it. GL objects are released by
// Shutdown, not by this.
Renderer::~Renderer() = default;

// On false, error holds the name of the missing function or the log of the first program that
// failed, and the renderer stays not ready. A missing font does not fail it.
bool Renderer::Init(GetProcAddressFn getProc, std::string* error, const RendererOptions& options) {
    Impl& m = *impl_;
    const char* missing = nullptr;
    if (!getProc || !m.gl.Load(getProc, &missing)) {
        if (error) *error = std::string("GL function missing: ") + (missing ? missing : "GetProcAddress");
        return false;
    }
    if (!m.Compile(m.mesh, kMeshVS, kMeshFS, error) || !m.Compile(m.quad, kQuadVS, kQuadFS, error) ||
        !m.Compile(m.line, kLineVS, kLineFS, error) || !m.Compile(m.sky, kSkyVS, kSkyFS, error) ||
        !m.Compile(m.ui, kUiVS, kUiFS, error))
        return false;
    GL& gl = m.gl;
    m.BuildGpuMeshes();
    m.instanceVbo = m.Buffer();

    m.quadVao = m.Vao();
    gl.BindVertexArray(m.quadVao);
    m.cornerVbo = m.Buffer();
    // Two triangles making a square from −1 to 1, shared by all the quads; the buffer bound next
    // supplies what differs per instance.
    const float corners[12] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
    gl.BindBuffer(GL_ARRAY_BUFFER, m.cornerVbo);
    gl.BufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    m.Attrib(0, 2, 2 * sizeof(float), 0);
    m.quadVbo = m.Buffer();
    gl.BindBuffer(GL_ARRAY_BUFFER, m.quadVbo);
    m.Attrib(1, 4, sizeof(QuadInstance), offsetof(QuadInstance, center), 1);
    m.Attrib(2, 4, sizeof(QuadInstance), offsetof(QuadInstance, color), 1);
    // The shader reads x as the rotation in radians and y as the shape.
    m.Attrib(3, 4, sizeof(QuadInstance), offsetof(QuadInstance, params), 1);

    m.lineVao = m.Vao();
    gl.BindVertexArray(m.lineVao);
    m.lineVbo = m.Buffer();
    gl.BindBuffer(GL_ARRAY_BUFFER, m.lineVbo);
    m.Attrib(0, 3, sizeof(LineVertex), offsetof(LineVertex, position));
    m.Attrib(1, 4, sizeof(LineVertex), offsetof(LineVertex, color));

    // Left without attributes: the sky's vertex shader works out its triangle from gl_VertexID.
    m.skyVao = m.Vao();

    m.uiVao = m.Vao();
    gl.BindVertexArray(m.uiVao);
    m.uiVbo = m.Buffer();
    gl.BindBuffer(GL_ARRAY_BUFFER, m.uiVbo);
    m.Attrib(0, 2, sizeof(UIVertex), offsetof(UIVertex, position));
    m.Attrib(1, 2, sizeof(UIVertex), offsetof(UIVertex, uv));
    m.Attrib(2, 4, sizeof(UIVertex), offsetof(UIVertex, color));
    gl.BindVertexArray(0);

    if (!m.font.Load(options.fontPath)) log::Error("render: no font at " + options.fontPath + "; texts are not drawn");
    // Has to follow the font load, which decides between the real atlas and the white one.
    m.UploadAtlas();
    m.ready = true;
    return true;
}

void Renderer::Shutdown() {
    Impl& m = *impl_;
    // Makes a second call, or one after a failed Init, do nothing.
    if (!m.ready) return;
    GL& gl = m.gl;
    for (auto& g : m.meshes) {
        gl.DeleteBuffers(1, &g.vbo);
        gl.DeleteVertexArrays(1, &g.vao);
    }
    // Emptied so that a new Init starts again at index 0 and the indices match the library's ids.
    m.meshes.clear();
    GLuint buffers[] = {m.instanceVbo, m.cornerVbo, m.quadVbo, m.lineVbo, m.uiVbo};
    gl.DeleteBuffers(5, buffers);
    GLuint vaos[] = {m.quadVao, m.lineVao, m.skyVao, m.uiVao};
    gl.DeleteVertexArrays(4, vaos);
    gl.DeleteTextures(1, &m.atlas);
    for (auto* p : {&m.mesh, &m.quad, &m.line, &m.sky, &m.ui}) gl.DeleteProgram(p->id);
    m.ready = false;
}

void Renderer::Render(int w, int h) {
    Impl& m = *impl_;
    // Reset before the early return, so a skipped frame reports 0 draw calls.
    m.calls = 0;
    if (!m.ready || w <= 0 || h <= 0) return;
    GL& gl = m.gl;
    gl.Viewport(0, 0, w, h);
    gl.Disable(GL_CULL_FACE);
    // glClear obeys the depth mask, and the previous frame ended with it off. Without this line
    // the old depths would stay and hide new models.
    gl.DepthMask(GL_TRUE);
    gl.ClearColor(kHorizon.x, kHorizon.y, kHorizon.z, 1.f);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Runtime* rt = Runtime::Current();
    Scene* scene = rt ? rt->activeScene() : nullptr;
    Camera* cam = scene ? Camera::main() : nullptr;
    // World does not run without a camera, so the lists are emptied here to keep the last frame's
    // texts out of Ui.
    m.frame.Clear();
    if (scene && cam) m.World(*cam, *scene);
    m.Ui(scene, cam, {float(w), float(h)});
    gl.BindVertexArray(0);
}

int Renderer::drawCalls() const { return impl_->calls; }
void Renderer::SetOverlay(std::string text) { impl_->overlay = std::move(text); }

void Renderer::Finish() {
    // Blocks until GL has carried out the commands given so far.
    if (impl_->ready) impl_->gl.Finish();
}

bool Renderer::ReadPixels(int w, int h, std::vector<uint8_t>& rgba) {
    Impl& m = *impl_;
    if (!m.ready || w <= 0 || h <= 0) return false;
    std::vector<uint8_t> raw(size_t(w) * size_t(h) * 4);
    m.gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    m.gl.ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    rgba.resize(raw.size());
    const size_t row = size_t(w) * 4;
    // GL returns the bottom row first, so rows are copied in reverse: with h = 3, output row 0
    // comes from raw row 2.
    for (int y = 0; y < h; ++y) std::memcpy(&rgba[size_t(y) * row], &raw[size_t(h - 1 - y) * row], row);
    // GL keeps an error until it is asked for, so one left by an earlier call also gives false
    // here, though rgba has been filled.
    return m.gl.GetError() == GL_NO_ERROR;
}

}  // namespace pd::render
