// event_queue.cpp - the window events waiting for pollEvent (see event_queue.h).
#include "display/event_queue.h"

#include "display/gauge_window.h"

namespace {

int otherEvent(int event) {
    return event == WindowEventMove ? WindowEventClose : WindowEventMove;
}

// The newest of an alternation that starts with oldest and has waiting events.
int newestEvent(const WindowEventQueue& q) {
    return q.waiting % 2 == 1 ? q.oldest : otherEvent(q.oldest);
}

} // namespace

bool queueWindowEvent(WindowEventQueue* queue, int event) {
    if (!queue || (event != WindowEventMove && event != WindowEventClose)) {
        return false;
    }
    if (queue->waiting == 0) {
        queue->oldest = event;
        queue->waiting = 1;
    } else if (newestEvent(*queue) != event) {
        ++queue->waiting;
    }
    return true;
}

int takeWindowEvent(WindowEventQueue* queue) {
    if (!queue || queue->waiting == 0) {
        return WindowEventNone;
    }
    const int event = queue->oldest;
    queue->oldest = otherEvent(event);
    --queue->waiting;
    return event;
}
