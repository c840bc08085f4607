// The example of docs/scene-format.md loads as the document says, and broken
// scenes fail with one message that says where, leaving the previous scene.
#include <gtest/gtest.h>
#include <unistd.h>

#ifndef __EMSCRIPTEN__
#include <sys/wait.h>

#include "tests/common/memory_limit.h"
#endif

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/content.h"
#include "platform/event.h"
#include "platform/runtime.h"
#include "platform/tween.h"

namespace pd {

// Values may set their number; the ones after count on, and the gap has no name.
PD_ENUM(ExampleCrate, Small, Large, Huge = 20, Giant)

namespace {

// The small component, record and asset types the example uses.
class ExampleLamp : public Behaviour {
public:
    bool on = true;
    glm::vec4 colour{1.f};
    float brightness = 1.f;
    Ease fade = Ease::Linear;
    void SetOn(bool v) { on = v; }
    void SetBrightness(float b) { brightness = b; }
};
// The strings registered here are the keys a scene file must use. A key outside this list is
// refused as an unknown field, as the "glow" case further down shows.
PD_COMPONENT(ExampleLamp, Behaviour) {
    t.Field("on", &ExampleLamp::on);
    t.Field("colour", &ExampleLamp::colour);
    t.Field("brightness", &ExampleLamp::brightness);
    t.Field("fade", &ExampleLamp::fade);
    // An operation is reached by name from an event's calls in the scene, so the method must be
    // registered here as well as declared in the class.
    t.Op("SetOn", &ExampleLamp::SetOn);
    t.Op("SetBrightness", &ExampleLamp::SetBrightness);
}

// Supplies an event for the scene to wire up. flips is not registered as a field, so a scene
// cannot set it and only Count changes it.
class ExampleSwitch : public Behaviour {
public:
    std::string label;
    int flips = 0;
    Event<bool> onFlip;
    // Takes no argument, which lets the test cover an event call that passes nothing on.
    void Count() { ++flips; }
};
PD_COMPONENT(ExampleSwitch, Behaviour) {
    t.Field("label", &ExampleSwitch::label);
    t.Field("onFlip", &ExampleSwitch::onFlip);
    t.Op("Count", &ExampleSwitch::Count);
}

// A data asset that scenes refer to instead of containing. It outlives the scene that loaded it,
// which the end of the documented example relies on.
class ExamplePalette : public Asset {
public:
    glm::vec4 warm{1.f};
    glm::vec4 cool{1.f};
    std::vector<int> levels;
};
PD_ASSET(ExamplePalette, Asset) {
    t.Field("warm", &ExamplePalette::warm);
    t.Field("cool", &ExamplePalette::cool);
    t.Field("levels", &ExamplePalette::levels);
}

// A plain record with no base class. It describes its fields through the static Describe, and that
// is enough for it to be read as an element of a list such as ExampleSpawner::steps.
struct ExampleStep {
    float seconds = 0.f;
    // Unset rather than Linear, so a step that reads back as Linear must have got that value from
    // the scene and not from this default.
    Ease ease = Ease::Unset;
    static void Describe(StructBuilder<ExampleStep>& b) {
        b.Field("seconds", &ExampleStep::seconds);
        b.Field("ease", &ExampleStep::ease);
    }
};

// Holds one reference of each kind the example resolves (template, component, scene object, asset
// and one left empty), plus a list of vectors and a list of records.
class ExampleSpawner : public Behaviour {
public:
    Ref<GameObject> prefab;
    Ref<ExampleLamp> lamp;
    Ref<GameObject> anchor;
    Ref<ExamplePalette> palette;
    Ref<GameObject> spare;
    std::vector<glm::vec3> offsets;
    std::vector<ExampleStep> steps;
};
PD_COMPONENT(ExampleSpawner, Behaviour) {
    t.Field("prefab", &ExampleSpawner::prefab);
    t.Field("lamp", &ExampleSpawner::lamp);
    t.Field("anchor", &ExampleSpawner::anchor);
    t.Field("palette", &ExampleSpawner::palette);
    t.Field("spare", &ExampleSpawner::spare);
    t.Field("offsets", &ExampleSpawner::offsets);
    t.Field("steps", &ExampleSpawner::steps);
}

// The source directory comes from a compile-time macro, so no argument or environment variable is
// needed to find the fixtures.
std::string FixtureRoot() { return std::string(PADDOCK_SOURCE_DIR) + "/tests/fixtures/scene-format"; }

// Compares within 1e-4 because the values pass through decimal text and float arithmetic. EXPECT
// lets the loop go on after a mismatch, so one run shows every wrong component.
void ExpectVec(const glm::vec3& got, const glm::vec3& want) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-4f) << "component " << i;
}
void ExpectColour(const glm::vec4& got, const glm::vec4& want) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-4f) << "channel " << i;
}

// An enum can be read by name or by number, and both ways must reject what was not declared. The
// numbers tried include both edges of the gap and the one past the end.
TEST(SceneFormat, NumberedEnumValuesKeepTheirNumbers) {
    // Small is 0 and Large is 1. Huge restarts the count at 20, so Giant becomes 21.
    EXPECT_EQ(static_cast<int>(ExampleCrate::Giant), 21);
    // 2 and 19 are the first and last numbers of the gap, and 22 is one past Giant. "Huge=20" is
    // refused because the number given in the declaration is not part of the name.
    struct Case {
        json given;
        // Whether reading must succeed. When it is false, value is only a filler and is not
        // compared.
        bool read;
        ExampleCrate value;
    } cases[] = {
        {"Large", true, ExampleCrate::Large},
        {"Huge", true, ExampleCrate::Huge},
        {21, true, ExampleCrate::Giant},
        {1, true, ExampleCrate::Large},
        {2, false, {}},
        {19, false, {}},
        {22, false, {}},
        {"", false, {}},
        {"Huge=20", false, {}},
    };
    for (const auto& c : cases) {
        // A fresh context per case, so an error left by one value cannot satisfy the check for the
        // next.
        LoadContext ctx;
        ExampleCrate v{};
        EXPECT_EQ(Codec<ExampleCrate>::Read(c.given, v, ctx), c.read) << c.given.dump();
        // The gtest macro expands to a complete if/else of its own, so the else below pairs with
        // this if. A refused value must list the names as they are written in scenes, without the
        // number of Huge.
        if (c.read) EXPECT_EQ(v, c.value) << c.given.dump();
        else
            EXPECT_NE(ctx.error().find("one of ExampleCrate (Small, Large, Huge, Giant)"), std::string::npos)
                << ctx.error();
    }
    EXPECT_EQ(EnumName(ExampleCrate::Giant), "Giant");
    EXPECT_EQ(EnumName(static_cast<ExampleCrate>(5)), "");
}

// Loads the fixture once and compares it part by part with the document. The loaded values are
// checked before the event is invoked, because the event changes the lamp, and the reload comes
// last because it replaces the scene's objects.
TEST(SceneFormat, DocumentedExampleLoads) {
    Runtime rt(RuntimeOptions{FixtureRoot(), 1});
    std::string err;
    // Loads by index into the scenes of build.json. ASSERT stops the test here, since the rest
    // needs a loaded scene.
    ASSERT_TRUE(rt.LoadSceneNow(0, &err)) << err;

    // build.json: scenes by index, layers by number, the pairing matrix.
    const BuildInfo& build = rt.content().build();
    // Guards the index on the next line, as EXPECT would carry on and read past the end of an
    // empty list.
    ASSERT_EQ(build.scenes.size(), 1u);
    EXPECT_EQ(build.scenes[0].loadFrames, 2);
    EXPECT_EQ(build.LayerByName("Props"), 2);
    // Each row is a bit mask with one bit per layer. The row of layer 2 equals 1u << 1, which is
    // 2, so bit 1 is the only one set.
    EXPECT_EQ(build.layerMatrix[2], 1u << 1);         // Props pairs with Player only
    EXPECT_EQ(build.layerMatrix[0] & (1u << 2), 0u);  // so Default no longer pairs with Props
    EXPECT_NE(build.layerMatrix[0] & (1u << 1), 0u);  // unlisted layers pair with the rest

    Scene* scene = rt.activeScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->path(), "content/levels/garden.json");
    ASSERT_EQ(scene->roots().size(), 3u);
    EXPECT_EQ(scene->roots()[0]->name(), "Porch");
    EXPECT_EQ(scene->roots()[1]->name(), "Gardener");
    EXPECT_EQ(scene->roots()[2]->name(), "Shed");

    GameObject* porch = rt.Find("Porch");
    ExpectVec(porch->localPosition(), {0, 0, 5});
    ExpectVec(porch->localEulerAngles(), {0, 90, 0});

    // The placed template: its description with the instance's values on top.
    GameObject* lantern = rt.Find("Porch/Lantern");
    ASSERT_NE(lantern, nullptr);
    EXPECT_EQ(lantern->tag(), "Light");
    EXPECT_EQ(lantern->layer(), 2);
    ExpectVec(lantern->localPosition(), {1, 2, 0});
    // This pointer is kept for later: the spawner's reference must resolve to the same component,
    // and the switch's event must act on it.
    auto* lamp = lantern->GetComponent<ExampleLamp>();
    ASSERT_NE(lamp, nullptr);
    ASSERT_EQ(lantern->components().size(), 1u);  // merged by type, not added twice
    ExpectColour(lamp->colour, {0.2f, 0.4f, 1.f, 1.f});
    // Off at this point, so the later check that the lamp is on can only pass if the event reached
    // it.
    EXPECT_FALSE(lamp->on);
    EXPECT_EQ(lamp->fade, Ease::InOutSine);
    ASSERT_EQ(lantern->childCount(), 2);
    // Glass keeps the first place, which it also has in the template itself, as the prefab check
    // below confirms.
    EXPECT_EQ(lantern->GetChild(0)->name(), "Glass");
    EXPECT_EQ(lantern->GetChild(1)->name(), "Moth");
    ExpectVec(lantern->GetChild(0)->localScale(), {0.5f, 0.5f, 0.5f});
    ExpectVec(lantern->GetChild(1)->localScale(), {0.1f, 0.2f, 0.1f});

    GameObject* switchObject = rt.Find("Porch/Switch");
    EXPECT_EQ(switchObject->tag(), "Interactive");
    EXPECT_EQ(switchObject->layer(), 1);
    auto* sw = switchObject->GetComponent<ExampleSwitch>();
    EXPECT_EQ(sw->label, "Porch light");
    // The three calls cover the three ways to pass an argument: the event's own value, a constant
    // stored in the scene, and none.
    ASSERT_EQ(sw->onFlip.persistent().size(), 3u);
    EXPECT_EQ(sw->onFlip.persistent()[0].pass, PersistentCall::Pass::EventArg);
    EXPECT_EQ(sw->onFlip.persistent()[1].pass, PersistentCall::Pass::Constant);
    EXPECT_EQ(sw->onFlip.persistent()[2].pass, PersistentCall::Pass::None);
    // One Invoke runs the three calls. The event's true goes to the lamp's on, the stored constant
    // 0.25 replaces its brightness, and the call without an argument raises flips from 0 to 1.
    sw->onFlip.Invoke(true);
    EXPECT_TRUE(lamp->on);
    EXPECT_FLOAT_EQ(lamp->brightness, 0.25f);
    EXPECT_EQ(sw->flips, 1);

    // References of every kind.
    auto* spawner = rt.Find("Gardener")->GetComponent<ExampleSpawner>();
    ASSERT_NE(spawner, nullptr);
    // A reference to a template yields the template itself, not a copy placed in the scene, so it
    // has the template flag and its own children.
    ASSERT_TRUE(spawner->prefab);
    EXPECT_TRUE(spawner->prefab->isTemplate());
    EXPECT_EQ(spawner->prefab->name(), "Lantern");
    EXPECT_EQ(spawner->prefab->GetChild(0)->name(), "Glass");
    // Compared by address: the reference must lead to the component on the placed lantern, not to
    // the template's lamp or to a copy.
    EXPECT_EQ(spawner->lamp.get(), lamp);
    EXPECT_EQ(spawner->anchor.get(), porch);
    // An empty reference is allowed and does not make the load fail.
    EXPECT_FALSE(spawner->spare);
    ASSERT_TRUE(spawner->palette);
    EXPECT_EQ(spawner->palette->assetName(), "EveningPalette");
    ExpectColour(spawner->palette->warm, {1.f, 0.8f, 0.4f, 1.f});
    ExpectColour(spawner->palette->cool, {0.2f, 0.4f, 1.f, 0.8f});
    EXPECT_EQ(spawner->palette->levels, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(spawner->offsets.size(), 2u);
    ExpectVec(spawner->offsets[1], {2, 0, 0});
    ASSERT_EQ(spawner->steps.size(), 2u);
    EXPECT_FLOAT_EQ(spawner->steps[0].seconds, 0.5f);
    EXPECT_EQ(spawner->steps[0].ease, Ease::OutBack);
    EXPECT_EQ(spawner->steps[1].ease, Ease::Linear);  // an enum by number

    // Find also reaches an object that is switched off, which Shed is.
    GameObject* shed = rt.Find("Shed");
    EXPECT_FALSE(shed->activeSelf());
    ExpectVec(shed->localScale(), {2, 2, 2});
    // The component's own switch is separate from the object's active flag checked above, so both
    // are tested.
    EXPECT_FALSE(shed->GetComponent<ExampleLamp>()->enabled());

    // Data assets are loaded once and kept, values included, across a reload.
    ExamplePalette* palette = spawner->palette.get();
    // Marks the asset in memory. The file gives three levels, so finding four after the reload
    // shows that the asset was neither read again nor reset.
    palette->levels.push_back(4);
    ASSERT_TRUE(rt.LoadSceneNow(0, &err)) << err;
    // The first load does not count as a reload, so two loads give 1.
    EXPECT_EQ(rt.reloads(), 1);
    // The old spawner belongs to the replaced scene, so the component is looked up again. Only the
    // asset pointer is carried across the reload.
    auto* reloaded = rt.Find("Gardener")->GetComponent<ExampleSpawner>();
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->palette.get(), palette);
    EXPECT_EQ(palette->levels.size(), 4u);
}

// ---------------------------------------------------------------- broken scenes
const char* const kGoodScene = R"({"objects": [
  {"name": "Porch", "children": [{"name": "Lamp", "components": [{"type": "ExampleLamp"}]}]}]})";

// A value nested `depth` lists deep, as a comment of one object.
std::string DeepComment(int depth) {
    // The brackets enclose nothing, so a depth of 2 gives [[]].
    return R"({"objects": [{"name": "Porch", "comment": )" + std::string(depth, '[') + std::string(depth, ']') + "}]}";
}
// Objects nested `depth` deep through their children.
std::string DeepChildren(int depth) {
    // Each step opens an object and its children list, which adds two JSON levels per object. The
    // second loop closes them in reverse order, and the innermost object ends up with an empty
    // list.
    std::string s = R"({"objects": [)";
    for (int i = 0; i < depth; ++i) s += R"({"name": "N", "children": [)";
    for (int i = 0; i < depth; ++i) s += "]}";
    return s + "]}";
}

// One broken scene with the fragments its error must contain. The fragments are searched for
// separately, so the wording between them is free to change.
struct BadCase {
    const char* name;
    const char* scene;  // nullptr: the file is not written
    std::vector<std::string> said;
};

// One good scene is loaded first and stays active while the broken ones are tried in turn. After
// each failure the same objects must still be there, so every case starts from the same state.
TEST(BadContent, OneMessageSaysWhereAndThePreviousSceneStays) {
    namespace fs = std::filesystem;
    // The process id keeps test runs that share a temp directory apart. Removing the directory
    // first clears what an earlier run with the same id may have left.
    fs::path root = fs::path(::testing::TempDir()) / ("paddock-bad-content-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "content/levels");
    auto write = [&](const std::string& rel, const std::string& text) {
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the loader opens the file.
        std::ofstream(root / rel, std::ios::binary | std::ios::trunc) << text;
    };
    write("content/levels/good.json", kGoodScene);

    const std::string lampAt = "object \"Porch/Lamp\", component ExampleLamp";
    // Named variables because BadCase stores only pointers. Strings built inside the list would be
    // gone before the loop reads them.
    const std::string deepComment = DeepComment(100000), deepChildren = DeepChildren(5000);
    const std::vector<BadCase> cases = {
        {"wrong field type",
         R"({"objects": [{"name": "Porch", "children": [{"name": "Lamp", "components": [
              {"type": "ExampleLamp", "brightness": "bright"}]}]}]})",
         {lampAt, "field \"brightness\"", "expected a number", "\"bright\""}},
        {"unknown field",
         R"({"objects": [{"name": "Porch", "children": [{"name": "Lamp", "components": [
              {"type": "ExampleLamp", "glow": 1}]}]}]})",
         {lampAt, "field \"glow\"", "unknown field"}},
        {"unknown component type",
         R"({"objects": [{"name": "Porch", "children": [{"name": "Lamp", "components": [
              {"type": "ExampleLantern"}]}]}]})",
         {"object \"Porch/Lamp\", component ExampleLantern", "unknown component type"}},
        {"bad reference path",
         R"({"objects": [{"name": "Porch"}, {"name": "Gardener", "components": [
              {"type": "ExampleSpawner", "anchor": {"ref": "Porch/Nowhere"}}]}]})",
         {"object \"Gardener\", component ExampleSpawner", "field \"anchor\"", "no object at path \"Porch/Nowhere\""}},
        {"missing file", nullptr, {"cannot be read"}},
        {"invalid JSON", R"({"objects": [{"name": "Porch",)", {"not valid JSON"}},
        {"bad enum name",
         R"({"objects": [{"name": "Porch", "children": [{"name": "Lamp", "components": [
              {"type": "ExampleLamp", "fade": "Wobbly"}]}]}]})",
         {lampAt, "field \"fade\"", "expected one of Ease (Unset, Linear,", "\"Wobbly\""}},
        {"a comment nested 100,000 deep", deepComment.c_str(), {"nested more than 128 levels deep"}},
        {"children nested 5,000 deep", deepChildren.c_str(), {"nested more than 128 levels deep"}},
        {"event calling a method nothing has",
         R"({"objects": [{"name": "Porch", "children": [{"name": "Lamp", "components": [
              {"type": "ExampleSwitch", "onFlip": [{"target": "Porch/Lamp", "method": "Glow"}]}]}]}]})",
         {"object \"Porch/Lamp\", component ExampleSwitch", "field \"onFlip\"", "operation \"Glow\""}},
    };

    Runtime rt(RuntimeOptions{root.string(), 1});
    std::string err;
    ASSERT_TRUE(rt.LoadSceneNow("content/levels/good.json", &err)) << err;
    GameObject* lamp = rt.Find("Porch/Lamp");
    ASSERT_NE(lamp, nullptr);
    // The baseline is taken once the good scene is loaded. Entities left over from a scene that
    // failed halfway would push the count above it.
    const size_t live = Entity::LiveCount();

    for (size_t i = 0; i < cases.size(); ++i) {
        const BadCase& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string file = "content/levels/bad" + std::to_string(i) + ".json";
        // With no text nothing is written, so the loader is given a path that does not exist.
        if (c.scene) write(file, c.scene);
        // Emptied so that the message of the previous case cannot pass for this one.
        err.clear();
        EXPECT_FALSE(rt.LoadSceneNow(file, &err));
        // Searching backwards from position 0 can only match at the very start, so this is a
        // starts-with test.
        EXPECT_EQ(err.rfind(file + ": ", 0), 0u) << err;  // the file comes first
        for (const auto& part : c.said)
            EXPECT_NE(err.find(part), std::string::npos) << "\"" << part << "\" not in: " << err;
        // Nothing half-loaded: the old scene is untouched and nothing new lives on.
        EXPECT_EQ(rt.activeScene()->path(), "content/levels/good.json");
        // The same address, not just the same name: a scene that was torn down and rebuilt would
        // not do.
        EXPECT_EQ(rt.Find("Porch/Lamp"), lamp);
        EXPECT_EQ(Entity::LiveCount(), live);
    }
    fs::remove_all(root);
}

TEST(BadContent, TheDeepestTreeAllowedLoadsWhole) {
    namespace fs = std::filesystem;
    fs::path root = fs::path(::testing::TempDir()) / ("paddock-deep-" + std::to_string(::getpid()));
    fs::create_directories(root / "content/levels");
    // Every object is two levels (itself and its list of children) below the list of objects.
    const int deepest = (kMaxJsonDepth - 2) / 2;
    // With the limit of 128 quoted in the messages above, deepest is (128 - 2) / 2 = 63. The outer
    // object and its list take two levels and 63 objects take 126, which is exactly 128. One more
    // object makes 130 and must be refused.
    std::ofstream(root / "content/levels/deep.json") << DeepChildren(deepest);
    std::ofstream(root / "content/levels/deeper.json") << DeepChildren(deepest + 1);
    Runtime rt(RuntimeOptions{root.string(), 1});
    std::string err;
    ASSERT_TRUE(rt.LoadSceneNow("content/levels/deep.json", &err)) << err;
    std::string path = "N";
    // The path already holds the first name, so the loop starts at 1 and ends with as many names
    // as there are objects.
    for (int i = 1; i < deepest; ++i) path += "/N";
    ASSERT_NE(rt.Find(path), nullptr) << path;
    // No children here means that the path reached the innermost object, so the tree has the
    // expected depth.
    EXPECT_EQ(rt.Find(path)->childCount(), 0);
    EXPECT_FALSE(rt.LoadSceneNow("content/levels/deeper.json", &err));
    fs::remove_all(root);
}

#ifndef __EMSCRIPTEN__
// Under a memory limit, in a child: hostile nesting is refused at once, without
// running the process out of stack or memory first.
TEST(BadContent, DeepNestingIsRefusedInBoundedMemory) {
    namespace fs = std::filesystem;
    fs::path root = fs::path(::testing::TempDir()) / ("paddock-deep-mem-" + std::to_string(::getpid()));
    fs::create_directories(root / "content/levels");
    // Both files are written before the fork, so building the large strings does not count against
    // the child's limit.
    std::ofstream(root / "content/levels/comment.json") << DeepComment(100000);
    std::ofstream(root / "content/levels/children.json") << DeepChildren(20000);
    // The child takes the memory cap and any crash on itself, which leaves this process able to
    // report the result and run the remaining tests.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // 256u << 20 is 256 MiB. Exit code 10 stands for a cap that could not be set and cannot be
        // confused with the file numbers 1 and 2.
        if (!testing::CapAddressSpace(256u << 20)) _exit(10);
        Runtime rt(RuntimeOptions{root.string(), 1});
        int failed = 0;
        for (const char* file : {"content/levels/comment.json", "content/levels/children.json"}) {
            std::string err;
            // Counted before the load, so the exit code is 1 for the first file and 2 for the
            // second, and 0 remains free for success.
            ++failed;
            // Failing is not enough: the message must name the nesting, so an error for some other
            // reason counts as a failure too.
            if (rt.LoadSceneNow(file, &err) || err.find("nested more than") == std::string::npos) _exit(failed);
        }
        // _exit ends the child without running exit handlers or flushing output buffers copied
        // from the parent. Returning would let the child go on through the test runner.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal, for example after a stack overflow, did not exit normally and is
    // caught here.
    EXPECT_TRUE(WIFEXITED(status)) << "the loader died";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "file " << WEXITSTATUS(status) << " was not refused";
    fs::remove_all(root);
}
#endif

}  // namespace
}  // namespace pd
