// The renderer's CPU side: batching, text layout and world-text placement.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/camera.h"
#include "platform/runtime.h"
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
    std::vector<DrawItem> items = {Item(3, false, 1), Item(1, false, 2), Item(3, true, 3), Item(3, false, 4),
                                   Item(1, false, 5), Item(2, true, 6)};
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

TEST(RenderWorldText, ProjectsThroughTheCameraAndShrinksWithDepth) {
    Camera::SetScreenSize(400, 800);
    Runtime rt(RuntimeOptions{std::string(PADDOCK_SOURCE_DIR) + "/tests/fixtures/runtime", 1});
    GameObject* o = rt.CreateObject("Cam");
    o->SetPosition({0, 0, -10});
    Camera* cam = o->AddComponent<Camera>();
    cam->fieldOfView = 60.f;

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

}  // namespace
}  // namespace pd::render
