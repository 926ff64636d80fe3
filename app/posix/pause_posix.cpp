// pause_posix.cpp - pauseMilliseconds as a plain sleep, resumed after signals.
//
// As the Windows pause raises the timer resolution so that the link's 1 ms
// pause lasts about 1 ms, this one narrows the calling thread's timer slack
// (Linux: 50 us by default) to 20 us. The slack is the thread's own, unlike
// the Windows timer resolution, which is the whole system's: it is narrowed
// at the thread's first pause and left so, which spares two system calls a
// pause (a thread of the gauge pauses up to a thousand times a second) and
// leaves the rest of the system as it was. A narrower slack buys little more
// rate for dearer wake-ups.
#include "app/pause.h"

#include <cerrno>
#include <ctime>

#if defined(__linux__)
#include <sys/prctl.h>
#endif

void pauseMilliseconds(uint32_t milliseconds) {
#if defined(__linux__)
    thread_local bool slackNarrowed = false;
    if (!slackNarrowed) {
        prctl(PR_SET_TIMERSLACK, 20000UL, 0, 0, 0);
        slackNarrowed = true;
    }
#endif
    timespec left{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}
