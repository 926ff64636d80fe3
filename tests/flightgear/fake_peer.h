// fake_peer.h - a stand-in for FlightGear's telnet property server in the
// driver tests: a TCP listener on 127.0.0.1 whose accepted connection the
// test drives by hand, from the test's own thread, without blocking.
//
//   posix/fake_peer_posix.cpp   BSD sockets
//   win32/fake_peer_win32.cpp   Winsock 2 (under Wine in the cross build)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The answers to the driver's opening gets, in the value table's order, for
// a receiver on the ILS 300 m left of the course: TO, locNeedle 123,
// gsNeedle -10, course 298, GS flag shown, panel lights on.
inline constexpr char fakeOpeningAnswers[] =
    "true\r\ntrue\r\ntrue\r\ntrue\r\nfalse\r\n0.9713018411\r\n"
    "0.07775019713\r\ntrue\r\ntrue\r\n298\r\n0.6\r\n";

struct FakePeer; // one listener and at most one accepted connection

// Listens on an ephemeral loopback port; null on failure.
FakePeer* startFakePeer();
uint16_t fakePeerPort(const FakePeer* peer);
// Accepts a waiting connection if there is one; true while one is held.
bool acceptFakePeer(FakePeer* peer);
// Appends what the client sent since the last call to *text.
void readFakePeer(FakePeer* peer, std::string* text);
// Sends as much of bytes as the socket takes now; returns how much.
size_t writeFakePeer(FakePeer* peer, const char* bytes, size_t n);
// Closes the accepted connection (as FlightGear does on quit).
void hangUpFakePeer(FakePeer* peer);
// Closes everything; the port refuses connections afterwards.
void stopFakePeer(FakePeer* peer);
