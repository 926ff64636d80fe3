// event_queue.h - the window events waiting for pollEvent, in the order in
// which they arose (portable; used by every display backend).
//
// The rule: an event equal to the newest one still waiting is not queued
// again, so a burst of moves between two polls is one move event, and a move
// followed by a close gives the move, then the close.
//
// Only the two events a window makes are queued: the move event and the close
// event. With equal neighbours merged, what waits is always an alternation of
// the two, so the queue keeps its oldest event and its length: exact for any
// number of events, in constant memory, with no bound to overflow and nothing
// dropped. Main thread only.
#pragma once

#include <cstdint>

struct WindowEventQueue {
    int oldest;       // the event handed out next; meaningless while waiting is 0
    uint64_t waiting; // number of events waiting
};

// Queues event by the rule above. Returns false, and queues nothing, for any
// code other than WindowEventMove and WindowEventClose.
bool queueWindowEvent(WindowEventQueue* queue, int event);
// Removes and returns the oldest waiting event; WindowEventNone when none waits.
int takeWindowEvent(WindowEventQueue* queue);
