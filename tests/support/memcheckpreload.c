/* Preloaded into the test programs run under valgrind (tests/support/run-memcheck).
 *
 * libhwy (loaded through libavcodec and libjxl) measures its timer's resolution while it
 * is loaded, with RDTSCP. Valgrind tells the program the processor has that instruction,
 * but translates it only when the host's processor reports it too; under a hypervisor
 * that hides the bit the program dies of an illegal instruction before main. Valgrind
 * calls the function below in place of that measurement, which nothing here depends on.
 * Outside valgrind it is an unused function with an odd name: nothing calls it. */
#include <stdint.h>
#include <valgrind/valgrind.h>

/* Ticks between two back-to-back readings of the timer on a current x86-64 processor;
 * the library only sizes its benchmark loops with it. */
#define OV_TYPICAL_TIMER_RESOLUTION 32

uint64_t I_WRAP_SONAME_FNNAME_ZU(libhwyZdsoZa, _ZN3hwy8platform15TimerResolutionEv)(void);
uint64_t I_WRAP_SONAME_FNNAME_ZU(libhwyZdsoZa, _ZN3hwy8platform15TimerResolutionEv)(void)
{
    return OV_TYPICAL_TIMER_RESOLUTION;
}
