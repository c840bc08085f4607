// Working values the game sets while it plays are part of the state hash, as
// are the statics that register: a replay that drifts in one is caught. Content
// can never set them, and every new Runtime starts them over.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime.h"

namespace pd {

class Latch : public Behaviour {
public:
    static bool taken;                           // shared by every latch
    static Ref<Latch> first;                     // the first latch made while none is live
    int opens = 0;                               // scene data
    Ref<GameObject> spring;                      // a state reference into its own subtree
    std::vector<std::pair<int, float>> history;  // a working list of pairs
    void Open() { ++opens, ++turns_; }

private:
    PD_REGISTRY_FRIEND(Latch);
    int turns_ = 0;  // a private working value
};
bool Latch::taken = false;
Ref<Latch> Latch::first;
PD_COMPONENT(Latch, Behaviour) {
    t.Field("opens", &Latch::opens);
    t.State("spring", &Latch::spring);
    t.State("turns", &Latch::turns_);
    t.State("history", &Latch::history);
    t.Static("taken", &Latch::taken);
    t.Static("first", &Latch::first);
}

namespace {

class StateFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::path(::testing::TempDir()) / ("paddock-state-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "content/levels");
        std::ofstream(root / "content/build.json") << R"({"scenes": ["content/levels/a.json"]})";
        rt = std::make_unique<Runtime>(RuntimeOptions{root.string(), 1});
    }
    void TearDown() override {
        rt.reset();
        std::filesystem::remove_all(root);
    }
    // Loads a one-object scene whose Latch has these extra fields.
    bool LoadLatch(const std::string& fields, std::string* err) {
        std::ofstream(root / "content/levels/a.json")
            << R"({"objects": [{"name": "Door", "components": [{"type": "Latch")" << fields
            << R"(}], "children": [{"name": "Spring"}]}]})";
        return rt->LoadSceneNow(0, err);
    }
    Latch* Door() { return rt->Find("Door")->GetComponent<Latch>(); }
    std::filesystem::path root;
    std::unique_ptr<Runtime> rt;
};

TEST_F(StateFieldTest, ContentCannotSetAWorkingValue) {
    const TypeInfo* t = TypeRegistry::Get().Find("Latch");
    ASSERT_NE(t, nullptr);
    EXPECT_NE(t->FindField("opens"), nullptr);
    EXPECT_EQ(t->FindField("turns"), nullptr);  // the loader only looks fields up here
    EXPECT_NE(t->FindStateField("turns"), nullptr);
    std::string err;
    ASSERT_TRUE(LoadLatch(R"(, "opens": 2)", &err)) << err;
    EXPECT_EQ(Door()->opens, 2);
    for (const char* field : {R"(, "turns": 3)", R"(, "history": [[1, 2]])", R"(, "spring": {"ref": "Door/Spring"})"}) {
        EXPECT_FALSE(LoadLatch(field, &err)) << field;
        EXPECT_NE(err.find("unknown field"), std::string::npos) << err;
    }
}

TEST_F(StateFieldTest, EveryWorkingValueAndStaticMovesTheHash) {
    std::string err;
    ASSERT_TRUE(LoadLatch("", &err)) << err;
    Latch* door = Door();
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"private value", [&] { door->Open(), --door->opens; }},
        {"state reference", [&] { door->spring = rt->Find("Door/Spring"); }},
        {"list of pairs",
         [&] {
             door->history.push_back({1, 0.5f});
         }},
        {"static flag", [] { Latch::taken = true; }},
        {"static instance", [&] { Latch::first = door; }},
    };
    for (const Case& c : cases) {
        const uint64_t before = rt->StateHash();
        c.change();
        EXPECT_NE(rt->StateHash(), before) << c.what;
    }
    // Dumped like any field.
    const TypeInfo* t = TypeRegistry::Get().Find("Latch");
    EXPECT_EQ(t->FindStateField("turns")->dump(door), json(1));
    EXPECT_EQ(t->FindStateField("history")->dump(door), json::parse("[[1, 0.5]]"));
    EXPECT_EQ(t->FindStateField("spring")->dump(door), json("Spring"));
}

TEST_F(StateFieldTest, ACopysStateReferencePointsIntoTheCopy) {
    std::string err;
    ASSERT_TRUE(LoadLatch("", &err)) << err;
    Latch* door = Door();
    door->spring = rt->Find("Door/Spring");
    GameObject* copy = rt->Instantiate(door->gameObject());
    Latch* copied = copy->GetComponent<Latch>();
    ASSERT_NE(copied->spring.get(), nullptr);
    EXPECT_EQ(copied->spring->parent(), copy);
}

TEST_F(StateFieldTest, ANewRuntimeStartsTheStaticsOver) {
    std::string err;
    ASSERT_TRUE(LoadLatch("", &err)) << err;
    const uint64_t fresh = rt->StateHash();
    Latch::taken = true;  // a lock left held when the last run ended
    Latch::first = Door();
    rt.reset();
    EXPECT_TRUE(Latch::taken);
    rt = std::make_unique<Runtime>(RuntimeOptions{root.string(), 1});
    EXPECT_FALSE(Latch::taken);
    EXPECT_FALSE(Latch::first);
    ASSERT_TRUE(LoadLatch("", &err)) << err;
    EXPECT_EQ(rt->StateHash(), fresh);
}

}  // namespace
}  // namespace pd
