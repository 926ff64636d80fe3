// pause.h - the pause used by every loop of the program.
//
// On Windows: timeBeginPeriod(1), Sleep(ms), timeEndPeriod(1), so that the
// system timer runs at 1 ms for the length of the pause only. On POSIX a
// nanosleep resumed after signals; on Linux the calling thread's own timer
// slack is narrowed to 20 us at its first pause and left so, so that a 1 ms
// pause lasts about 1 ms.
#pragma once

#include <cstdint>

void pauseMilliseconds(uint32_t milliseconds);
