#pragma once
// Whether this code is built with AddressSanitizer or ThreadSanitizer, whose
// runtimes own the crash signals and intercept sigaction (GCC and Clang).
namespace CrashDump {

#if defined(__has_feature)
#define VX_CRASH_HAS_FEATURE(feature) __has_feature(feature)
#else
#define VX_CRASH_HAS_FEATURE(feature) 0
#endif

#if defined(__SANITIZE_THREAD__) || VX_CRASH_HAS_FEATURE(thread_sanitizer)
// ThreadSanitizer alone (its runtime changes the timing of faulting threads).
constexpr bool kThreadSanitizerBuild = true;
#else
constexpr bool kThreadSanitizerBuild = false;
#endif

#if defined(__SANITIZE_ADDRESS__) || VX_CRASH_HAS_FEATURE(address_sanitizer)
constexpr bool kSanitizerBuild = true;
#else
constexpr bool kSanitizerBuild = kThreadSanitizerBuild;
#endif

#undef VX_CRASH_HAS_FEATURE

} // namespace CrashDump
