// Whether this build runs under the address sanitizer: our own pools step aside
// then, so it still sees a use after free.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define PD_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PD_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef PD_ADDRESS_SANITIZER
#define PD_ADDRESS_SANITIZER 0
#endif
