// Counts heap allocations in the bench executable, so a bench can report how
// many its loop made. Every operator new form goes through the counter.
#pragma once
#include <cstddef>

// Allocations made by this process so far.
size_t pd_bench_allocations();
