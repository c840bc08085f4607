/*
 * Turns a model name into a triangle list by running a small function that stacks boxes, prisms,
 * cones and balls in a MeshBuilder. BuildMesh looks in its own table first, then offers the name
 * to the model families one by one, and falls back to a plain crate. Every primitive ends in
 * MeshBuilder::Triangle, which computes the normal and stamps the current colour and tint on the
 * vertices. That paint is state held by the builder, so the order of Paint calls and shapes inside
 * a model matters. KnownMeshNames lists the same models in drawing order and has to be kept in
 * step with the table by hand.
 */
#include "render/meshes.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/geometric.hpp>

#include "render/look_models.h"
#include "render/people_draw.h"
#include "render/production_draw.h"
#include "render/reception_draw.h"
#include "render/transport_models.h"

namespace pd::render {
namespace {

constexpr float kPi = 3.14159265358979f;

// Translate, then rotate (degrees: Y, then X, then Z), then scale.
glm::mat4 M(glm::vec3 pos, glm::vec3 size, float rx = 0.f, float ry = 0.f, float rz = 0.f) {
    // Each call multiplies on the right, so a vertex is scaled first, then turned about Z, X and
    // Y, and moved last. `size` is therefore measured along the part's own axes, and `pos` is
    // where its local origin ends up whatever the angles are.
    glm::mat4 m = glm::translate(glm::mat4(1.f), pos);
    if (ry != 0.f) m = glm::rotate(m, glm::radians(ry), {0, 1, 0});
    if (rx != 0.f) m = glm::rotate(m, glm::radians(rx), {1, 0, 0});
    if (rz != 0.f) m = glm::rotate(m, glm::radians(rz), {0, 0, 1});
    return glm::scale(m, size);
}

// Splits 0xRRGGBB into channels from 0 to 1: 0xE0782A gives 224, 120 and 42, about 0.88, 0.47 and
// 0.16. Bits above the lowest 24 are masked off.
glm::vec3 Hex(unsigned rgb) { return {((rgb >> 16) & 255) / 255.f, ((rgb >> 8) & 255) / 255.f, (rgb & 255) / 255.f}; }

// Stays in force until the next call, so it must come before the shapes it colours; shapes already
// added keep the paint they were built with.
void Paint(MeshBuilder& b, glm::vec3 c, float tint) {
    b.color = c;
    b.tint = tint;
}

const glm::vec3 kEye{0.05f, 0.05f, 0.06f};
const glm::vec3 kIvory{0.95f, 0.92f, 0.8f};

// Leaves the builder in the eye colour with tint 0, which is why the animals call it last; a part
// added after it needs its own Paint.
void Eyes(MeshBuilder& b, glm::vec3 at, float apart, float size) {
    Paint(b, kEye, 0.f);
    b.Box({at.x - apart, at.y, at.z}, glm::vec3(size));
    b.Box({at.x + apart, at.y, at.z}, glm::vec3(size));
}

// --- props --------------------------------------------------------------------

void Ground(MeshBuilder& b) {
    // A unit slab (stretched to the level's ground collider) with a faint tile pattern on top.
    Paint(b, glm::vec3(0.92f), 1.f);
    // The slab's top is at 0.48, a little under the tiles at 0.5, so the two surfaces don't
    // flicker through each other.
    b.Box({0, -0.01f, 0}, {1, 0.98f, 1});
    const int n = 10;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            float shade = ((i + j) % 2) ? 1.f : 0.95f;
            Paint(b, glm::vec3(shade), 1.f);
            float x0 = -0.5f + float(i) / n, z0 = -0.5f + float(j) / n, s = 1.f / n;
            glm::vec3 a{x0, 0.5f, z0}, c{x0 + s, 0.5f, z0 + s};
            // A point under the middle of the tile: Triangle turns normals away from it, so both
            // halves of the tile face up.
            glm::vec3 below{x0 + s / 2, 0.f, z0 + s / 2};
            b.Triangle(a, {x0 + s, 0.5f, z0}, c, below);
            b.Triangle(a, c, {x0, 0.5f, z0 + s}, below);
        }
}

void Fence(MeshBuilder& b) {
    // One segment of a unit box, laid end to end along X; the post sits at the -X end.
    Paint(b, glm::vec3(1.f), 1.f);
    b.Box({-0.45f, 0.f, 0.f}, {0.1f, 1.f, 1.f});
    Paint(b, glm::vec3(0.85f), 1.f);
    // The rails run from -0.45 to 0.55, from the middle of this segment's post to the middle of
    // the next one's when segments are laid one unit apart, so no gap shows at the joint.
    b.Box({0.05f, 0.2f, 0.f}, {1.f, 0.12f, 0.5f});
    b.Box({0.05f, -0.2f, 0.f}, {1.f, 0.12f, 0.5f});
}

void Pad(MeshBuilder& b) {
    // A unit square plate with a light border, stretched to the zone's footprint.
    Paint(b, glm::vec3(1.f), 1.f);
    b.Box({0, 0.04f, 0}, {0.84f, 0.08f, 0.84f});
    Paint(b, glm::vec3(0.95f, 0.95f, 0.9f), 0.f);
    b.Box({0, 0.03f, 0.46f}, {1.f, 0.06f, 0.08f});
    b.Box({0, 0.03f, -0.46f}, {1.f, 0.06f, 0.08f});
    // The side strips are only 0.84 long because the two strips above already fill the corners; at
    // full length they would overlap there in the same plane.
    b.Box({0.46f, 0.03f, 0}, {0.08f, 0.06f, 0.84f});
    b.Box({-0.46f, 0.03f, 0}, {0.08f, 0.06f, 0.84f});
}

void Truck(MeshBuilder& b) {
    Paint(b, glm::vec3(1.f), 1.f);
    // The chassis spans y 0.5 to 1.0, and the cab and bed rails start exactly at 1.0. Changing its
    // height means moving everything stacked on it. The wheels are a model of their own and aren't
    // part of this one.
    b.Box({0, 0.75f, 0}, {1.7f, 0.5f, 3.4f});      // chassis
    b.Box({0, 1.45f, 0.75f}, {1.6f, 0.9f, 1.2f});  // cab
    Paint(b, glm::vec3(0.8f), 1.f);
    b.Box({0.8f, 1.2f, -0.9f}, {0.1f, 0.4f, 1.6f});  // bed rails
    b.Box({-0.8f, 1.2f, -0.9f}, {0.1f, 0.4f, 1.6f});
    b.Box({0, 1.2f, -1.65f}, {1.7f, 0.4f, 0.1f});
    Paint(b, {0.2f, 0.28f, 0.36f}, 0.f);  // glass
    // The panes are centred 0.01 outside the cab's faces, so they stand 0.03 proud of the body
    // instead of sharing its plane.
    b.Box({0, 1.62f, 1.36f}, {1.4f, 0.5f, 0.04f});
    b.Box({0.81f, 1.62f, 0.8f}, {0.04f, 0.45f, 0.9f});
    b.Box({-0.81f, 1.62f, 0.8f}, {0.04f, 0.45f, 0.9f});
    Paint(b, {0.35f, 0.35f, 0.37f}, 0.f);
    b.Box({0, 0.6f, 1.75f}, {1.8f, 0.25f, 0.15f});  // bumpers
    b.Box({0, 0.6f, -1.75f}, {1.8f, 0.25f, 0.15f});
    Paint(b, {1.f, 0.96f, 0.75f}, 0.f);
    b.Box({0.6f, 0.85f, 1.71f}, {0.3f, 0.15f, 0.05f});  // headlights
    b.Box({-0.6f, 0.85f, 1.71f}, {0.3f, 0.15f, 0.05f});
    Paint(b, {0.9f, 0.15f, 0.1f}, 0.f);
    b.Box({0, 1.95f, 0.75f}, {0.8f, 0.12f, 0.3f});  // roof lights
}

void Wheel(MeshBuilder& b) {
    Paint(b, glm::vec3(1.f), 1.f);
    // A prism grows along +Y; the -90 degree turn about Z lays it along +X. Starting at -0.17 with
    // length 0.34 centres the tyre on the origin, so it can spin about its own axle.
    b.Prism(M({-0.17f, 0, 0}, {0.4f, 0.34f, 0.4f}, 0, 0, -90), 10);
    Paint(b, {0.75f, 0.75f, 0.78f}, 0.f);
    // The hub is 0.02 longer than the tyre and starts 0.01 earlier, so it shows on both sides.
    b.Prism(M({-0.18f, 0, 0}, {0.18f, 0.36f, 0.18f}, 0, 0, -90), 6);
}

void Coin(MeshBuilder& b) {
    // Standing on its edge; small, because the cash manager shows its pool
    // coins at five times their size.
    Paint(b, {0.85f, 0.6f, 0.15f}, 1.f);
    // Turned 90 degrees about X, the disc's thickness runs along Z. The three discs are 0.024,
    // 0.03 and 0.032 thick, each centred on z = 0, so every smaller one pokes out of both faces
    // and the coin looks the same from front and back.
    b.Prism(M({0, 0.1f, -0.012f}, {0.09f, 0.024f, 0.09f}, 90), 12);
    Paint(b, {1.f, 0.85f, 0.3f}, 1.f);
    b.Prism(M({0, 0.1f, -0.015f}, {0.072f, 0.03f, 0.072f}, 90), 12);
    Paint(b, {1.f, 0.95f, 0.6f}, 1.f);
    b.Prism(M({0, 0.1f, -0.016f}, {0.04f, 0.032f, 0.04f}, 90), 12);
}

// Posts and two rails on the back (-Z) and both sides of a `width` x `depth`
// enclosure centred on the origin, in the instance's colour; the front stays open.
void OpenFence(MeshBuilder& b, float width, float depth, float postGap, float height) {
    const float x = width * 0.5f, z = depth * 0.5f, post = height * 0.15f;
    Paint(b, glm::vec3(1.f), 1.f);
    // The gap is only a wish: the side is cut into a whole number of equal spaces so that posts
    // land on both ends. A width of 6 with a gap of 2 gives 3 spaces and 4 posts. At least one
    // space is kept, as the count is a divisor below.
    const int across = std::max(1, int(std::lround(width / postGap)));
    const int along = std::max(1, int(std::lround(depth / postGap)));
    for (int i = 0; i <= across; ++i) b.Box({-x + width * float(i) / across, height * 0.5f, -z}, {post, height, post});
    for (int i = 0; i <= along; ++i)
        for (float side : {-x, x}) b.Box({side, height * 0.5f, -z + depth * float(i) / along}, {post, height, post});
    Paint(b, glm::vec3(0.85f), 1.f);
    // Rail heights follow the fence height: 1.2 puts them at 0.48 and 0.96. Their thickness is
    // fixed.
    for (float y : {height * 0.4f, height * 0.8f}) {
        b.Box({0, y, -z}, {width, 0.12f, 0.08f});
        b.Box({-x, y, 0}, {0.08f, 0.12f, depth});
        b.Box({x, y, 0}, {0.08f, 0.12f, depth});
    }
}

void Pen(MeshBuilder& b) {
    // A 6 x 6 m enclosure, open at the front (+Z) where the truck unloads.
    Paint(b, {0.72f, 0.6f, 0.42f}, 0.f);
    b.Box({0, 0.04f, 0}, {6.f, 0.08f, 6.f});
    OpenFence(b, 6.f, 6.f, 2.f, 1.2f);
}

void PenFence(MeshBuilder& b) {
    // A pen's enclosure around its places, 6 wide and 5 deep, open at the
    // front (+Z) through a gate: sand inside, a post-and-rail fence on three
    // sides in the instance's wood colour, a sign board on the back.
    Paint(b, {0.86f, 0.74f, 0.5f}, 0.f);
    b.Box({0, 0.03f, 0}, {5.8f, 0.06f, 4.9f});
    Paint(b, {0.8f, 0.67f, 0.44f}, 0.f);
    // The sand's top is at 0.06 and the patches are centred at 0.07 with a height of 0.02, so they
    // rest on it.
    for (glm::vec3 p : {glm::vec3(-1.8f, 0.07f, 1.2f), glm::vec3(1.5f, 0.07f, -1.4f), glm::vec3(0.2f, 0.07f, 0.4f)})
        b.Box(M(p, {0.7f, 0.02f, 0.5f}, 0, 30));  // hoof-trodden patches
    OpenFence(b, 6.f, 5.f, 1.f, 1.1f);
    // The gate: tall posts with a beam across the opening and both leaves swung open.
    Paint(b, glm::vec3(0.75f), 1.f);
    for (float x : {-2.1f, 2.1f}) {
        b.Box({x, 1.1f, 2.5f}, {0.26f, 2.2f, 0.26f});
        // For the post at 2.1 the rail is centred at 2.52 and spans 1.87 to 3.17, covering the
        // stretch from the gate post to the fence's corner post at 3.
        b.Box({x * 1.2f, 0.45f, 2.5f}, {1.3f, 0.1f, 0.06f});  // front rails beside the gate
        b.Box({x * 1.2f, 0.9f, 2.5f}, {1.3f, 0.1f, 0.06f});
    }
    b.Box({0, 2.25f, 2.5f}, {4.7f, 0.3f, 0.3f});
    Paint(b, glm::vec3(0.9f), 1.f);
    for (float x : {-1.f, 1.f}) {
        const glm::vec3 hinge{x * 2.0f, 0.f, 2.5f};
        // `x` is only the side, -1 or 1. The leaf reaches from its hinge towards the middle of the
        // gate, and the mirrored angle swings both leaves 70 degrees into the pen (-Z). The matrix
        // holds no scale, so the parts below can be placed on the leaf in plain metres and scaled
        // last.
        const glm::mat4 leaf = glm::rotate(glm::translate(glm::mat4(1.f), hinge), glm::radians(x * -70.f), {0, 1, 0});
        for (float y : {0.35f, 0.75f})
            b.Box(glm::scale(glm::translate(leaf, {-x * 0.85f, y, 0.f}), {1.7f, 0.12f, 0.06f}));
        // The closing upright, at the free end of the 1.7 long leaf rails.
        b.Box(glm::scale(glm::translate(leaf, {-x * 1.65f, 0.55f, 0.f}), {0.1f, 0.9f, 0.08f}));
    }
    // The sign on the back fence: a light board on two legs.
    Paint(b, glm::vec3(0.7f), 1.f);
    for (float x : {-1.1f, 1.1f}) b.Box({x, 1.05f, -2.62f}, {0.12f, 2.1f, 0.12f});
    Paint(b, {0.96f, 0.9f, 0.74f}, 0.f);
    b.Box({0, 1.75f, -2.66f}, {2.8f, 0.8f, 0.1f});
}

void Path(MeshBuilder& b) {
    // A unit slab of packed earth, stretched by the object's scale, with worn edges.
    Paint(b, glm::vec3(1.f), 1.f);
    b.Box({0, 0.01f, 0}, {1.f, 0.02f, 1.f});
    Paint(b, glm::vec3(0.9f), 1.f);
    // The trodden middle rises 0.002 above the slab so that it wins the depth test.
    b.Box({0, 0.012f, 0}, {0.6f, 0.02f, 0.92f});
}

void Lawn(MeshBuilder& b) {
    // A unit slab of mown grass, stretched by the object's scale: stripes along Z.
    const int n = 8;
    for (int i = 0; i < n; ++i) {
        Paint(b, glm::vec3(i % 2 ? 1.f : 0.9f), 1.f);
        // Stripe centres sit half a stripe in: with n = 8 the first is at -0.4375, and the eight
        // together fill -0.5 to 0.5 without gaps.
        b.Box({-0.5f + (float(i) + 0.5f) / n, 0.008f, 0}, {1.f / n, 0.016f, 1.f});
    }
}

void Bush(MeshBuilder& b) {
    Paint(b, {0.3f, 0.6f, 0.3f}, 1.f);
    // A ball's size is its radius on each axis, while a box's is its full edge. This one reaches
    // 0.05 below the ground, which hides its pointed underside.
    b.Ball(M({0, 0.45f, 0}, {0.7f, 0.5f, 0.7f}), 2, 6);
    Paint(b, {0.36f, 0.68f, 0.34f}, 1.f);
    b.Ball(M({0.45f, 0.35f, 0.2f}, {0.45f, 0.38f, 0.45f}), 2, 6);
    Paint(b, {0.95f, 0.55f, 0.7f}, 0.f);  // a few flowers
    for (glm::vec3 p : {glm::vec3(0.2f, 0.9f, 0.3f), glm::vec3(-0.35f, 0.75f, 0.25f), glm::vec3(0.6f, 0.7f, -0.1f)})
        b.Box(p, glm::vec3(0.12f));
}

void Tree(MeshBuilder& b) {
    Paint(b, {0.45f, 0.3f, 0.18f}, 0.f);
    b.Prism(M({0, 0, 0}, {0.2f, 1.f, 0.2f}), 6);
    Paint(b, {0.2f, 0.52f, 0.26f}, 1.f);
    // Each tier starts below the tip of the one under it (0.8 to 2.4, 1.7 to 3.0, 2.5 to 3.5), and
    // the trunk ends inside the lowest.
    b.Cone(M({0, 0.8f, 0}, {1.2f, 1.6f, 1.2f}), 7);
    Paint(b, {0.24f, 0.58f, 0.3f}, 1.f);
    b.Cone(M({0, 1.7f, 0}, {0.9f, 1.3f, 0.9f}), 7);
    Paint(b, {0.28f, 0.64f, 0.33f}, 1.f);
    b.Cone(M({0, 2.5f, 0}, {0.6f, 1.f, 0.6f}), 7);
}

void Rock(MeshBuilder& b) {
    Paint(b, {0.56f, 0.56f, 0.6f}, 1.f);
    b.Ball(M({0, 0.3f, 0}, {0.9f, 0.6f, 0.75f}, 0, 20), 2, 5);
    Paint(b, {0.5f, 0.5f, 0.54f}, 1.f);
    b.Ball(M({0.6f, 0.18f, 0.3f}, {0.4f, 0.3f, 0.35f}, 0, 50), 2, 5);
}

void Crate(MeshBuilder& b) {
    Paint(b, glm::vec3(0.7f), 1.f);
    b.Box({0, 0.5f, 0}, glm::vec3(1.f));
}

// --- dinosaurs: each faces +Z, feet at y = 0, with its own outline ------------

void Raptor(MeshBuilder& b) {  // small, fast biped: slim, long stiff tail
    Paint(b, Hex(0xE0782A), 1.f);
    b.Box(M({0, 0.9f, 0}, {0.42f, 0.42f, 0.9f}, -8));
    b.Box(M({0, 1.2f, 0.45f}, {0.18f, 0.45f, 0.18f}, 30));
    b.Box({0, 1.45f, 0.68f}, {0.24f, 0.24f, 0.5f});
    // A positive turn about X tips a part's +Y end towards the head, a negative one towards the
    // tail. At -98 degrees the tail points back and 8 degrees downwards, narrowing to 0.12 of its
    // base radius.
    b.Prism(M({0, 0.95f, -0.38f}, {0.17f, 1.4f, 0.17f}, -98), 5, 0.12f);
    for (float x : {-0.14f, 0.14f}) {
        b.Box(M({x, 0.62f, -0.05f}, {0.13f, 0.5f, 0.2f}, -15));
        b.Box(M({x, 0.25f, -0.05f}, {0.09f, 0.5f, 0.09f}, 15));
        b.Box({x, 0.04f, 0.08f}, {0.12f, 0.08f, 0.3f});
        b.Box(M({x * 1.4f, 0.88f, 0.42f}, {0.05f, 0.28f, 0.05f}, 45));
    }
    Paint(b, {0.98f, 0.8f, 0.55f}, 0.f);
    b.Box(M({0, 0.5f + 0.85f, 0.75f}, {0.2f, 0.05f, 0.35f}));  // light jaw stripe
    Eyes(b, {0, 1.52f, 0.8f}, 0.12f, 0.06f);
}

void Sauropod(MeshBuilder& b) {  // long neck and long tail
    Paint(b, Hex(0x7AAAD8), 1.f);
    b.Ball(M({0, 2.2f, 0}, {1.1f, 0.9f, 1.8f}), 3, 7);
    for (float x : {-0.6f, 0.6f})
        for (float z : {-0.9f, 0.9f}) b.Prism(M({x, 0, z}, {0.3f, 1.8f, 0.3f}), 6);
    // At 45 degrees a 2.9 long neck ends near y = 4.45, z = 3.25, inside the head box below.
    // Changing its length or angle means moving the head and the eyes too.
    b.Prism(M({0, 2.4f, 1.2f}, {0.32f, 2.9f, 0.32f}, 45), 6, 0.55f);
    b.Box({0, 4.55f, 3.4f}, {0.4f, 0.35f, 0.7f});
    b.Prism(M({0, 2.2f, -1.5f}, {0.45f, 3.6f, 0.45f}, -112), 6, 0.1f);
    Eyes(b, {0, 4.62f, 3.55f}, 0.2f, 0.07f);
}

void Duckbill(MeshBuilder& b) {  // crested head and a flat bill
    Paint(b, Hex(0xEBCB4E), 1.f);
    b.Ball(M({0, 1.7f, 0}, {0.7f, 0.75f, 1.3f}, -10), 3, 7);
    for (float x : {-0.38f, 0.38f}) {
        b.Box(M({x, 1.1f, -0.2f}, {0.32f, 1.1f, 0.5f}, -10));
        b.Box({x, 0.3f, -0.1f}, {0.22f, 0.6f, 0.25f});
        b.Box({x, 0.05f, 0.05f}, {0.3f, 0.1f, 0.45f});
        b.Box(M({x * 0.8f, 1.2f, 0.85f}, {0.12f, 0.65f, 0.12f}, 25));
    }
    b.Prism(M({0, 2.0f, 0.9f}, {0.25f, 0.9f, 0.25f}, 40), 6, 0.8f);
    b.Box({0, 2.75f, 1.55f}, {0.4f, 0.4f, 0.7f});
    b.Prism(M({0, 1.7f, -1.1f}, {0.38f, 2.6f, 0.38f}, -100), 6, 0.1f);
    Paint(b, {0.95f, 0.85f, 0.6f}, 0.f);
    b.Box({0, 2.62f, 2.0f}, {0.52f, 0.12f, 0.45f});  // bill
    Paint(b, {0.85f, 0.35f, 0.12f}, 0.f);
    b.Prism(M({0, 2.8f, 1.5f}, {0.14f, 1.4f, 0.24f}, -45), 5, 0.6f);  // crest
    Eyes(b, {0, 2.85f, 1.75f}, 0.2f, 0.07f);
}

void Stegosaur(MeshBuilder& b) {  // plates along the back, spiked tail
    Paint(b, Hex(0x4DA85C), 1.f);
    b.Ball(M({0, 1.3f, 0}, {0.8f, 0.75f, 1.5f}), 3, 7);
    for (float x : {-0.45f, 0.45f}) {
        b.Prism(M({x, 0, -0.7f}, {0.22f, 1.1f, 0.22f}), 6);
        b.Prism(M({x, 0, 0.8f}, {0.18f, 0.8f, 0.18f}), 6);
    }
    b.Box(M({0, 0.95f, 1.5f}, {0.3f, 0.3f, 0.6f}, 20));
    b.Box({0, 0.72f, 1.9f}, {0.28f, 0.28f, 0.45f});
    b.Prism(M({0, 1.3f, -1.3f}, {0.3f, 2.2f, 0.3f}, -105), 6, 0.1f);
    Paint(b, {0.9f, 0.45f, 0.2f}, 0.f);
    // Position along the spine and size of each plate, paired by index; the loop count has to
    // match both arrays.
    const float zs[] = {1.0f, 0.6f, 0.2f, -0.2f, -0.6f, -1.0f, -1.4f};
    const float ss[] = {0.45f, 0.6f, 0.75f, 0.8f, 0.7f, 0.55f, 0.4f};
    for (int i = 0; i < 7; ++i) {
        float z = zs[i], s = ss[i];
        // Height of the back at `z`, taken from an ellipse around the body's centre and sunk by
        // 0.05: z = 0.2 gives about 1.99. Its half length is 1.6 against the body's 1.5, so the
        // end plates don't drop too steeply. The max keeps the root defined if a plate is moved
        // beyond 1.6.
        float y = 1.3f + 0.75f * std::sqrt(std::max(0.f, 1.f - (z / 1.6f) * (z / 1.6f))) - 0.05f;
        // Plates alternate left and right of the spine. Turned 45 degrees, the thin square stands
        // on a corner, and that corner lies about 0.46 of `s` under the back line, rooting the
        // plate in the body.
        b.Box(M({(i % 2) ? 0.07f : -0.07f, y + s * 0.25f, z}, {0.07f, s, s}, 45));
    }
    Paint(b, kIvory, 0.f);
    for (float x : {-1.f, 1.f}) {
        // The angle takes its sign from the side, so the spikes lean outwards as mirror images.
        b.Cone(M({x * 0.08f, 0.95f, -3.2f}, {0.06f, 0.6f, 0.06f}, 0, 0, -x * 60.f), 5);
        b.Cone(M({x * 0.08f, 0.9f, -2.8f}, {0.06f, 0.55f, 0.06f}, 0, 0, -x * 55.f), 5);
    }
    Eyes(b, {0, 0.8f, 2.0f}, 0.15f, 0.05f);
}

void Tyrant(MeshBuilder& b) {  // large biped, huge head, tiny arms
    Paint(b, Hex(0xB0503C), 1.f);
    b.Ball(M({0, 2.6f, 0}, {0.9f, 1.0f, 1.6f}, -15), 3, 7);
    for (float x : {-0.55f, 0.55f}) {
        b.Ball(M({x, 2.0f, -0.2f}, {0.35f, 0.8f, 0.55f}), 2, 6);
        b.Box(M({x, 0.85f, -0.1f}, {0.3f, 1.6f, 0.35f}, 10));
        b.Box({x, 0.08f, 0.2f}, {0.4f, 0.16f, 0.8f});
        b.Box(M({x * 0.7f, 2.55f, 1.35f}, {0.1f, 0.45f, 0.1f}, 50));
    }
    b.Box(M({0, 3.3f, 1.3f}, {0.6f, 0.8f, 0.6f}, 30));
    b.Box({0, 3.85f, 2.0f}, {0.85f, 0.75f, 1.45f});
    b.Box({0, 3.35f, 1.95f}, {0.72f, 0.26f, 1.25f});
    b.Prism(M({0, 2.6f, -1.4f}, {0.55f, 3.2f, 0.55f}, -100), 6, 0.08f);
    Paint(b, kIvory, 0.f);
    b.Box({0, 3.52f, 2.5f}, {0.66f, 0.1f, 0.35f});  // teeth
    // The head is 0.85 wide, so eyes 0.43 from the middle sit on its side faces and half of each
    // sticks out. Narrowing the head would leave them floating.
    Eyes(b, {0, 4.05f, 2.4f}, 0.43f, 0.1f);
}

void Threehorn(MeshBuilder& b) {  // three horns and a wide frill
    Paint(b, Hex(0x8E6CC8), 1.f);
    b.Ball(M({0, 1.3f, -0.2f}, {0.95f, 0.85f, 1.6f}), 3, 7);
    for (float x : {-0.55f, 0.55f})
        for (float z : {-0.85f, 0.75f}) b.Prism(M({x, 0, z}, {0.25f, 1.0f, 0.25f}), 6);
    b.Box({0, 1.2f, 1.6f}, {0.7f, 0.7f, 0.9f});
    // A thin disc whose axis is tipped 65 degrees forward, so it stands up behind the head with
    // its broad face to the front.
    b.Prism(M({0, 1.75f, 1.0f}, {1.35f, 0.14f, 1.2f}, 65), 9);  // frill
    b.Prism(M({0, 1.2f, -1.7f}, {0.3f, 1.2f, 0.3f}, -105), 6, 0.1f);
    Paint(b, {0.3f, 0.3f, 0.32f}, 0.f);
    b.Cone(M({0, 1.0f, 2.0f}, {0.2f, 0.4f, 0.2f}, 90), 5);  // beak
    Paint(b, kIvory, 0.f);
    b.Cone(M({-0.22f, 1.5f, 1.85f}, {0.09f, 0.9f, 0.09f}, 70), 5);
    b.Cone(M({0.22f, 1.5f, 1.85f}, {0.09f, 0.9f, 0.09f}, 70), 5);
    b.Cone(M({0, 1.35f, 2.02f}, {0.08f, 0.4f, 0.08f}, 40), 5);
    Eyes(b, {0, 1.42f, 2.0f}, 0.3f, 0.07f);
}

}  // namespace

// The points arrive already transformed, so the normal is right even under uneven scaling.
// `inside` must lie off the triangle's plane, on the side the surface faces away from.
void MeshBuilder::Triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 inside) {
    glm::vec3 n = glm::cross(b - a, c - a);
    float len = glm::length(n);
    // The cross product's length is twice the area. Triangles collapsed to a line or point, such
    // as those at a ball's top pole, are dropped here instead of dividing by zero.
    if (len < 1e-9f) return;
    n /= len;
    // A ground tile's first half has the cross product (0, -0.01, 0), pointing down; measured from
    // the point below it the dot product is negative, so the normal becomes +Y. Only the normal
    // turns, the vertex order stays as given, so culling by winding would lose some faces.
    if (glm::dot(n, (a + b + c) / 3.f - inside) < 0.f) n = -n;
    for (glm::vec3 p : {a, b, c}) v_.push_back({p, n, color, tint});
}

void MeshBuilder::Box(const glm::mat4& m) {
    glm::vec3 p[8];
    // The bits of `i` pick the corner: bit 0 is +X, bit 1 +Y, bit 2 +Z, so corner 5 is (+, -, +).
    for (int i = 0; i < 8; ++i)
        p[i] = glm::vec3(m * glm::vec4((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f, 1.f));
    glm::vec3 in = glm::vec3(m * glm::vec4(0, 0, 0, 1));
    // Faces in the order -Z, +Z, -Y, +Y, -X, +X. Each lists its corners around the edge, which the
    // split along the first and third corner relies on; swapping two would give a folded face.
    const int f[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (auto& q : f) {
        Triangle(p[q[0]], p[q[1]], p[q[2]], in);
        Triangle(p[q[0]], p[q[2]], p[q[3]], in);
    }
}

void MeshBuilder::Box(glm::vec3 center, glm::vec3 size) { Box(M(center, size)); }

void MeshBuilder::Prism(const glm::mat4& m, int sides, float top) {
    auto at = [&](float x, float y, float z) { return glm::vec3(m * glm::vec4(x, y, z, 1.f)); };
    // The middle of the axis lies inside for any `top` from 0 upwards, so all walls and caps get
    // outward normals.
    glm::vec3 in = at(0, 0.5f, 0);
    glm::vec3 c0 = at(0, 0, 0), c1 = at(0, 1, 0);
    for (int i = 0; i < sides; ++i) {
        float a0 = 2 * kPi * i / sides, a1 = 2 * kPi * (i + 1) / sides;
        glm::vec3 b0 = at(std::cos(a0), 0, std::sin(a0)), b1 = at(std::cos(a1), 0, std::sin(a1));
        glm::vec3 t0 = at(top * std::cos(a0), 1, top * std::sin(a0)),
                  t1 = at(top * std::cos(a1), 1, top * std::sin(a1));
        Triangle(b0, b1, t1, in);
        Triangle(b0, t1, t0, in);
        Triangle(c0, b0, b1, in);
        // With a pointed top there is no cap to close. At `top` 0 the second wall triangle
        // collapses as well, and Triangle drops it.
        if (top > 1e-4f) Triangle(c1, t0, t1, in);
    }
}

void MeshBuilder::Cone(const glm::mat4& m, int sides) {
    auto at = [&](float x, float y, float z) { return glm::vec3(m * glm::vec4(x, y, z, 1.f)); };
    glm::vec3 in = at(0, 0.3f, 0), tip = at(0, 1, 0), base = at(0, 0, 0);
    for (int i = 0; i < sides; ++i) {
        float a0 = 2 * kPi * i / sides, a1 = 2 * kPi * (i + 1) / sides;
        glm::vec3 b0 = at(std::cos(a0), 0, std::sin(a0)), b1 = at(std::cos(a1), 0, std::sin(a1));
        Triangle(b0, b1, tip, in);
        Triangle(base, b0, b1, in);
    }
}

// `rings` counts the circles between the poles. With 3 they lie at 45, 90 and 135 degrees; with 2
// at 60 and 120, so there is none at the equator and the ball is only 0.87 of its given radius at
// the widest, though still full height.
void MeshBuilder::Ball(const glm::mat4& m, int rings, int sides) {
    auto at = [&](int r, int s) {
        float phi = kPi * r / (rings + 1), th = 2 * kPi * s / sides;
        return glm::vec3(m * glm::vec4(std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th), 1.f));
    };
    glm::vec3 in = glm::vec3(m * glm::vec4(0, 0, 0, 1));
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s < sides; ++s) {
            // At the last side `s + 1` comes round to the full circle and meets the first column
            // again, closing the ball.
            glm::vec3 a = at(r, s), b = at(r, s + 1), c = at(r + 1, s + 1), d = at(r + 1, s);
            Triangle(a, b, c, in);
            Triangle(a, c, d, in);
        }
}

// Takes no matrix: it is always centred on the Y axis, and a caller stretches it through the
// object's scale.
void MeshBuilder::Ring(float y, float inner, float outer, int sides) {
    for (int i = 0; i < sides; ++i) {
        float a0 = 2 * kPi * i / sides, a1 = 2 * kPi * (i + 1) / sides;
        glm::vec3 i0{inner * std::cos(a0), y, inner * std::sin(a0)}, i1{inner * std::cos(a1), y, inner * std::sin(a1)};
        glm::vec3 o0{outer * std::cos(a0), y, outer * std::sin(a0)}, o1{outer * std::cos(a1), y, outer * std::sin(a1)};
        glm::vec3 below{0, y - 1.f, 0};
        Triangle(i0, o0, o1, below);
        Triangle(i0, o1, i1, below);
    }
}

glm::mat4 PartAt(glm::vec3 pos, glm::vec3 size, float rx, float rz) {
    glm::mat4 m = glm::translate(glm::mat4(1.f), pos);
    if (rx != 0.f) m = glm::rotate(m, glm::radians(rx), {1, 0, 0});
    if (rz != 0.f) m = glm::rotate(m, glm::radians(rz), {0, 0, 1});
    return glm::scale(m, size);
}

std::vector<std::string> ModelNames(const ModelEntry* table, size_t count) {
    std::vector<std::string> n;
    for (size_t i = 0; i < count; ++i) n.emplace_back(table[i].name);
    return n;
}

// Writes to `d` only on a match, so a caller can try several tables in turn with the same
// MeshData. The name isn't filled in here, BuildMesh has done that already. The first entry wins
// if a name occurs twice.
bool BuildModel(const ModelEntry* table, size_t count, std::string_view name, MeshData& d) {
    for (size_t i = 0; i < count; ++i)
        if (name == table[i].name) {
            MeshBuilder b;
            table[i].build(b);
            d.footprint = table[i].footprint;
            d.castsShadow = table[i].shadow;
            d.vertices = b.Take();
            return true;
        }
    return false;
}

const std::vector<std::string>& KnownMeshNames() {
    // Batches draw in this order: the flat ground pieces last, so the depth
    // test spares shading the ground under everything that stands on it.
    static const std::vector<std::string> names = {"fence",    "pad",       "ring",      "truck",  "wheel",    "coin",
                                                   "pen",      "pen_fence", "bush",      "tree",   "rock",     "raptor",
                                                   "sauropod", "duckbill",  "stegosaur", "tyrant", "threehorn"};
    // Built once, on the first call, and the returned reference stays valid from then on. A name
    // is listed as often as the families supply it; nothing removes duplicates.
    static const std::vector<std::string> all = [] {
        std::vector<std::string> n = names;
        for (const std::string& t : TransportMeshNames()) n.push_back(t);
        for (const std::string& t : LookMeshNames()) n.push_back(t);
        for (const std::string& p : PeopleMeshNames()) n.push_back(p);
        for (const std::string& p : ProductionMeshNames()) n.push_back(p);
        for (const std::string& r : ReceptionMeshNames()) n.push_back(r);
        // Also entries of BuildMesh's table; a new flat ground piece belongs here rather than in
        // the list above.
        for (const char* flat : {"path", "lawn", "ground"}) n.push_back(flat);
        return n;
    }();
    return all;
}

MeshData BuildMesh(std::string_view name) {
    MeshBuilder b;
    MeshData d;
    d.name = std::string(name);
    struct Entry {
        const char* name;
        void (*build)(MeshBuilder&);
        float footprint;
        bool shadow;
    };
    // The last two columns are the blob shadow's radius and whether there is a shadow at all. A
    // new model needs a row here and its name in KnownMeshNames.
    static const Entry table[] = {
        {"ground", Ground, 0, false},
        {"fence", Fence, 0, false},
        {"pad", Pad, 0, false},
        {"truck", Truck, 1.7f, true},
        {"wheel", Wheel, 0, false},
        {"coin", Coin, 0.09f, true},
        {"pen", Pen, 0, false},
        {"tree", Tree, 1.3f, true},
        {"rock", Rock, 1.0f, true},
        {"pen_fence", PenFence, 0, false},
        {"path", Path, 0, false},
        {"lawn", Lawn, 0, false},
        {"bush", Bush, 0.8f, true},
        {"raptor", Raptor, 0.8f, true},
        {"sauropod", Sauropod, 2.2f, true},
        {"duckbill", Duckbill, 1.3f, true},
        {"stegosaur", Stegosaur, 1.4f, true},
        {"tyrant", Tyrant, 1.8f, true},
        {"threehorn", Threehorn, 1.4f, true},
    };
    // Handled apart from the table because Ring takes measurements, while table entries are
    // functions of the builder alone.
    if (name == "ring") {
        b.Ring(0.01f, 0.93f, 1.0f, 48);  // unit radius: the game scales it to the lasso range
        d.castsShadow = false;
        d.vertices = b.Take();
        return d;
    }
    for (const Entry& e : table)
        if (name == e.name) {
            e.build(b);
            d.footprint = e.footprint;
            d.castsShadow = e.shadow;
            d.vertices = b.Take();
            return d;
        }
    // Reached only when the table has no such name, so a model here hides one of the same name in
    // a family, and an earlier family hides a later one.
    if (BuildTransportMesh(name, d)) return d;
    if (BuildLookMesh(name, d)) return d;
    if (BuildPeopleMesh(name, d)) return d;
    if (BuildProductionMesh(name, d)) return d;
    if (BuildReceptionMesh(name, d)) return d;
    Crate(b);
    // About half the diagonal of the crate's 1 x 1 base (0.71). The shadow flag keeps its default,
    // so unknown models cast one, and `d.name` still holds the name asked for.
    d.footprint = 0.7f;
    d.vertices = b.Take();
    return d;
}

}  // namespace pd::render
