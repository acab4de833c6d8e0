#include "Session.h"

Session::Session(Traffic &traffic) : traffic_(traffic) {}

bool Session::receive(const char *data, std::size_t size)
{
    if (!error_.empty())
        return false;
    reader_.append(data, size);
    return answer();
}

bool Session::resume()
{
    if (!error_.empty())
        return false;
    return !held_ || answer();
}

bool Session::answer()
{
    held_ = false;
    plmwire::Frame frame;
    while (true) {
        if (pending_ >= OutputBound) {
            held_ = reader_.hasPartial();
            return true;
        }
        switch (reader_.next(frame)) {
        case plmwire::FrameReader::Result::Incomplete: return true;
        case plmwire::FrameReader::Result::Error: return broken("broken frame header");
        case plmwire::FrameReader::Result::Frame:
            if (!handle(frame))
                return false;
            break;
        }
    }
}

bool Session::handle(const plmwire::Frame &frame)
{
    if (frame.type == plmwire::FrameType::Hello) {
        if (greeted_)
            return broken("second hello");
        greeted_ = true;
        queue(std::make_shared<const std::string>(plmwire::encodeFrame(plmwire::FrameType::Welcome, {})));
        queue(traffic_.groupsFrame());
        return true;
    }
    if (!greeted_)
        return broken("request before hello");
    auto request = plmwire::parseRequest(frame.payload);
    if (!request)
        return broken("unknown request");
    if (request->kind == plmwire::Request::Kind::Statistics)
        queue(traffic_.statisticsFrame());
    else
        queue(std::make_shared<const std::string>(traffic_.rulesFrame(request->group, request->course)));
    return true;
}

// Shares the frame instead of copying it, and keeps it alive after Traffic has let go of it.
void Session::queue(std::shared_ptr<const std::string> data)
{
    pending_ += data->size();
    out_.push_back(std::move(data));
}

bool Session::broken(std::string reason)
{
    error_ = std::move(reason);
    return false;
}

std::string_view Session::front() const
{
    if (out_.empty())
        return {};
    return std::string_view(*out_.front()).substr(offset_);
}

// With frames of 10 and 20 bytes and offset_ 4, consume(10) takes 6, removes the first frame and
// leaves offset_ at 4 in the second.
void Session::consume(std::size_t n)
{
    while (n > 0 && !out_.empty()) {
        std::size_t left = out_.front()->size() - offset_;
        std::size_t take = std::min(n, left);
        offset_ += take;
        pending_ -= take;
        n -= take;
        if (offset_ == out_.front()->size()) {
            out_.pop_front();
            offset_ = 0;
        }
    }
}
