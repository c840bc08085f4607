// Heap allocations made by the platform tests so far (every operator new form
// the tests' binary uses is counted).
#pragma once

long pd_test_allocations();
