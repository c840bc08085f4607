// View-side state: the camera's projection, haptic pulses, particle timing,
// lines and shared materials.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/camera.h"
#include "platform/effects.h"
#include "platform/haptics.h"
#include "platform/random.h"
#include "platform/runtime.h"

namespace pd {
namespace {

// Compares each component against an absolute tolerance. A failure is reported here rather than at
// the caller's line.
void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class ViewTest : public ::testing::Test {
protected:
    // The screen size is static on Camera, so it outlives any one test. At 450 x 800 the centre is
    // (225, 400), which the camera tests hard-code.
    void SetUp() override {
        Camera::SetScreenSize(450, 800);
        rt = std::make_unique<Runtime>(RuntimeOptions{std::string(PADDOCK_SOURCE_DIR) + "/tests/fixtures/runtime", 1});
    }
    // Puts the size back after tests that change it, such as the aspect test, which ends on 1000 x
    // 1000.
    void TearDown() override {
        rt.reset();
        Camera::SetScreenSize(450, 800);
    }
    // Angles are in degrees, so {0, 90, 0} faces +X. The default arguments give a camera at the
    // origin looking along +Z.
    Camera* MakeCamera(const glm::vec3& pos = {}, const glm::vec3& euler = {}) {
        GameObject* o = rt->CreateObject("Cam");
        o->SetPosition(pos);
        o->SetEulerAngles(euler);
        return o->AddComponent<Camera>();
    }
    std::unique_ptr<Runtime> rt;
};

// --------------------------------------------------------------- camera
TEST_F(ViewTest, CameraWorldToScreenSense) {
    enum Where { Centre, Left, Right, Up, Down };
    struct Case {
        glm::vec3 camPos, camEuler, world;
        Where where;
    };
    // Rows share a depth of 10, so only the direction varies. The last row goes 10 units along the
    // forward (0, -0.5, 0.866) from (0, 10, -10), reaching about (0, 5, -1.34), which must land in
    // the centre.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 10}, Centre},
        {{0, 0, 0}, {0, 0, 0}, {-2, 0, 10}, Left},
        {{0, 0, 0}, {0, 0, 0}, {2, 0, 10}, Right},
        {{0, 0, 0}, {0, 0, 0}, {0, 2, 10}, Up},
        {{0, 0, 0}, {0, 0, 0}, {0, -2, 10}, Down},
        {{5, 3, -4}, {0, 0, 0}, {5, 3, 6}, Centre},
        // Turned to face +X: its right is then -Z.
        {{0, 0, 0}, {0, 90, 0}, {10, 0, 0}, Centre},
        {{0, 0, 0}, {0, 90, 0}, {10, 0, -2}, Right},
        // Tilted down 30 degrees, as the park camera is.
        {{0, 10, -10}, {30, 0, 0}, {0, 10 - 10 * 0.5f, -10 + 10 * 0.8660254f}, Centre},
    };
    for (const Case& c : cases) {
        Camera* cam = MakeCamera(c.camPos, c.camEuler);
        glm::vec3 s = cam->WorldToScreenPoint(c.world);
        // The reference points into the array, so the pointer difference is the index of the
        // failing row.
        SCOPED_TRACE(testing::Message() << "case " << &c - cases << " -> " << s.x << "," << s.y);
        // Positive z means in front of the camera. The x and y checks alone could not rule out a
        // point behind it.
        EXPECT_GT(s.z, 0.f);
        switch (c.where) {
            case Centre:
                EXPECT_NEAR(s.x, 225.f, 1e-2f);
                EXPECT_NEAR(s.y, 400.f, 1e-2f);
                break;
            case Left:
                EXPECT_LT(s.x, 225.f);
                EXPECT_NEAR(s.y, 400.f, 1e-2f);
                break;
            case Right:
                EXPECT_GT(s.x, 225.f);
                EXPECT_NEAR(s.y, 400.f, 1e-2f);
                break;
            case Up:
                // Screen y grows downwards, so a point higher in the world has a smaller y.
                EXPECT_LT(s.y, 400.f);
                EXPECT_NEAR(s.x, 225.f, 1e-2f);
                break;
            case Down:
                EXPECT_GT(s.y, 400.f);
                EXPECT_NEAR(s.x, 225.f, 1e-2f);
                break;
        }
    }
}

TEST_F(ViewTest, CameraScreenRoundTripAndMatrices) {
    Camera* cam = MakeCamera({3, 12, -8}, {35, 20, 0});
    // x and y are pixels and z is the depth, from very close to far away, with two opposite screen
    // corners included.
    const glm::vec3 screens[] = {{225, 400, 10}, {0, 0, 5}, {450, 800, 50}, {100, 700, 0.5f}, {400, 30, 900}};
    for (const glm::vec3& s : screens) {
        glm::vec3 w = cam->ScreenToWorldPoint(s);
        // Float error grows with distance, so the tolerance does too: 0.02 up to depth 100, then
        // in proportion, reaching 0.18 at depth 900.
        ExpectNear(cam->WorldToScreenPoint(w), s, 2e-2f * std::max(1.f, s.z / 100.f));
        // The matrices a renderer uses agree with the game's picking.
        glm::vec4 clip = cam->viewProjectionMatrix() * glm::vec4(w, 1.f);
        // Maps NDC -1..1 to 0..450 pixels, so 0 becomes 225. The next line flips y, because NDC +1
        // is the top of the screen, where pixel y is 0.
        EXPECT_NEAR((clip.x / clip.w * 0.5f + 0.5f) * 450.f, s.x, 2e-2f);
        EXPECT_NEAR((0.5f - clip.y / clip.w * 0.5f) * 800.f, s.y, 2e-2f);
    }
    // Depth: near plane at NDC -1, far plane at +1.
    glm::vec3 f = cam->gameObject()->forward(), p = cam->gameObject()->position();
    glm::vec4 n = cam->viewProjectionMatrix() * glm::vec4(p + f * cam->nearClip, 1.f);
    glm::vec4 r = cam->viewProjectionMatrix() * glm::vec4(p + f * cam->farClip, 1.f);
    EXPECT_NEAR(n.z / n.w, -1.f, 1e-4f);
    EXPECT_NEAR(r.z / r.w, 1.f, 1e-3f);
}

TEST_F(ViewTest, CameraAspectFollowsTheScreenSize) {
    Camera* cam = MakeCamera();
    cam->fieldOfView = 90.f;  // half-height at depth d is d
    struct Case {
        int w, h;
    };
    for (Case c : {Case{450, 800}, Case{800, 450}, Case{1000, 1000}}) {
        // The camera already exists at this point, so a new size has to reach live cameras and not
        // just those made later.
        Camera::SetScreenSize(c.w, c.h);
        float aspect = static_cast<float>(c.w) / c.h;
        EXPECT_FLOAT_EQ(Camera::aspect(), aspect);
        // The top-right corner at depth 10.
        ExpectNear(cam->ScreenToWorldPoint({static_cast<float>(c.w), 0, 10}), {10 * aspect, 10, 10});
        // Pixel (w, h) is the bottom-right corner, hence the negative world y. For 450 x 800 the
        // aspect is 0.5625, so the corner lies at x = 5.625.
        ExpectNear(cam->WorldToScreenPoint({10 * aspect, -10, 10}),
                   {static_cast<float>(c.w), static_cast<float>(c.h), 10});
    }
}

TEST_F(ViewTest, CameraRayStartsOnTheNearPlane) {
    Camera* cam = MakeCamera({1, 2, 3}, {0, 90, 0});
    Ray centre = cam->ScreenPointToRay({225, 400});
    ExpectNear(centre.direction, {1, 0, 0});
    // With the camera facing +X, the near plane is nearClip further along x from its position.
    ExpectNear(centre.origin, glm::vec3(1, 2, 3) + glm::vec3(cam->nearClip, 0, 0));
    Ray corner = cam->ScreenPointToRay({0, 800});
    // Any point along the ray must project back to the pixel it came from. The expected z is taken
    // from the same projection, so this tests x and y only.
    ExpectNear(cam->WorldToScreenPoint(corner.GetPoint(40.f)),
               {0, 800, cam->WorldToScreenPoint(corner.GetPoint(40.f)).z}, 2e-2f);
    EXPECT_NEAR(glm::length(corner.direction), 1.f, 1e-5f);
}

TEST_F(ViewTest, CameraMainPrefersTheFlagThenTheTag) {
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* tagged = MakeCamera();
    EXPECT_EQ(Camera::main(), nullptr);  // neither flag nor tag
    tagged->gameObject()->SetTag("MainCamera");
    EXPECT_EQ(Camera::main(), tagged);
    Camera* flagged = MakeCamera();
    // The tagged camera is still active here, so the flag has to win over the tag.
    flagged->isMain = true;
    EXPECT_EQ(Camera::main(), flagged);
    // An inactive camera is passed over even with its flag set, and the tag decides again.
    flagged->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(), tagged);
    // The destroyed camera must drop out at once, before a frame has run. The flagged one is still
    // inactive, so nothing is left to return.
    rt->Destroy(tagged->gameObject());
    EXPECT_EQ(Camera::main(), nullptr);
    rt->Frame();
    flagged->gameObject()->SetActive(true);
    EXPECT_EQ(Camera::main(), flagged);
}

TEST_F(ViewTest, CameraFieldOfViewTweenReachesItsTarget) {
    Camera* cam = MakeCamera();
    DoFloat(cam, &cam->fieldOfView, 40.f, 0.5f);
    // At 60 frames a second this is about 0.17 s into a 0.5 s tween, so the value is strictly
    // between its ends. The next 30 frames take it past the end, where it must rest exactly on 40.
    rt->Frames(10);
    EXPECT_LT(cam->fieldOfView, 60.f);
    EXPECT_GT(cam->fieldOfView, 40.f);
    rt->Frames(30);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 40.f);
}

// --------------------------------------------------------------- haptics
TEST(HapticsTest, CountedAndSwitchedOffBySetting) {
    struct Case {
        bool on;
        int light, medium;
    };
    for (Case c : {Case{true, 3, 2}, Case{false, 3, 2}, Case{true, 0, 1}}) {
        AppServices app;
        app.settings.haptics = c.on;
        SetApp(&app);
        std::vector<bool> pulses;
        // The hook captures a local vector by reference and SetApp is given the address of a
        // local, so both are cleared before the iteration ends.
        haptics::SetPulseHook([&](bool medium) { pulses.push_back(medium); });
        for (int i = 0; i < c.light; ++i) haptics::Light();
        for (int i = 0; i < c.medium; ++i) haptics::Medium();
        // The setting gates the counters as well as the hook: with haptics off, 3 light and 2
        // medium calls leave everything at zero.
        EXPECT_EQ(app.hapticsLight, c.on ? c.light : 0);
        EXPECT_EQ(app.hapticsMedium, c.on ? c.medium : 0);
        EXPECT_EQ(pulses.size(), static_cast<size_t>(c.on ? c.light + c.medium : 0));
        // Medium pulses are sent last, so the final entry must be true. The guard also keeps
        // back() off an empty vector.
        if (c.on && c.medium > 0) {
            EXPECT_TRUE(pulses.back());
        }
        haptics::SetPulseHook(nullptr);
        SetApp(nullptr);
    }
    haptics::Light();  // no hook, fallback app: still safe
}

// --------------------------------------------------------------- effects
TEST_F(ViewTest, EffectPlaysOnActivationAndEndsAfterItsDuration) {
    GameObject* o = rt->CreateObject("Burst");
    // Deactivated before the component is added, so that the later activation is what starts the
    // effect.
    o->SetActive(false);
    auto* ps = o->AddComponent<ParticleSystem>();
    ps->kind = "confetti";
    EXPECT_FALSE(ps->isPlaying());
    o->SetActive(true);
    EXPECT_TRUE(ps->isPlaying());
    // One frame short of the default duration, to pin the end to the exact frame.
    rt->Frames(59);
    EXPECT_TRUE(ps->isPlaying());
    rt->Frame();  // 60 frames = 1 s
    EXPECT_FALSE(ps->isPlaying());
    // Becoming active again plays it again.
    o->SetActive(false);
    o->SetActive(true);
    EXPECT_TRUE(ps->isPlaying());
}

TEST_F(ViewTest, EffectLoopStopAndPlayOnAwakeOff) {
    struct Case {
        bool playOnAwake, loop;
        bool playingAfterActivation;
    };
    // The last row shows that loop alone does not start an effect; it still needs playOnAwake or a
    // call to Play.
    for (Case c : {Case{true, true, true}, Case{false, false, false}, Case{false, true, false}}) {
        GameObject* o = rt->CreateObject("Fx");
        o->SetActive(false);
        auto* ps = o->AddComponent<ParticleSystem>();
        // Set while the object is inactive, because activation is when playOnAwake takes effect.
        ps->playOnAwake = c.playOnAwake;
        ps->loop = c.loop;
        ps->duration = 0.5f;
        o->SetActive(true);
        EXPECT_EQ(ps->isPlaying(), c.playingAfterActivation);
        ps->Play();
        // 200 frames are about 3.3 s, over six times the duration, so a one-shot has ended and a
        // loop has wrapped repeatedly.
        rt->Frames(200);
        EXPECT_EQ(ps->isPlaying(), c.loop);
        if (c.loop) {
            // A loop's clock wraps at the duration instead of running on.
            EXPECT_LT(ps->time(), 0.5f);
        }
        ps->Stop();
        EXPECT_FALSE(ps->isPlaying());
        // A further frame must not revive a stopped effect, even a looping one.
        rt->Frame();
        EXPECT_FALSE(ps->isPlaying());
    }
}

TEST_F(ViewTest, EffectStopsWhenHiddenAndLeavesTheGameRandomAlone) {
    GameObject* o = rt->CreateObject("Hit");
    // Effects must not draw from the game's random stream, or visuals would change gameplay for a
    // given seed. The state is compared after two plays.
    uint64_t before = GameRandom().state();
    auto* ps = o->AddComponent<ParticleSystem>();  // added to a live object
    ps->loop = true;
    EXPECT_TRUE(ps->isPlaying());
    uint32_t first = ps->seed();
    ps->Play();
    // Each play takes a fresh seed, so repeats of one effect differ.
    EXPECT_NE(ps->seed(), first);
    EXPECT_EQ(GameRandom().state(), before);
    o->SetActive(false);
    EXPECT_FALSE(ps->isPlaying());
    rt->Frame();
    o->SetActive(true);
    EXPECT_TRUE(ps->isPlaying());
    // A copy starts stopped and plays on its own activation.
    GameObject* copy = rt->Instantiate(o);
    EXPECT_TRUE(copy->GetComponent<ParticleSystem>()->isPlaying());
    EXPECT_EQ(copy->GetComponent<ParticleSystem>()->time(), 0.f);
}

TEST_F(ViewTest, EffectLineRendererBounds) {
    auto* line = rt->CreateObject("Line")->AddComponent<LineRenderer>();
    EXPECT_EQ(line->positionCount(), 0);
    line->SetPosition(0, {1, 1, 1});  // ignored
    line->SetPositionCount(3);
    struct Case {
        int i;
        bool inRange;
    };
    // With three points the valid indexes are 0 to 2. Writes outside them are dropped and reads
    // outside them give zero.
    for (Case c : {Case{-1, false}, Case{0, true}, Case{2, true}, Case{3, false}, Case{100, false}}) {
        line->SetPosition(c.i, {static_cast<float>(c.i), 2, 0});
        glm::vec3 want = c.inRange ? glm::vec3(static_cast<float>(c.i), 2, 0) : glm::vec3(0.f);
        EXPECT_EQ(line->GetPosition(c.i), want) << c.i;
    }
    EXPECT_EQ(line->positions().size(), 3u);
    // A negative count is treated as zero.
    line->SetPositionCount(-4);
    EXPECT_EQ(line->positionCount(), 0);
    line->SetPositionCount(2);
    EXPECT_EQ(line->GetPosition(1), glm::vec3(0.f));
}

TEST_F(ViewTest, EffectMaterialSharedBetweenRenderers) {
    Material mat;
    mat.color = {1, 0, 0, 1};
    auto* a = rt->CreateObject("A")->AddComponent<MeshRenderer>();
    auto* b = rt->CreateObject("B")->AddComponent<MeshRenderer>();
    auto* own = rt->CreateObject("C")->AddComponent<MeshRenderer>();
    a->mesh = "raptor";
    b->mesh = "fence";
    a->material = &mat;
    b->material = &mat;
    own->color = {0, 0, 1, 1};
    // Changed after both renderers were given the material, so drawColor must read through the
    // pointer rather than keep an earlier colour.
    mat.color = {0, 1, 0, 1};
    EXPECT_EQ(a->drawColor(), glm::vec4(0, 1, 0, 1));
    EXPECT_EQ(b->drawColor(), glm::vec4(0, 1, 0, 1));
    EXPECT_EQ(own->drawColor(), glm::vec4(0, 0, 1, 1));
    DoColor(&mat, &mat.color, {1, 1, 1, 1}, 0.1f);
    rt->Frames(10);
    EXPECT_EQ(b->drawColor(), glm::vec4(1, 1, 1, 1));
}

// Looks fields up by string, so renaming one in the registry without updating the content that
// uses it shows up here.
TEST(ViewTypes, FieldsAreRegisteredUnderTheirContentNames) {
    struct Case {
        const char* type;
        std::vector<const char*> fields;
    };
    const Case cases[] = {
        {"Camera", {"fieldOfView", "nearClip", "farClip", "isMain"}},
        {"ParticleSystem", {"playOnAwake", "loop", "duration", "color", "kind"}},
        {"LineRenderer", {"width", "color", "positions", "useWorldSpace"}},
        {"Material", {"color", "textureOffset", "texture"}},
        {"MeshRenderer", {"mesh", "material", "color", "visible"}},
    };
    for (const Case& c : cases) {
        const TypeInfo* t = TypeRegistry::Get().Find(c.type);
        // Stops the test here because the pointer is dereferenced in the loop below.
        ASSERT_NE(t, nullptr) << c.type;
        for (const char* f : c.fields) EXPECT_NE(t->FindField(f), nullptr) << c.type << "." << f;
    }
    EXPECT_TRUE(TypeRegistry::Get().Find("Material")->isAsset);
}

}  // namespace
}  // namespace pd
