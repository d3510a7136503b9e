#pragma once

// QUORVELLE_ASAN is defined in a build with AddressSanitizer (gcc and clang say so differently).
#if defined(__SANITIZE_ADDRESS__)
#define QUORVELLE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVELLE_ASAN 1
#endif
#endif
