#include "platform/arena.h"

#include <cstdint>
#include <new>

#include "platform/sanitizer.h"

// Chunks of 256 KiB, each aligned to its size so a block finds its chunk from
// its address. A block is carved from the chunk in hand, in the order blocks
// are asked for; when that chunk is used up an empty chunk (one whose blocks
// all came back, as a level's do when the next one loads) is taken before any
// freed block, so a new level lies in order rather than scattered through the
// holes of the last one. What outlives levels (templates, data assets) is
// carved from chunks of its own, so it pins none of a level's. With no empty
// chunk a size class reuses its freed blocks, and only when it has none is a
// new chunk taken: memory stays within what each size class held at its most.
// Blocks come in classes 16 bytes apart (64
// apart for 64-byte aligned types) up to 2 KiB; larger ones, and every block
// under a sanitizer (so it still sees a use after free), go to the plain heap.
#define PD_ARENA_POOL (!PD_ADDRESS_SANITIZER)

namespace pd::arena {
namespace {

constexpr std::size_t kChunkBytes = 256 * 1024;
constexpr std::size_t kHeaderBytes = 64;  // the chunk's own record, then blocks
constexpr std::size_t kLargest = 2048;
constexpr std::size_t kStep = 16, kWideStep = 64;
constexpr std::size_t kClasses = kLargest / kStep, kWideClasses = kLargest / kWideStep;

// A freed block is on two lists: its size class's, to be reused, and its
// chunk's, so an emptied chunk can take all of its blocks off their classes.
struct FreeBlock {
    FreeBlock* prev;
    FreeBlock* next;
    FreeBlock* chunkPrev;
    FreeBlock* chunkNext;
    std::size_t cls;
};
constexpr std::size_t kSmallest = (sizeof(FreeBlock) + kStep - 1) / kStep * kStep;

struct Chunk {
    std::size_t live;  // blocks handed out and not given back
    FreeBlock* freed;
    Chunk* nextEmpty;
};
static_assert(sizeof(Chunk) <= kHeaderBytes);

// Plain data only, so objects destroyed after this file's statics still find it.
FreeBlock* g_classes[kClasses + kWideClasses];
Chunk* g_empty = nullptr;
// Where blocks are carved: one place for a level's objects, one for what outlives levels.
struct Carver {
    Chunk* chunk = nullptr;
    std::uintptr_t next = 0, end = 0;
};
Carver g_carvers[2];
int g_longLived = 0;
std::size_t g_chunks = 0, g_blocks = 0;

bool Pooled(std::size_t size, std::size_t align) { return PD_ARENA_POOL && size <= kLargest && align <= kWideStep; }

std::size_t ClassOf(std::size_t size, std::size_t align) {
    if (align > kStep) return kClasses + (size + kWideStep - 1) / kWideStep - 1;
    return (size < kSmallest ? kSmallest : size + kStep - 1) / kStep - 1;
}
std::size_t ClassBytes(std::size_t cls) {
    return cls < kClasses ? (cls + 1) * kStep : (cls - kClasses + 1) * kWideStep;
}

Chunk* ChunkOf(const void* block) {
    return reinterpret_cast<Chunk*>(reinterpret_cast<std::uintptr_t>(block) & ~(kChunkBytes - 1));
}

void Carve(Carver& k, Chunk* c) {
    k.chunk = c;
    k.next = reinterpret_cast<std::uintptr_t>(c) + kHeaderBytes;
    k.end = reinterpret_cast<std::uintptr_t>(c) + kChunkBytes;
}

void* FromCurrent(Carver& k, std::size_t bytes, std::size_t align) {
    if (!k.chunk) return nullptr;
    const std::uintptr_t at = (k.next + align - 1) & ~(align - 1);
    if (at + bytes > k.end) return nullptr;
    k.next = at + bytes;
    ++k.chunk->live;
    return reinterpret_cast<void*>(at);
}

void Unlink(FreeBlock* f, std::size_t cls) {
    (f->prev ? f->prev->next : g_classes[cls]) = f->next;
    if (f->next) f->next->prev = f->prev;
}

// Every block of the chunk is back: its freed blocks leave their classes and
// the chunk is carved afresh, next or once the chunk in hand is used up.
void Emptied(Chunk* c) {
    for (FreeBlock* f = c->freed; f;) {
        FreeBlock* after = f->chunkNext;
        Unlink(f, f->cls);
        f = after;
    }
    c->freed = nullptr;
    for (Carver& k : g_carvers)
        if (k.chunk == c) {
            Carve(k, c);
            return;
        }
    c->nextEmpty = g_empty;
    g_empty = c;
}

}  // namespace

void* Allocate(std::size_t size, std::size_t align) {
    ++g_blocks;
    if (!Pooled(size, align)) {
        if (align > __STDCPP_DEFAULT_NEW_ALIGNMENT__) return ::operator new (size, std::align_val_t{align});
        return ::operator new(size);
    }
    const std::size_t cls = ClassOf(size, align);
    const std::size_t bytes = ClassBytes(cls), blockAlign = cls < kClasses ? kStep : kWideStep;
    Carver& k = g_carvers[g_longLived > 0];
    if (void* p = FromCurrent(k, bytes, blockAlign)) return p;
    if (Chunk* c = g_empty) {
        g_empty = c->nextEmpty;
        Carve(k, c);
        return FromCurrent(k, bytes, blockAlign);
    }
    if (FreeBlock* f = g_classes[cls]) {
        Unlink(f, cls);
        Chunk* c = ChunkOf(f);
        (f->chunkPrev ? f->chunkPrev->chunkNext : c->freed) = f->chunkNext;
        if (f->chunkNext) f->chunkNext->chunkPrev = f->chunkPrev;
        ++c->live;
        return f;
    }
    auto* c = static_cast<Chunk*>(::operator new (kChunkBytes, std::align_val_t{kChunkBytes}));
    *c = Chunk{0, nullptr, nullptr};
    ++g_chunks;
    Carve(k, c);
    return FromCurrent(k, bytes, blockAlign);
}

void Free(void* block, std::size_t size, std::size_t align) noexcept {
    if (!block) return;
    --g_blocks;
    if (!Pooled(size, align)) {
        if (align > __STDCPP_DEFAULT_NEW_ALIGNMENT__) ::operator delete (block, std::align_val_t{align});
        else ::operator delete(block);
        return;
    }
    Chunk* c = ChunkOf(block);
    if (--c->live == 0) {
        Emptied(c);
        return;
    }
    const std::size_t cls = ClassOf(size, align);
    auto* f = static_cast<FreeBlock*>(block);
    f->cls = cls;
    f->prev = nullptr;
    f->next = g_classes[cls];
    if (f->next) f->next->prev = f;
    g_classes[cls] = f;
    f->chunkPrev = nullptr;
    f->chunkNext = c->freed;
    if (f->chunkNext) f->chunkNext->chunkPrev = f;
    c->freed = f;
}

LongLived::LongLived() { ++g_longLived; }
LongLived::~LongLived() { --g_longLived; }

Stats GetStats() { return {g_chunks, g_blocks, PD_ARENA_POOL != 0}; }

}  // namespace pd::arena
