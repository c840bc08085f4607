// A ForwardRef field is a Ref field in everything the content and the state
// see: it loads the same component (and refuses the same wrong object), hashes
// and dumps the same, moves into copies, and reads as none once its target is
// gone. Typed signals run their handlers in connection order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/forward_ref.h"
#include "platform/runtime.h"
#include "platform/signal.h"

namespace pd {

PD_FORWARD(LaterTarget)

namespace {

// Holds the same reference both ways; LaterTarget is only declared above it.
class EarlyHolder : public Behaviour {
public:
    Ref<GameObject> plainObject;
    ForwardRef<LaterTarget> later;
};

}  // namespace

class LaterTarget : public Behaviour {
public:
    int value = 0;
};
PD_COMPONENT(LaterTarget, Behaviour) { t.Field("value", &LaterTarget::value); }

namespace {

class PlainHolder : public Behaviour {
public:
    Ref<LaterTarget> target;
};

}  // namespace

PD_COMPONENT(EarlyHolder, Behaviour) { t.Field("target", &EarlyHolder::later); }
PD_COMPONENT(PlainHolder, Behaviour) { t.Field("target", &PlainHolder::target); }

namespace {

class ForwardRefTest : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        root = fs::path(::testing::TempDir()) / ("paddock-forward-ref-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "content/levels");
        rt = std::make_unique<Runtime>(RuntimeOptions{root.string(), 1});
    }
    void TearDown() override {
        rt.reset();
        std::filesystem::remove_all(root);
    }
    // A scene whose holder of `type` points at `path`.
    bool Load(const std::string& type, const std::string& path, std::string* err) {
        const std::string scene = R"({"objects": [
            {"name": "Bare"},
            {"name": "Goal", "components": [{"type": "LaterTarget", "value": 3}]},
            {"name": "Holder", "components": [{"type": ")" +
                                  type + R"(", "target": {"ref": ")" + path + R"("}}]}]})";
        const std::string file = "content/levels/" + type + ".json";
        std::ofstream(root / file, std::ios::binary | std::ios::trunc) << scene;
        return rt->LoadSceneNow(file, err);
    }
    static const Field& TargetField(const Component* c) { return *c->type()->FindField("target"); }
    static uint64_t FieldHash(const Component* c) {
        Hasher h;
        TargetField(c).hash(c, h);
        return h.value();
    }

    std::filesystem::path root;
    std::unique_ptr<Runtime> rt;
};

TEST_F(ForwardRefTest, LoadsHashesDumpsAndCopiesLikeARef) {
    std::string err;
    ASSERT_TRUE(Load("PlainHolder", "Goal", &err)) << err;
    auto* plain = rt->Find("Holder")->GetComponent<PlainHolder>();
    const uint64_t plainHash = FieldHash(plain);
    const json plainDump = TargetField(plain).dump(plain);
    ASSERT_TRUE(Load("EarlyHolder", "Goal", &err)) << err;
    auto* early = rt->Find("Holder")->GetComponent<EarlyHolder>();

    LaterTarget* goal = rt->Find("Goal")->GetComponent<LaterTarget>();
    EXPECT_EQ(early->later.get(), goal);
    EXPECT_EQ(early->later->value, 3);
    EXPECT_EQ(FieldHash(early), plainHash);
    EXPECT_EQ(TargetField(early).dump(early), plainDump);
    EXPECT_EQ(ForwardRef<LaterTarget>::On(rt->Find("Goal")).get(), goal);
    EXPECT_FALSE(ForwardRef<LaterTarget>::On(rt->Find("Bare")));

    // A copy of a holder with its target inside points at the copy's target.
    GameObject* pack = rt->CreateObject("Pack");
    GameObject* inner = rt->CreateObject("Inner", pack);
    inner->AddComponent<LaterTarget>();
    auto* packed = pack->AddComponent<EarlyHolder>();
    packed->later = inner->GetComponent<LaterTarget>();
    GameObject* copy = rt->Instantiate(pack, glm::vec3(0), glm::quat(1, 0, 0, 0));
    EXPECT_EQ(copy->GetComponent<EarlyHolder>()->later.get(), copy->GetChild(0)->GetComponent<LaterTarget>());

    Destroy(rt->Find("Goal"));
    rt->Frame();
    EXPECT_FALSE(early->later);
    EXPECT_EQ(early->later.get(), nullptr);
    EXPECT_EQ(TargetField(early).dump(early), json(nullptr));
}

TEST_F(ForwardRefTest, AnObjectWithoutTheTypeIsRefusedAsByARef) {
    for (const char* type : {"PlainHolder", "EarlyHolder"}) {
        SCOPED_TRACE(type);
        std::string err;
        EXPECT_FALSE(Load(type, "Bare", &err));
        EXPECT_NE(err.find("LaterTarget"), std::string::npos) << err;
    }
}

TEST(SignalTest, HandlersRunInConnectionOrderWithTheArguments) {
    Signal<int, std::vector<std::string>&> signal;
    std::vector<std::string> seen;
    signal.Raise(1, seen);  // nothing connected: nothing happens
    EXPECT_FALSE(signal.connected());
    signal.Connect([](int n, std::vector<std::string>& out) { out.push_back("a" + std::to_string(n)); });
    signal.Connect([](int n, std::vector<std::string>& out) { out.push_back("b" + std::to_string(n)); });
    signal.Raise(2, seen);
    EXPECT_EQ(seen, (std::vector<std::string>{"a2", "b2"}));
}

}  // namespace
}  // namespace pd
