#pragma once

// Whether the tests run under AddressSanitizer, whose allocator reserves terabytes of address space and
// touches shadow memory of its own: address-space limits and counts of fresh pages mean nothing there.
namespace kovra_test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

} // namespace kovra_test
