// How much slower the program's own code runs in a build with AddressSanitizer (the
// sanitized test run) than in a plain build. Only bounds that time the program's own work
// on its GUI thread may be stretched by it, never those of the machine's load, of outside
// programs or of what a user waits for. Measured on the road test: the recording bar's
// second is painted 0-4 ms after its tick in a plain build, 1-22 ms in the sanitized suite
// (two whole runs at -j8).
#pragma once

namespace OvTest {

#if defined(__SANITIZE_ADDRESS__)
constexpr double kSanitizerSlowdown = 4;
#else
constexpr double kSanitizerSlowdown = 1;
#endif

} // namespace OvTest
