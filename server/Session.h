// The protocol with one client, without the socket: bytes from the client
// go in, the frames for it come out. A client first sends Hello and gets
// Welcome and the group list; then each request gets its reply. Anything
// else (a broken frame, a frame before Hello, a second Hello, an unknown
// request) breaks the protocol: receive() returns false, says why in
// error(), and the client is to be dropped.
#pragma once

#include "Traffic.h"
#include "Wire.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <string>

class Session {
public:
    explicit Session(Traffic &traffic);

    bool receive(const char *data, std::size_t size);
    const std::string &error() const { return error_; }

    // The output: pendingBytes() in order, front() being the next piece.
    std::size_t pendingBytes() const { return pending_; }
    std::string_view front() const;
    void consume(std::size_t n);

private:
    bool handle(const plmwire::Frame &frame);
    void queue(std::shared_ptr<const std::string> data);
    bool broken(std::string reason);

    Traffic &traffic_;
    plmwire::FrameReader reader_{plmwire::Direction::ToServer};
    bool greeted_ = false;
    std::string error_;
    std::deque<std::shared_ptr<const std::string>> out_;
    std::size_t offset_ = 0; // into out_.front()
    std::size_t pending_ = 0;
};
