// Input and the UI model: layout at any screen size, taps on buttons and
// toggles, the virtual joystick, sliders, and the documented HUD example.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/runtime.h"
#include "platform/ui.h"

namespace pd {

// The example's shop: what the HUD's buttons and toggle call.
class ExampleShop : public Behaviour {
public:
    // One entry per call, in call order, so a test can check both how often the shop was called
    // and with what argument.
    std::vector<int> bought;
    std::vector<bool> sound;
    void Buy(int what) { bought.push_back(what); }
    void SetSound(bool on) { sound.push_back(on); }
};
// Registers the two methods under string names. The HUD example's taps end in these calls, so
// renaming an op here would cut its buttons and toggle off from the shop.
PD_COMPONENT(ExampleShop, Behaviour) {
    t.Op("Buy", &ExampleShop::Buy);
    t.Op("SetSound", &ExampleShop::SetSound);
}

namespace {

// An absolute tolerance, used alike for pixels, canvas units and stick directions of length 0 to
// 1.
constexpr float kEps = 1e-4f;

// Gives each test its own Runtime and a portrait screen. Input and UISystem are reached through
// static getters, but Input is a system of the Runtime, so a Runtime must exist before a test
// touches it.
class UITest : public ::testing::Test {
protected:
    void SetUp() override {
        rt = std::make_unique<Runtime>(RuntimeOptions{std::string(PADDOCK_SOURCE_DIR) + "/tests/fixtures/ui", 1});
        // At 1080x1920 the canvas scale is 1, so one pixel is one canvas unit. Tests that mix
        // pixel presses with unit sizes rely on this.
        Input::Get().SetScreen({1080, 1920});
    }
    void TearDown() override { rt.reset(); }

    // The match argument weighs screen width (0) against height (1) in the canvas scale; 0.5
    // blends both.
    GameObject* MakeCanvas(float match = 0.5f) {
        GameObject* o = rt->CreateObject("Canvas");
        auto* c = o->AddComponent<Canvas>();
        c->matchWidthOrHeight = match;
        return o;
    }
    // Canvas coordinates run y up. When both anchors are equal, size is the widget's own size;
    // when they are apart, size is added to the stretched span, so a width of -80 on a 1080-wide
    // canvas gives 1000.
    GameObject* Widget(GameObject* parent, const std::string& name, glm::vec2 aMin, glm::vec2 aMax, glm::vec2 pivot,
                       glm::vec2 pos, glm::vec2 size) {
        GameObject* o = rt->CreateObject(name, parent);
        auto* r = o->AddComponent<RectTransform>();
        r->anchorMin = aMin;
        r->anchorMax = aMax;
        r->pivot = pivot;
        r->anchoredPosition = pos;
        r->sizeDelta = size;
        return o;
    }
    // The position is the offset from the canvas centre, y up. At 1080x1920, {200, -300} puts the
    // button's centre at pixel (740, 1260), since pixels count downwards.
    Button* MakeButton(GameObject* parent, const std::string& name, glm::vec2 pos, glm::vec2 size = {300, 120}) {
        GameObject* o = Widget(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size);
        o->AddComponent<Image>();
        return o->AddComponent<Button>();
    }
    // A full-screen floating stick, pixels equal canvas units at 1080x1920.
    Joystick* MakeStick(GameObject* canvas) {
        // Anchors at opposite corners with zero size make the stick's area the whole canvas, so a
        // press anywhere can start it unless a button takes it.
        GameObject* o = Widget(canvas, "Stick", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        o->AddComponent<Image>();
        auto* j = o->AddComponent<Joystick>();
        // Full deflection is 120 canvas units from the centre, so a 60-unit drag reads as 0.5. The
        // expected directions in the tests follow from this number.
        j->handleRange = 120;
        return j;
    }
    // Looked up on each call and not kept in a field, because some tests replace the Runtime
    // halfway through.
    UISystem& ui() { return UISystem::Get(); }
    std::unique_ptr<Runtime> rt;
};

// Uses EXPECT and not ASSERT, so a failing case in a table does not stop the later ones; the text
// says which case it was.
void ExpectVec(glm::vec2 got, glm::vec2 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, kEps) << what;
    EXPECT_NEAR(got.y, want.y, kEps) << what;
}

// ---------------------------------------------------------------- layout
TEST_F(UITest, ButtonRectIsTheSameFractionOfEveryScreenOfOneShape) {
    GameObject* canvas = MakeCanvas();
    // Bottom-centre button, 100 units up.
    GameObject* b = Widget(canvas, "Buy", {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 100}, {300, 120});
    // Stretched across the top edge, 20 units down and 40 in from either side. It covers the case
    // where the anchors, not only the size, set the width.
    GameObject* bar = Widget(canvas, "Bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, -20}, {-80, 60});

    auto ref = ui().ScreenRect(b);
    ASSERT_TRUE(ref);
    // x is 540 - 150 = 390. The button spans 100 to 220 units above the bottom, and screen y runs
    // down, so its top edge is at 1920 - 220 = 1700.
    ExpectVec(ref->min, {390, 1920 - 220}, "pixels at the reference size");
    ExpectVec(ref->size, {300, 120}, "size at the reference size");

    // Taken at the reference size before the loop changes the screen; the later sizes are compared
    // with these fractions.
    const UIRect want = *ui().NormalizedRect(b);
    const UIRect wantBar = *ui().NormalizedRect(bar);
    // All three are 9:16 like the reference, so width and height scale by the same factor (0.5,
    // 1.333, 2). On another shape the fractions would differ.
    const glm::vec2 screens[] = {{540, 960}, {1440, 2560}, {2160, 3840}};
    for (glm::vec2 s : screens) {
        // The pixel ratio of 2 must leave the layout fractions unchanged.
        Input::Get().SetScreen(s, 2.f);
        std::string at = std::to_string(int(s.x)) + "x" + std::to_string(int(s.y));
        auto n = ui().NormalizedRect(b);
        ASSERT_TRUE(n);
        ExpectVec(n->min, want.min, at);
        ExpectVec(n->size, want.size, at);
        ExpectVec(ui().NormalizedRect(bar)->min, wantBar.min, at + " bar");
    }
}

TEST_F(UITest, TapAtTheSameNormalisedPointClicksAtEverySize) {
    GameObject* canvas = MakeCanvas();
    Button* b = MakeButton(canvas, "Buy", {200, -300});
    // A fraction of the screen, here (740/1080, 1260/1920), or about (0.685, 0.656). It is worked
    // out once and reused at each size, which is what Tap expects.
    const glm::vec2 c = ui().NormalizedRect(b->gameObject())->center();
    const glm::vec2 screens[] = {{1080, 1920}, {720, 1280}, {1440, 2560}, {360, 640}};
    int n = 0;
    for (glm::vec2 s : screens) {
        Input::Get().SetScreen(s);
        ui().Tap(c.x, c.y);
        // The same button lives through the loop, so its clicks add up: each size must add exactly
        // one.
        EXPECT_EQ(b->clicks, ++n) << s.x << "x" << s.y;
    }
}

// The blend is a geometric mean. On 540x1920 the width ratio is 0.5 and the height ratio 1, so
// match 0.5 gives sqrt(0.5 * 1) = 0.7071, where a plain average would give 0.75.
TEST_F(UITest, CanvasScaleBlendsWidthAndHeight) {
    struct Case {
        glm::vec2 screen;
        float match;
        float scale;
    };
    const Case cases[] = {
        {{1080, 1920}, 0.5f, 1.f}, {{540, 960}, 0.f, 0.5f},          {{540, 1920}, 0.f, 0.5f},
        {{540, 1920}, 1.f, 1.f},   {{540, 1920}, 0.5f, 0.70710678f},
    };
    // A bare Canvas with no GameObject is enough, as the scale depends on its own fields and the
    // screen passed in. The numbers assume its default reference resolution.
    Canvas c;
    for (const Case& k : cases) {
        c.matchWidthOrHeight = k.match;
        EXPECT_NEAR(c.ScaleFor(k.screen), k.scale, kEps) << k.screen.x << "x" << k.screen.y << " match " << k.match;
    }
}

// ---------------------------------------------------------------- buttons
TEST_F(UITest, TapHitsTheTopmostInteractableButton) {
    GameObject* canvas = MakeCanvas();
    Button* under = MakeButton(canvas, "Under", {0, 0});
    // With 300-wide buttons, Under spans x 390 to 690 and Over 440 to 740, so they share 440 to
    // 690.
    Button* over = MakeButton(canvas, "Over", {50, 0});  // later sibling: on top
    int heard = 0;
    over->onClick.AddListener([&] { ++heard; });
    ui().Tap(0.5f, 0.5f);  // inside both
    EXPECT_EQ(over->clicks, 1);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(under->clicks, 0);
    // Pixel x is 540 - 120 = 420, left of Over's edge at 440 but still inside Under.
    ui().Tap(0.5f - 120.f / 1080.f, 0.5f);  // only under
    EXPECT_EQ(under->clicks, 1);
    EXPECT_EQ(over->clicks, 1);
    ui().Tap(0.05f, 0.05f);  // nothing there
    EXPECT_EQ(under->clicks + over->clicks, 2);
}

TEST_F(UITest, DisabledOrHiddenButtonsDoNotClick) {
    enum class Off { NotInteractable, Inactive, CanvasInactive };
    for (Off off : {Off::NotInteractable, Off::Inactive, Off::CanvasInactive}) {
        // The new Runtime is built before the assignment destroys the old one. After this line,
        // object pointers from the previous pass are dead, so the canvas and buttons are made
        // again. The centre tap needs no particular screen size.
        rt = std::make_unique<Runtime>(RuntimeOptions{std::string(PADDOCK_SOURCE_DIR) + "/tests/fixtures/ui", 1});
        GameObject* canvas = MakeCanvas();
        Button* under = MakeButton(canvas, "Under", {0, 0});
        Button* top = MakeButton(canvas, "Top", {0, 0});
        if (off == Off::NotInteractable) top->interactable = false;
        if (off == Off::Inactive) top->gameObject()->SetActive(false);
        // Switching the canvas off takes both buttons with it, so here even the lower one must
        // stay at 0 clicks.
        if (off == Off::CanvasInactive) canvas->SetActive(false);
        ui().Tap(0.5f, 0.5f);
        EXPECT_EQ(top->clicks, 0) << int(off);
        // A disabled button lets the press through to what lies below.
        EXPECT_EQ(under->clicks, off == Off::CanvasInactive ? 0 : 1) << int(off);
    }
}

TEST_F(UITest, ClickIsOnReleaseInsideAfterTheNextFrame) {
    GameObject* canvas = MakeCanvas();
    Button* b = MakeButton(canvas, "B", {0, 0});
    Input& in = Input::Get();
    // Input takes pixels and queues the event until the next frame. Presses made through ui() take
    // effect at once, which is why other tests need no Frame call.
    in.Press(1, 540, 960);
    // Lifting a few pixels away still counts, because only being inside the button matters, not
    // holding still.
    in.Release(1, 545, 962);
    EXPECT_EQ(b->clicks, 0);  // queued until the frame
    rt->Frame();
    EXPECT_EQ(b->clicks, 1);
    in.Press(2, 540, 960);
    in.Release(2, 100, 100);  // slid off before lifting
    rt->Frame();
    EXPECT_EQ(b->clicks, 1);
}

TEST_F(UITest, BlockingImageStopsPressesBelowAndIconsPressTheirButton) {
    GameObject* canvas = MakeCanvas();
    Button* b = MakeButton(canvas, "B", {0, 0});
    // The icon is a child drawn over the button's centre, so the tap lands on it first. The press
    // must go up to the parent, and HitTest reports the button and not the icon.
    GameObject* icon = Widget(b->gameObject(), "Icon", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {50, 50});
    icon->AddComponent<Image>();
    ui().Tap(0.5f, 0.5f);
    EXPECT_EQ(b->clicks, 1);
    EXPECT_EQ(ui().HitTest({540, 960}), b->gameObject());
    // A later sibling stretched over the whole canvas. It has no button of its own, yet its image
    // swallows the press.
    GameObject* cover = Widget(canvas, "Cover", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    Image* shade = cover->AddComponent<Image>();
    ui().Tap(0.5f, 0.5f);
    EXPECT_EQ(b->clicks, 1);
    // The image stays in place and active; clearing this flag alone lets presses through to the
    // button.
    shade->raycastTarget = false;
    ui().Tap(0.5f, 0.5f);
    EXPECT_EQ(b->clicks, 2);
}

TEST_F(UITest, ToggleFlipsAndRaisesItsValue) {
    GameObject* canvas = MakeCanvas();
    GameObject* o = Widget(canvas, "Sound", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
    o->AddComponent<Image>();
    auto* t = o->AddComponent<Toggle>();
    std::vector<bool> seen;
    t->onValueChanged.AddListener([&](bool v) { seen.push_back(v); });
    ui().Tap(0.5f, 0.5f);
    ui().Tap(0.5f, 0.5f);
    // The third tap must neither flip the toggle nor raise the event, so the list ends at on, then
    // off.
    t->interactable = false;
    ui().Tap(0.5f, 0.5f);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_FALSE(t->isOn);
}

TEST_F(UITest, HigherSortOrderCanvasIsHitFirst) {
    GameObject* front = MakeCanvas();
    // Without this, the canvas made later would be hit first, as with siblings. The order of
    // creation is deliberately the opposite of the sort order.
    front->GetComponent<Canvas>()->sortOrder = 5;
    Button* a = MakeButton(front, "A", {0, 0});
    GameObject* back = MakeCanvas();  // later in the scene, lower order
    Button* b = MakeButton(back, "B", {0, 0});
    ui().Tap(0.5f, 0.5f);
    EXPECT_EQ(a->clicks, 1);
    EXPECT_EQ(b->clicks, 0);
}

// ---------------------------------------------------------------- slider
TEST_F(UITest, SliderFillFollowsValue) {
    GameObject* canvas = MakeCanvas();
    GameObject* o = Widget(canvas, "Bar", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 40});
    auto* s = o->AddComponent<Slider>();
    GameObject* f = Widget(o, "Fill", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    // The slider drives this image's fillAmount, from 0 at minValue to 1 at maxValue.
    s->fill = f->AddComponent<Image>();
    s->minValue = 10;
    s->maxValue = 20;
    std::vector<float> changes;
    s->onValueChanged.AddListener([&](float v) { changes.push_back(v); });
    struct Case {
        float set;
        float value;
        float fill;
    };
    // Fill is (value - min) / (max - min), so 14 gives 4 / 10 = 0.4. Values outside 10 to 20 are
    // clamped first: 25 is stored as 20 and -3 as 10.
    const Case cases[] = {{14, 14, 0.4f}, {25, 20, 1.f}, {-3, 10, 0.f}, {12.5f, 12.5f, 0.25f}, {12.5f, 12.5f, 0.25f}};
    for (const Case& c : cases) {
        s->SetValue(c.set);
        EXPECT_FLOAT_EQ(s->value, c.value) << c.set;
        EXPECT_FLOAT_EQ(s->fill->fillAmount, c.fill) << c.set;
    }
    // The events are for 14, 20, 10 and 12.5.
    EXPECT_EQ(changes.size(), 4u);  // the repeat is no change
    s->value = 17;                  // written directly (a tween): the frame catches up
    // Writing the field skips SetValue, so the fill is stale until the frame recomputes it: (17 -
    // 10) / 10 = 0.7.
    rt->Frame();
    EXPECT_FLOAT_EQ(s->fill->fillAmount, 0.7f);
}

// ---------------------------------------------------------------- joystick
class JoystickTest : public UITest {};

TEST_F(JoystickTest, FloatsWhereTheThumbLandsAndScalesByRange) {
    struct Case {
        const char* what;
        glm::vec2 screen;
        glm::vec2 press;  // pixels
        glm::vec2 drag;   // pixels from the press
        float deadZone;
        glm::vec2 want;
    };
    // Direction is the drag in canvas units over 120, y up, cut to length 1. A drag of (240, -240)
    // is (2, 2) and becomes (0.7071, 0.7071). The dead zone only zeroes small values: with 0.1,
    // 0.05 becomes 0, while 0.5 stays 0.5 and is not stretched to 0.444.
    const Case cases[] = {
        {"at rest where pressed", {1080, 1920}, {300, 1500}, {0, 0}, 0.f, {0, 0}},
        {"half right", {1080, 1920}, {300, 1500}, {60, 0}, 0.f, {0.5f, 0}},
        {"full up (screen y down)", {1080, 1920}, {300, 1500}, {0, -120}, 0.f, {0, 1}},
        {"past full: clamped", {1080, 1920}, {300, 1500}, {0, 400}, 0.f, {0, -1}},
        {"diagonal past full: unit disc", {1080, 1920}, {300, 1500}, {240, -240}, 0.f, {0.70710678f, 0.70710678f}},
        {"tiny, no dead zone: unscaled", {1080, 1920}, {300, 1500}, {6, 0}, 0.f, {0.05f, 0}},
        {"tiny, inside dead zone", {1080, 1920}, {300, 1500}, {6, 0}, 0.1f, {0, 0}},
        {"past dead zone: not rescaled", {1080, 1920}, {300, 1500}, {60, 0}, 0.1f, {0.5f, 0}},
        {"half-size screen: half the pixels", {540, 960}, {150, 750}, {30, 0}, 0.f, {0.5f, 0}},
    };
    for (const Case& c : cases) {
        rt = std::make_unique<Runtime>(RuntimeOptions{std::string(PADDOCK_SOURCE_DIR) + "/tests/fixtures/ui", 1});
        // Each case has its own Runtime and screen size, so the size is set again before the
        // canvas is used.
        Input::Get().SetScreen(c.screen);
        Joystick* j = MakeStick(MakeCanvas());
        j->deadZone = c.deadZone;
        Input& in = Input::Get();
        in.Press(3, c.press.x, c.press.y);
        // Delivers the queued press; before this frame the stick is not held and has no centre to
        // check.
        rt->Frame();
        ASSERT_TRUE(j->held()) << c.what;
        // Width alone gives the scale because both screens in the table are 9:16.
        float s = c.screen.x / 1080.f;
        // The centre is in canvas units from the bottom left. Pixel (300, 1500) at full size and
        // (150, 750) at half size both give (300, 420).
        ExpectVec(j->center(), {c.press.x / s, (c.screen.y - c.press.y) / s}, c.what);
        in.Move(3, c.press.x + c.drag.x, c.press.y + c.drag.y);
        rt->Frame();
        ExpectVec(j->Direction(), c.want, c.what);
        EXPECT_NEAR(j->Horizontal(), c.want.x, kEps) << c.what;
        EXPECT_NEAR(j->Vertical(), c.want.y, kEps) << c.what;
        in.Release(3, c.press.x + c.drag.x, c.press.y + c.drag.y);
        rt->Frame();
        EXPECT_FALSE(j->held()) << c.what;
        ExpectVec(j->Direction(), {0, 0}, std::string(c.what) + ", released");
    }
}

TEST_F(JoystickTest, FixedStickCentresOnItsArea) {
    GameObject* canvas = MakeCanvas();
    // The bottom edge is 100 units up and the area is 400 high, so its centre is at y 300.
    GameObject* o = Widget(canvas, "Stick", {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 100}, {400, 400});
    auto* j = o->AddComponent<Joystick>();
    j->floating = false;
    j->handleRange = 100;
    // A fixed stick measures from its area's centre, so the press alone deflects it, by 60 / 100.
    // A floating one would read zero until dragged.
    ui().Press(1, {600, 1920 - 300});  // 60 right of the centre (540, 300)
    ExpectVec(j->center(), {540, 300}, "centre");
    ExpectVec(j->Direction(), {0.6f, 0}, "deflection");
    // A press outside must not take the stick from the pointer that holds it.
    ui().Press(2, {100, 100});  // outside the area
    EXPECT_EQ(j->pointer(), 1);
}

TEST_F(JoystickTest, ResetHiddenAndOverride) {
    Joystick* j = MakeStick(MakeCanvas());
    ui().Press(1, {500, 1000});
    ui().Move(1, {560, 1000});
    ExpectVec(j->Direction(), {0.5f, 0}, "dragged");

    // Lets go of the pointer although the thumb is still down. Moves from that pointer must then
    // be ignored, even if they keep arriving.
    j->Reset();
    EXPECT_FALSE(j->held());
    ui().Move(1, {620, 1000});  // the forgotten pointer moves nothing
    ExpectVec(j->Direction(), {0, 0}, "after reset");
    ui().Press(4, {500, 1000});
    // The stick follows one pointer id. If it took moves from any pointer, this one would deflect
    // it by a full 120 units.
    ui().Move(1, {620, 1000});  // nor once another thumb holds the stick
    ExpectVec(j->Direction(), {0, 0}, "new thumb at rest");
    ui().Release(1, {620, 1000});
    ui().Release(4, {500, 1000});

    // A hidden stick takes no new press. The pointer is released before showing it again, so the
    // next steps start clean.
    j->SetHidden(true);
    ui().Press(2, {500, 1000});
    EXPECT_FALSE(j->held());
    ui().Release(2, {500, 1000});
    j->SetHidden(false);

    // Length 0.5 is within the unit disc, so the value must come back unchanged.
    j->SetOverride(glm::vec2{0.3f, -0.4f});
    ExpectVec(j->Direction(), {0.3f, -0.4f}, "override exact");
    rt->Frames(3);
    ExpectVec(j->Direction(), {0.3f, -0.4f}, "override held");
    ui().Press(3, {500, 1000});
    ui().Move(3, {620, 1000});
    ExpectVec(j->Direction(), {0.3f, -0.4f}, "override beats the pointer");
    // Length 5, so it is cut to the unit disc: (3/5, 4/5).
    j->SetOverride(glm::vec2{3.f, 4.f});
    ExpectVec(j->Direction(), {0.6f, 0.8f}, "override clamped");
    // Pointer 3 was dragged 120 units while the override was set. Full deflection shows that the
    // stick kept tracking it underneath.
    j->SetOverride(std::nullopt);
    ExpectVec(j->Direction(), {1, 0}, "back to the pointer");
    j->Reset();
    ExpectVec(j->Direction(), {0, 0}, "reset");
}

TEST_F(JoystickTest, ButtonsOverTheStickAreaKeepTheirPresses) {
    GameObject* canvas = MakeCanvas();
    // Siblings made earlier lie lower, so by drawing order alone the full-screen stick would take
    // this press. An interactable button wins over the stick even from below.
    Button* b = MakeButton(canvas, "Below", {0, 0});  // drawn under the stick
    Joystick* j = MakeStick(canvas);
    Button* off = MakeButton(canvas, "Off", {0, 400});
    off->interactable = false;
    ui().Press(1, {540, 960});
    EXPECT_FALSE(j->held());
    ui().Release(1, {540, 960});
    EXPECT_EQ(b->clicks, 1);
    // The Off button sits 400 units above the centre, which is pixel y 560.
    ui().Press(2, {540, 960 - 400});  // a disabled button does not shield the stick
    EXPECT_TRUE(j->held());
}

TEST_F(JoystickTest, KeyboardGivesUnitDirectionsWhenNoThumbIsDown) {
    struct Case {
        std::vector<const char*> keys;
        glm::vec2 want;
    };
    const float d = 0.70710678f;
    // Opposite keys cancel, two keys for the same direction count once, diagonals are scaled to
    // length 1, letter case is ignored and unrelated keys do nothing.
    const std::vector<Case> cases = {
        {{}, {0, 0}},
        {{"w"}, {0, 1}},
        {{"s"}, {0, -1}},
        {{"a"}, {-1, 0}},
        {{"d"}, {1, 0}},
        {{"up"}, {0, 1}},
        {{"left"}, {-1, 0}},
        {{"w", "d"}, {d, d}},
        {{"down", "left"}, {-d, -d}},
        {{"W", "a"}, {-d, d}},
        {{"w", "s"}, {0, 0}},
        {{"w", "up"}, {0, 1}},
        {{"space", "escape"}, {0, 0}},
    };
    Joystick* j = MakeStick(MakeCanvas());
    Input& in = Input::Get();
    for (const Case& c : cases) {
        // Keys stay down until released, so without this each case would add to the one before.
        in.ReleaseAllKeys();
        std::string what;
        for (const char* k : c.keys) {
            in.KeyDown(k);
            what += std::string(k) + " ";
        }
        // Key changes count at once, with no frame in between, unlike pointer events. With no
        // thumb down the stick must report the same axis.
        ExpectVec(in.KeyboardAxis(), c.want, what);
        ExpectVec(j->Direction(), c.want, what + "(stick)");
    }
    in.ReleaseAllKeys();
    in.KeyDown("d");
    ui().Press(1, {500, 1000});
    // 60 pixels down is 60 / 120, negative because the stick's y runs up.
    ui().Move(1, {500, 1060});
    ExpectVec(j->Direction(), {0, -0.5f}, "a held thumb beats the keys");
    ui().Release(1, {500, 1060});
    // The d key was never released, so the stick falls back to it as soon as the thumb lifts.
    ExpectVec(j->Direction(), {1, 0}, "keys again");
}

// ---------------------------------------------------------------- input
class InputTest : public UITest {};

TEST_F(InputTest, KeysAndPointersAndScreen) {
    Input& in = Input::Get();
    // The static getter and the Runtime's system must be one object, or events queued through one
    // would never reach the other.
    EXPECT_EQ(&in, &rt->EnsureSystem<Input>());
    in.SetScreen({1170, 2532}, 3.f);
    EXPECT_EQ(in.screenSize(), glm::vec2(1170, 2532));
    EXPECT_FLOAT_EQ(in.pixelRatio(), 3.f);
    in.KeyDown("Escape");
    EXPECT_TRUE(in.GetKey("escape"));
    in.KeyUp("escape");
    EXPECT_FALSE(in.GetKey("escape"));
    in.Press(7, 10, 10);
    // Until a frame runs, the press is only in the queue and the pointer does not yet count as
    // held.
    EXPECT_EQ(in.QueuedPointerEvents(), 1u);
    EXPECT_FALSE(in.PointerHeld(7));
    rt->Frame();
    EXPECT_EQ(in.QueuedPointerEvents(), 0u);
    EXPECT_TRUE(in.PointerHeld(7));
    in.Release(7, 10, 10);
    rt->Frame();
    EXPECT_FALSE(in.PointerHeld(7));
}

// ---------------------------------------------------------------- the documented example
TEST_F(UITest, DocumentedHudExampleLoadsAndResponds) {
    std::string err;
    // Loads scene 0 of the fixture directory given in SetUp. The lookups below use its objects
    // without null checks, so a failed load has to stop the test here.
    ASSERT_TRUE(rt->LoadSceneNow(0, &err)) << err;
    auto* shop = rt->Find("Shop")->GetComponent<ExampleShop>();
    auto* canvas = rt->Find("HUD")->GetComponent<Canvas>();
    EXPECT_EQ(canvas->referenceResolution, glm::vec2(1080, 1920));
    EXPECT_FLOAT_EQ(canvas->matchWidthOrHeight, 0.5f);
    EXPECT_EQ(canvas->renderMode, CanvasRenderMode::ScreenSpace);
    auto* cash = rt->Find("HUD/Cash")->GetComponent<Text>();
    EXPECT_EQ(cash->alignment, TextAlign::MiddleLeft);
    EXPECT_FLOAT_EQ(cash->fontSize, 64.f);
    auto* stick = rt->Find("HUD/Stick")->GetComponent<Joystick>();
    EXPECT_FLOAT_EQ(stick->handleRange, 120.f);
    EXPECT_FLOAT_EQ(stick->deadZone, 0.f);
    EXPECT_TRUE(stick->floating);
    ASSERT_TRUE(stick->background);
    ASSERT_TRUE(stick->handle);
    GameObject* base = rt->Find("HUD/Stick/Base");
    EXPECT_FALSE(base->activeSelf());  // a floating stick shows once touched
    auto* bar = rt->Find("HUD/Upgrades/Progress")->GetComponent<Slider>();
    EXPECT_FLOAT_EQ(bar->fill->fillAmount, 0.4f);
    EXPECT_EQ(bar->fill->fillMethod, FillMethod::Horizontal);

    // Speed: 600x140 under the panel's top edge.
    auto speed = ui().ScreenRect(rt->Find("HUD/Upgrades/Speed"));
    ASSERT_TRUE(speed);
    // 600 wide and centred, so x starts at (1080 - 600) / 2 = 240. The top edge is at pixel 1920 -
    // 1208 = 712, and half the height of 140 puts the centre at 782, where the tap below lands.
    ExpectVec(speed->min, {240, 1920 - 1208}, "speed button");
    ExpectVec(speed->size, {600, 140}, "speed button size");

    ui().Tap(0.5f, 782.f / 1920.f);             // Speed
    ui().Tap(0.5f, 942.f / 1920.f);             // Capacity: not interactable
    ui().Tap(872.f / 1080.f, 1148.f / 1920.f);  // Sound
    // One entry, from Speed: the tap on Capacity must not reach the shop.
    EXPECT_EQ(shop->bought, (std::vector<int>{1}));
    // The first tap reports false, so the scene has to start with the sound toggle on.
    EXPECT_EQ(shop->sound, (std::vector<bool>{false}));

    // The panel's background shields the stick; below the panel the stick takes the thumb.
    ui().Press(1, {200, 1220});
    EXPECT_FALSE(stick->held());
    ui().Release(1, {200, 1220});
    Input::Get().Press(2, 540, 1620);
    Input::Get().Move(2, 600, 1620);
    // One frame delivers both the press and the move, in order, so the stick is already deflected
    // by 60 / 120 afterwards.
    rt->Frame();
    ExpectVec(stick->Direction(), {0.5f, 0}, "stick");
    EXPECT_TRUE(base->activeSelf());
    // Pixel y 1620 is 1920 - 1620 = 300 units above the bottom. The base stays where the thumb
    // landed and does not follow the drag.
    ExpectVec(ui().CanvasRect(base).center(), {540, 300}, "base under the thumb");
    // The knob's offset is in canvas units from the base, so it equals the 60-pixel drag at scale
    // 1.
    ExpectVec(stick->handle->anchoredPosition, {60, 0}, "knob");
    Input::Get().Release(2, 600, 1620);
    rt->Frame();
    EXPECT_FALSE(base->activeSelf());
    ExpectVec(stick->Direction(), {0, 0}, "released");
}

}  // namespace
}  // namespace pd
