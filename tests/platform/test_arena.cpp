#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/arena.h"
#include "platform/object.h"

using namespace pd;

namespace {

struct Part : Component {
    int value = 7;
};
struct BigPart : Component {
    unsigned char bytes[5000] = {};  // beyond the largest class: the plain heap
};

std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// A level's worth of objects, each with a small and (every tenth) a large part.
std::vector<std::unique_ptr<GameObject>> MakeLevel(int count) {
    std::vector<std::unique_ptr<GameObject>> level;
    for (int i = 0; i < count; ++i) {
        level.push_back(std::make_unique<GameObject>("object"));
        level.back()->AddComponent<Part>();
        if (i % 10 == 0) level.back()->AddComponent<BigPart>();
    }
    return level;
}

}  // namespace

TEST(Arena, EverySizeAndAlignmentGetsAWholeBlockOfItsOwn) {
    struct Block {
        unsigned char* at;
        std::size_t size, align;
    };
    std::vector<Block> blocks;
    for (std::size_t align : {std::size_t{8}, std::size_t{16}, std::size_t{64}})
        for (std::size_t size : {1, 16, 17, 40, 47, 48, 49, 63, 64, 65, 448, 2047, 2048, 2049, 70000})
            for (int copy = 0; copy < 3; ++copy) {
                auto* at = static_cast<unsigned char*>(arena::Allocate(size, align));
                EXPECT_EQ(Address(at) % align, 0u) << size << " " << align;
                std::memset(at, int(blocks.size() & 0xff), size);
                blocks.push_back({at, size, align});
            }
    for (size_t i = 0; i < blocks.size(); ++i)
        for (size_t k = 0; k < blocks[i].size; ++k) ASSERT_EQ(blocks[i].at[k], i & 0xff) << blocks[i].size;
    for (const Block& b : blocks) arena::Free(b.at, b.size, b.align);

    auto object = std::make_unique<GameObject>();
    EXPECT_EQ(Address(object.get()) % alignof(GameObject), 0u);
}

// A level loaded after another lies in the order it is made, each object
// beside its part, though templates made during the last load outlive it.
TEST(Arena, ALevelLiesInTheOrderItIsMadeAfterAnother) {
    if (!arena::GetStats().pooled) GTEST_SKIP() << "sanitizer builds use the plain heap";
    std::vector<std::unique_ptr<GameObject>> templates;
    {
        std::vector<std::unique_ptr<GameObject>> earlier;
        for (int i = 0; i < 3000; ++i) {
            earlier.push_back(std::make_unique<GameObject>("object"));
            earlier.back()->AddComponent<Part>();
            if (i % 300 == 0) {
                const arena::LongLived outlivesTheLevel;
                templates.push_back(std::make_unique<GameObject>("template"));
                templates.back()->AddComponent<Part>();
            }
        }
        for (size_t i = 0; i < earlier.size(); i += 3) earlier[i].reset();  // copies destroyed in play
    }
    std::vector<std::unique_ptr<GameObject>> level = MakeLevel(2000);
    auto apart = [](const void* a, const void* b) { return Address(b) < Address(a) || Address(b) - Address(a) > 1024; };
    int jumps = 0;
    for (size_t i = 0; i < level.size(); ++i) {
        jumps += apart(level[i].get(), level[i]->components()[0].get());
        if (i > 0) jumps += apart(level[i - 1].get(), level[i].get());
    }
    EXPECT_LE(jumps, 8);  // only where a new chunk starts, every few hundred objects
}

// Levels reloaded and copies made and destroyed in play reuse the memory
// given back: the arena holds no more than the most that was alive at once.
TEST(Arena, ReloadsAndCopiesInPlayReuseTheirMemory) {
    if (!arena::GetStats().pooled) GTEST_SKIP() << "sanitizer builds use the plain heap";
    std::vector<std::unique_ptr<GameObject>> kept = MakeLevel(200);  // outlives every level
    size_t afterFirst = 0;
    for (int load = 0; load < 20; ++load) {
        std::vector<std::unique_ptr<GameObject>> level = MakeLevel(3000);
        // Copies come and go while the level plays, in no particular order.
        for (int frame = 0; frame < 50; ++frame) {
            for (int k = 0; k < 40; ++k) {
                const size_t i = (size_t(frame) * 7919 + size_t(k) * 104729) % level.size();
                level[i] = std::make_unique<GameObject>("copy");
                level[i]->AddComponent<Part>();
            }
        }
        if (load % 2) std::reverse(level.begin(), level.end());
        level.clear();
        if (load == 0) afterFirst = arena::GetStats().chunks;
    }
    EXPECT_EQ(arena::GetStats().chunks, afterFirst);
    EXPECT_EQ(kept[0]->GetComponent<Part>()->value, 7);
}
