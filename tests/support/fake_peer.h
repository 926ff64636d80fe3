// fake_peer.h - a fake FlightGear telnet property server for the tests of
// the FlightGear source: a TCP listener on 127.0.0.1 whose accepted
// connection the test drives by hand, from the test's own thread, without
// blocking, and FlightGear's answers as its prompt mode words them.
//
//   fake_peer.cpp               the answers (portable)
//   posix/fake_peer_posix.cpp   BSD sockets
//   win32/fake_peer_win32.cpp   Winsock 2 (under Wine in the cross build)
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

// A fake FlightGear's properties: path (as asked) -> value text.
using FakeProperties = std::map<std::string, std::string>;

// Receiver nav[0] on the ILS 300 m left of the course: TO, locNeedle 123,
// gsNeedle -10, course 298, GS flag shown, panel lights on.
FakeProperties fakeIlsProperties();
// FlightGear's answer to "get PATH" in prompt mode, with the prompt that
// follows each command: "PATH = 'VALUE' (TYPE)\r\n/> "; an unknown path
// answers '' (unknown).
std::string fakeAnswer(const FakeProperties& properties, const std::string& path);
// The answers to the "get" lines in heard (CR LF lines), in their order; the
// lines taken are removed from heard, a partial last line is left.
std::string fakeAnswersTo(const FakeProperties& properties, std::string* heard);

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
