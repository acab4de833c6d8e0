// The protocol with one client, without the socket: bytes from the client
// go in, the frames for it come out. A client first sends Hello and gets
// Welcome and the group list; then each request gets its reply. Anything
// else (a broken frame, a frame before Hello, a second Hello, an unknown
// request) breaks the protocol: receive() returns false, says why in
// error(), and the client is to be dropped.
//
// The output is bounded: once OutputBound bytes or more wait to go out,
// the frames that came are kept, unanswered, until the output has fallen
// below the bound again and resume() is called; meanwhile wantsInput() is
// false and nothing more is to be read from the client. So a client that
// sends requests without reading its replies holds at most OutputBound
// plus one reply, and what one read brought.
#pragma once

#include "Traffic.h"
#include "Wire.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <string>

class Session {
public:
    static constexpr std::size_t OutputBound = 64 * 1024;

    explicit Session(Traffic &traffic);

    bool receive(const char *data, std::size_t size);
    // Answers the frames kept while the output was at its bound; false
    // when one of them breaks the protocol, as receive().
    bool resume();
    const std::string &error() const { return error_; }

    // Hello has come.
    bool greeted() const { return greeted_; }
    // Bytes of a frame that has not come whole (0 while frames are kept).
    std::size_t partialBytes() const { return held_ ? 0 : reader_.partialBytes(); }
    bool wantsInput() const { return !held_; }

    // The output: pendingBytes() in order, front() being the next piece.
    std::size_t pendingBytes() const { return pending_; }
    std::string_view front() const;
    void consume(std::size_t n);

private:
    bool answer();
    bool handle(const plmwire::Frame &frame);
    void queue(std::shared_ptr<const std::string> data);
    bool broken(std::string reason);

    Traffic &traffic_;
    plmwire::FrameReader reader_{plmwire::Direction::ToServer};
    bool greeted_ = false;
    bool held_ = false; // frames may be kept in reader_, unanswered
    std::string error_;
    std::deque<std::shared_ptr<const std::string>> out_;
    std::size_t offset_ = 0; // into out_.front()
    std::size_t pending_ = 0;
};
