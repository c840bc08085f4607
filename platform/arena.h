// Where scene objects and components live: blocks carved in the order they are
// asked for from large chunks, so a level's objects and their components lie
// together as the level makes them, whatever earlier loads left behind.
#pragma once
#include <cstddef>

namespace pd::arena {

// A block of at least `size` bytes, aligned to `align` (a power of two, at
// most 64). Never null: failure throws std::bad_alloc as operator new does.
void* Allocate(std::size_t size, std::size_t align);
// Gives back a block with the size and alignment it was asked for with.
void Free(void* block, std::size_t size, std::size_t align) noexcept;

// While one lives, blocks are carved apart from the level's: for what is
// made during a level's load but outlives it (templates, data assets).
class LongLived {
public:
    LongLived();
    ~LongLived();
    LongLived(const LongLived&) = delete;
    LongLived& operator=(const LongLived&) = delete;
};

struct Stats {
    std::size_t chunks = 0;  // chunks taken from the heap so far (never given back)
    std::size_t blocks = 0;  // blocks handed out and not yet given back
    bool pooled = false;     // false: every block goes to the plain heap (sanitizer builds)
};
Stats GetStats();

}  // namespace pd::arena
