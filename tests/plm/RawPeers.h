// Raw TCP peers of plm-server for tests and benchmarks: sockets that speak
// as much or as little of the protocol as the caller wants, and what it
// reads off the server process (its peak resident memory). Each function
// returns at once unless it says it waits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/types.h>

// A blocking socket connected to the server on loopback; -1 when the
// connect fails. A receiveBuffer above 0 is set before the connect, so the
// window the server sees stays that small.
int rawConnect(std::uint16_t port, int receiveBuffer = 0);

// Waits up to ms for the server to close the socket, reading and throwing
// away what it sends meanwhile.
bool closedByPeer(int fd, int ms = 2000);

// The server has closed (or reset) the connection; what it sent before
// may still wait unread.
bool hungUp(int fd);

// Raises this process's soft limit of open files to at least wanted (up to
// the hard limit); false, with the limits in why, when the hard limit is
// lower. Child processes started afterwards inherit it.
bool raiseFileLimit(std::size_t wanted, std::string &why);

// The peak resident memory of a process in kB (VmHWM), -1 when unknown.
long residentPeakKb(pid_t pid);
