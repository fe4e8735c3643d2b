// Whether the program is built with a sanitizer that maps shadow memory
// (AddressSanitizer, ThreadSanitizer, MemorySanitizer): memory limits and
// the environment of the programs it starts take it into account.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORVANTO_SHADOW_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define ORVANTO_SHADOW_MEMORY 1
#endif
#endif
#ifndef ORVANTO_SHADOW_MEMORY
#define ORVANTO_SHADOW_MEMORY 0
#endif

inline constexpr bool kBuiltWithSanitizer = ORVANTO_SHADOW_MEMORY != 0;
