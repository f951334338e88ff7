#pragma once
// Whether this code is built with AddressSanitizer or ThreadSanitizer, whose
// runtimes own the crash signals and intercept sigaction (GCC and Clang).
namespace CrashDump {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitizerBuild = true;
#else
constexpr bool kSanitizerBuild = false;
#endif
#else
constexpr bool kSanitizerBuild = false;
#endif

} // namespace CrashDump
