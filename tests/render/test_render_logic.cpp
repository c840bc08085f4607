// The renderer's CPU side: batching, text layout and world-text placement.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/animator.h"
#include "platform/camera.h"
#include "platform/effects.h"
#include "platform/physics_components.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "render/font.h"
#include "render/scene_draw.h"
#include "render/ui_draw.h"

namespace pd::render {
namespace {

DrawItem Item(int mesh, bool transparent, float tag) {
    DrawItem d;
    d.mesh = mesh;
    d.transparent = transparent;
    d.instance.color = {tag, 0, 0, transparent ? 0.5f : 1.f};
    return d;
}

TEST(RenderBatches, OneBatchPerModelAndBlendingOpaqueFirst) {
    std::vector<DrawItem> items = {Item(3, false, 1), Item(1, false, 2), Item(3, true, 3),
                                   Item(3, false, 4), Item(1, false, 5), Item(2, true, 6)};
    std::vector<Batch> batches;
    std::vector<Instance> inst;
    BuildBatches(items, batches, inst);
    ASSERT_EQ(batches.size(), 4u);
    EXPECT_EQ(batches[0].mesh, 1);
    EXPECT_EQ(batches[0].count, 2);
    EXPECT_EQ(batches[1].mesh, 3);
    EXPECT_EQ(batches[1].count, 2);
    EXPECT_FALSE(batches[1].transparent);
    EXPECT_TRUE(batches[2].transparent);
    EXPECT_TRUE(batches[3].transparent);
    ASSERT_EQ(inst.size(), items.size());
    // Scene order holds inside a batch.
    EXPECT_EQ(inst[size_t(batches[1].first)].color.x, 1.f);
    EXPECT_EQ(inst[size_t(batches[1].first + 1)].color.x, 4.f);
}

TEST(RenderBatches, UnknownModelsShareTheNeutralBox) {
    MeshLibrary lib;
    EXPECT_EQ(lib.Id("no such model"), lib.fallbackId());
    EXPECT_EQ(lib.Id("another"), lib.fallbackId());
    EXPECT_NE(lib.Id("raptor"), lib.fallbackId());
    EXPECT_NE(lib.Id("raptor"), lib.Id("tyrant"));
    for (const std::string& n : KnownMeshNames()) EXPECT_FALSE(lib.Get(lib.Id(n)).vertices.empty()) << n;
}

FontMetrics Mono(float advance) {
    FontMetrics m;
    m.advance.fill(advance);
    return m;
}

TEST(RenderText, WidthCountsEachCharacterOnce) {
    FontMetrics m = Mono(0.5f);
    EXPECT_FLOAT_EQ(MeasureText(m, "abcd", 10.f), 20.f);
    EXPECT_FLOAT_EQ(MeasureText(m, "a\xC3\xA9", 10.f), 10.f);  // a two-byte character counts once
}

TEST(RenderText, BreaksAtNewlinesAndBeforeOverflowingWords) {
    FontMetrics m = Mono(0.5f);  // 5 px a character at size 10
    std::string text = "aa bb cc\ndd";
    auto lines = LayoutText(m, text, 10.f, 42.f);  // "aa bb" is 25 px, "aa bb cc" 40, so it fits
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(text.substr(lines[0].begin, lines[0].end - lines[0].begin), "aa bb cc");
    EXPECT_EQ(text.substr(lines[1].begin, lines[1].end - lines[1].begin), "dd");

    lines = LayoutText(m, text, 10.f, 30.f);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(text.substr(lines[0].begin, lines[0].end - lines[0].begin), "aa bb");
    EXPECT_FLOAT_EQ(lines[0].width, 25.f);
    EXPECT_EQ(text.substr(lines[1].begin, lines[1].end - lines[1].begin), "cc");

    lines = LayoutText(m, "abcdefgh ij", 10.f, 20.f);  // a long word keeps its own line
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FLOAT_EQ(lines[0].width, 40.f);

    EXPECT_EQ(LayoutText(m, "no wrap at all here", 10.f, 0.f).size(), 1u);
}

// A camera 10 units south of the origin looking north, 60 degrees tall.
Camera* CameraAtMinusTen(Runtime& rt) {
    GameObject* o = rt.CreateObject("Cam");
    o->SetPosition({0, 0, -10});
    Camera* cam = o->AddComponent<Camera>();
    cam->fieldOfView = 60.f;
    return cam;
}

TEST(RenderWorldText, ProjectsThroughTheCameraAndShrinksWithDepth) {
    Camera::SetScreenSize(400, 800);
    Runtime rt(RuntimeOptions{std::string(PADDOCK_SOURCE_DIR) + "/tests/fixtures/runtime", 1});
    Camera* cam = CameraAtMinusTen(rt);

    auto near = ProjectWorldText(*cam, {0, 0, 0}, 36.f);
    ASSERT_TRUE(near.has_value());
    EXPECT_NEAR(near->position.x, 200.f, 0.5f);
    EXPECT_NEAR(near->position.y, 400.f, 0.5f);
    // 0.6 units tall at 10 units: 800 px span 2 * 10 * tan(30 deg) units.
    EXPECT_NEAR(near->size, 0.6f * 800.f / (20.f * std::tan(glm::radians(30.f))), 0.05f);

    auto right = ProjectWorldText(*cam, {2, 1, 10}, 36.f);
    ASSERT_TRUE(right.has_value());
    EXPECT_GT(right->position.x, 200.f);
    EXPECT_LT(right->position.y, 400.f);  // up in the world is up on the screen
    EXPECT_LT(right->size, near->size);

    EXPECT_FALSE(ProjectWorldText(*cam, {0, 0, -20}, 36.f).has_value());  // behind the camera
    Camera::SetScreenSize(450, 800);
}

TEST(RenderWorldText, LabelsAreReadableAndStayWholeOnTheScreen) {
    Camera::SetScreenSize(390, 844);
    Runtime rt(RuntimeOptions{std::string(PADDOCK_SOURCE_DIR) + "/tests/fixtures/runtime", 1});
    Camera* cam = CameraAtMinusTen(rt);
    const glm::vec2 screen{390.f, 844.f};
    struct Case {
        const char* what;
        glm::vec3 at;
        bool shown;
    };
    const Case cases[] = {
        {"in the middle", {0, 0, 0}, true},
        {"far away, so tiny", {0, 0, 200}, true},
        {"cut by the left edge", {-2.5f, 0, 0}, true},
        {"cut by the right edge", {2.5f, 0, 0}, true},
        {"off to the side", {-9, 0, 0}, false},
        {"behind the camera", {0, 0, -20}, false},
        {"under the HUD at the top", {0, 5.4f, 0}, false},
    };
    for (const Case& c : cases) {
        auto box = PlaceLabel(*cam, c.at, 40.f, 5.f, screen);  // a word five times as wide as tall
        ASSERT_EQ(box.has_value(), c.shown) << c.what;
        if (!box) continue;
        EXPECT_GE(box->min.x, 0.f) << c.what;
        EXPECT_LE(box->max().x, screen.x) << c.what;
        EXPECT_GE(box->size.y, MinTextPixels(screen)) << c.what;
    }
    // 14 CSS pixels at least, on the smallest phone page and at any pixel density.
    for (float ratio : {1.f, 2.f, 3.f}) EXPECT_GE(MinTextPixels(glm::vec2(360.f, 640.f) * ratio) / ratio, 14.f);
    Camera::SetScreenSize(450, 800);
}

// Every text of the park's HUD, at the phone pages the game is played on and
// in the window, is at least 14 CSS pixels tall.
TEST(RenderHud, TextsReadOnEveryPhoneScreen) {
    std::ifstream in(std::string(PADDOCK_SOURCE_DIR) + "/content/levels/park.json");
    nlohmann::json park = nlohmann::json::parse(in);
    struct Found {
        std::string name;
        float fontSize;
        glm::vec3 canvas;  // reference width, height, match
    };
    std::vector<Found> texts;
    // The pads' popup is shown grown to three times its authored size.
    std::vector<std::string> grown;
    std::function<void(const nlohmann::json&)> popups = [&](const nlohmann::json& o) {
        for (const auto& c : o.value("components", nlohmann::json::array()))
            if (c["type"] == "UIController" && c.contains("popup")) grown.push_back(c["popup"]["ref"]);
        for (const auto& ch : o.value("children", nlohmann::json::array())) popups(ch);
    };
    for (const auto& o : park["objects"]) popups(o);
    std::string path;
    float scale = 1.f;
    std::function<void(const nlohmann::json&, const glm::vec3*)> walk = [&](const nlohmann::json& o,
                                                                            const glm::vec3* on) {
        const std::string parentPath = path;
        const float parentScale = scale;
        path = path.empty() ? o.value("name", "") : path + "/" + o.value("name", "");
        if (std::find(grown.begin(), grown.end(), path) != grown.end()) scale *= 3.f;
        glm::vec3 own{0.f};
        for (const auto& c : o.value("components", nlohmann::json::array())) {
            if (c["type"] == "Canvas" && c.value("renderMode", "ScreenSpace") != "WorldSpace") {
                auto r = c["referenceResolution"];
                own = {r[0].get<float>(), r[1].get<float>(), c.value("matchWidthOrHeight", 0.f)};
                on = &own;
            }
            if (c["type"] == "Text" && on && !c.value("worldSpace", false))
                texts.push_back({o.value("name", ""), c.value("fontSize", 36.f) * scale, *on});
        }
        for (const auto& ch : o.value("children", nlohmann::json::array())) walk(ch, on);
        path = parentPath;
        scale = parentScale;
    };
    for (const auto& o : park["objects"]) walk(o, nullptr);
    ASSERT_GE(texts.size(), 4u);  // cash, career level, danger sign, info panel
    const glm::vec2 screens[] = {{360, 640}, {375, 667}, {390, 844}, {412, 915}, {430, 932}, {450, 800}};
    for (const Found& t : texts) {
        Canvas canvas;
        canvas.referenceResolution = {t.canvas.x, t.canvas.y};
        canvas.matchWidthOrHeight = t.canvas.z;
        for (glm::vec2 s : screens)
            EXPECT_GE(t.fontSize * canvas.ScaleFor(s), 14.f) << t.name << " at " << s.x << "x" << s.y;
    }
}

// The animator's state moves a dinosaur's model: where its head (up and
// forward of the hips) ends up in each pose, against standing still.
TEST(RenderPoses, EachStateMovesTheHeadItsOwnWay) {
    const glm::vec4 head{0.f, 1.5f, 0.8f, 1.f};
    struct Case {
        const char* state;
        float phase;
        float up;       // > 0: the head rises, < 0: it drops, 0: either
        float forward;  // > 0: it lunges forward
    };
    const Case cases[] = {
        {"Roar", 0.1f, 1.f, 0.f},      // rears up
        {"Scratch", 0.1f, -1.f, 0.f},  // head to the ground
        {"Knocking", 0.125f, -1.f, 0.f},
        {"Attack", 0.5f, -1.f, 1.f},  // the bite: down and forward
    };
    for (const Case& c : cases) {
        const glm::vec4 p = PoseMatrix(c.state, c.phase) * head;
        if (c.up > 0.f) EXPECT_GT(p.y, head.y + 0.1f) << c.state;
        if (c.up < 0.f) EXPECT_LT(p.y, head.y - 0.1f) << c.state;
        if (c.forward > 0.f) EXPECT_GT(p.z, head.z + 0.3f) << c.state;
    }
    // Walking bobs and sways; the bite ends where it began; unknown states stand still.
    EXPECT_GT(glm::length(PoseMatrix("Walk", 0.25f) * head - head), 0.05f);
    EXPECT_LT(glm::length(PoseMatrix("Attack", 1.f) * head - head), 1e-4f);
    EXPECT_EQ(PoseMatrix("Sleeping", 0.3f), glm::mat4(1.f));
}

// The catch ring fills clockwise from the top as its catch runs.
TEST(RenderRing, FillsClockwiseFromTheTop) {
    std::vector<LineVertex> half, full;
    const glm::vec3 centre{0.f}, right{1.f, 0.f, 0.f}, up{0.f, 0.f, 1.f};
    AddRing(centre, right, up, 2.f, 0.7f, 0.5f, glm::vec4(1.f), half);
    AddRing(centre, right, up, 2.f, 0.7f, 1.f, glm::vec4(1.f), full);
    ASSERT_FALSE(half.empty());
    EXPECT_NEAR(float(half.size()), float(full.size()) * 0.5f, 6.f);
    for (const LineVertex& v : half) {
        EXPECT_GE(v.position.x, -1e-4f);  // the right half only
        const float r = glm::length(v.position);
        EXPECT_TRUE(r > 1.39f && r < 2.01f) << r;  // between the inner and the outer edge
    }
    std::vector<LineVertex> none;
    AddRing(centre, right, up, 2.f, 0.7f, 0.f, glm::vec4(1.f), none);
    EXPECT_TRUE(none.empty());
}

// Only what the camera can see is drawn: models beside or behind it are left
// out, and of a long fence only the segments in view.
TEST(RenderCulling, LeavesOutWhatTheCameraCannotSee) {
    Camera::SetScreenSize(390, 844);
    Runtime rt(RuntimeOptions{std::string(PADDOCK_SOURCE_DIR) + "/tests/fixtures/runtime", 1});
    Camera* cam = CameraAtMinusTen(rt);
    MeshLibrary meshes;
    auto place = [&](const char* name, glm::vec3 at, const char* mesh) {
        GameObject* o = rt.CreateObject(name);
        o->SetPosition(at);
        o->AddComponent<MeshRenderer>()->mesh = mesh;
        return o;
    };
    place("Ahead", {0, 0, 5}, "rock");
    place("Beside", {40, 0, 5}, "rock");
    place("Behind", {0, 0, -30}, "rock");
    place("Edge", {2.9f, 0, 0}, "tree");  // its origin just off the screen, its crown in view
    GameObject* fence = place("Fence", {100, 0, 0}, "fence");
    fence->AddComponent<BoxCollider>()->size = {200.f, 1.5f, 0.2f};  // 80 segments from x = 0 to 200
    FrameDraw frame;
    CollectScene(*rt.activeScene(), *cam, meshes, frame);
    int rocks = 0, trees = 0, segments = 0;
    for (const DrawItem& it : frame.items) {
        rocks += it.mesh == meshes.Id("rock");
        trees += it.mesh == meshes.Id("tree");
        segments += it.mesh == meshes.Id("fence");
    }
    EXPECT_EQ(rocks, 1);
    EXPECT_EQ(trees, 1);
    EXPECT_GT(segments, 0);
    EXPECT_LT(segments, 10);
    Camera::SetScreenSize(450, 800);
}

// A walking figure swings its legs opposite ways; standing, its feet stay together.
TEST(RenderPeople, AWalkingFigureSwingsItsLegs) {
    Camera::SetScreenSize(390, 844);
    Runtime rt(RuntimeOptions{PADDOCK_SOURCE_DIR, 1});
    Camera* cam = CameraAtMinusTen(rt);
    MeshLibrary meshes;
    GameObject* o = rt.CreateObject("Visitor");
    o->AddComponent<MeshRenderer>()->mesh = "customer";
    Animator* anim = o->AddComponent<Animator>();
    std::string err;
    anim->controller = static_cast<AnimatorController*>(rt.content().GetAsset("PersonWalk", &err));
    ASSERT_TRUE(anim->controller) << err;
    auto feet = [&] {
        FrameDraw frame;
        CollectScene(*rt.activeScene(), *cam, meshes, frame);
        std::vector<float> z;
        int bodies = 0;
        for (const DrawItem& it : frame.items) {
            bodies += it.mesh == meshes.Id("customer");
            if (it.mesh == meshes.Id("person_leg")) z.push_back((it.instance.model * glm::vec4(0, -0.66f, 0, 1)).z);
        }
        EXPECT_EQ(bodies, 1);
        EXPECT_EQ(z.size(), 2u);
        return z.size() == 2 ? z[1] - z[0] : 0.f;
    };
    rt.Frames(5);
    EXPECT_LT(std::abs(feet()), 1e-4f) << "standing";
    anim->SetFloat("Velocity", 3.f);
    rt.Frames(12);  // a quarter of the stride
    ASSERT_EQ(anim->CurrentStateName(0), "Walk");
    EXPECT_GT(std::abs(feet()), 0.3f) << "one foot ahead of the other";
    Camera::SetScreenSize(450, 800);
}

// A running belt is seen to run: its chevrons lie on it and move east with
// its scroll, a quarter repeat moving each one half a chevron on.
TEST(RenderBelt, ItsChevronsMoveWithTheScroll) {
    Camera::SetScreenSize(390, 844);
    Runtime rt(RuntimeOptions{PADDOCK_SOURCE_DIR, 1});
    Camera* cam = CameraAtMinusTen(rt);
    MeshLibrary meshes;
    Material belt;
    GameObject* o = rt.CreateObject("Belt");
    o->SetPosition({0, 0, 5});
    auto* mr = o->AddComponent<MeshRenderer>();
    mr->mesh = "belt";
    mr->material = &belt;
    auto marks = [&](float scroll) {
        belt.textureOffset = {0.f, scroll};
        FrameDraw frame;
        CollectScene(*rt.activeScene(), *cam, meshes, frame);
        std::vector<float> x;
        for (const DrawItem& it : frame.items)
            if (it.mesh == meshes.Id("belt_chevron")) x.push_back(it.instance.model[3].x);
        std::sort(x.begin(), x.end());
        return x;
    };
    const std::vector<float> before = marks(3.f), after = marks(3.25f);
    ASSERT_GE(before.size(), 6u);
    ASSERT_GE(after.size(), 6u);
    EXPECT_EQ(marks(4.f), before) << "a whole repeat looks the same";
    for (float x : after) {
        EXPECT_LT(std::abs(x), 3.2f);
        const bool moved =
            std::any_of(before.begin(), before.end(), [x](float b) { return std::abs(b + 0.4f - x) < 1e-3f; });
        EXPECT_TRUE(moved || x < before.front()) << x;
    }
    EXPECT_NE(before, after);
    Camera::SetScreenSize(450, 800);
}

}  // namespace
}  // namespace pd::render
