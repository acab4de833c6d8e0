/*
 * Turns structs into little-endian payloads and back, and cuts a received byte stream into frames.
 * A sender passes an encoder's result to encodeFrame(); a receiver feeds FrameReader::append(),
 * calls next() until it stops giving frames, and picks the decoder by frame type. Decoders read
 * through Cursor, whose failure flag sticks, so several fields can be read before one check.
 * Statistics carry no names and can only be decoded against the firstCourse table of a group list
 * decoded earlier. Requests are plain text and have their own strict parser.
 */
#include "Wire.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace plmwire {

namespace {

constexpr char Magic[3] = {'P', 'L', 'M'};

// The largest payload a frame of this type may carry towards this end; no
// value when the type is not sent that way.
std::optional<std::uint32_t> payloadBound(Direction direction, std::uint8_t type)
{
    if (direction == Direction::ToServer) {
        // The type byte comes unchecked from the stream. Casting an unknown number is harmless
        // because the enum has a fixed underlying type, and it ends in the default case.
        switch (static_cast<FrameType>(type)) {
        case FrameType::Hello: return 0;
        case FrameType::Request: return static_cast<std::uint32_t>(MaxRequestBytes);
        default: return std::nullopt;
        }
    }
    switch (static_cast<FrameType>(type)) {
    case FrameType::Welcome: return 0;
    case FrameType::Groups:
    case FrameType::Statistics: return MaxPayload;
    // Group, course and text length take 4 bytes each, hence 12; a NoRules payload stops after the
    // first two, hence 8.
    case FrameType::Rules: return static_cast<std::uint32_t>(12 + MaxRulesBytes);
    case FrameType::NoRules: return 8;
    default: return std::nullopt;
    }
}

void putU16(std::string &out, std::uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void putU32(std::string &out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void putU64(std::string &out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void putText(std::string &out, std::string_view text)
{
    // The length field has 16 bits, and Cursor::name() refuses anything above MaxNameBytes, so
    // callers must keep names within that bound.
    putU16(out, static_cast<std::uint16_t>(text.size()));
    out.append(text);
}

// Reads little-endian fields from a payload; any read past the end turns
// the whole reader bad, and every later read gives 0.
class Cursor {
public:
    explicit Cursor(std::string_view data) : data_(data) {}

    bool ok() const { return ok_; }
    // False after a failed read too, so a decoder that ends with this check also catches every
    // earlier failure.
    bool atEnd() const { return ok_ && pos_ == data_.size(); }
    std::size_t left() const { return ok_ ? data_.size() - pos_ : 0; }

    std::uint64_t number(int bytes)
    {
        if (!take(static_cast<std::size_t>(bytes)))
            return 0;
        std::uint64_t v = 0;
        // take() has already moved pos_ past the field, so the bytes lie just behind it. Going
        // from the last byte down makes the first one lowest: 34 12 (hex) gives 0x12, then 0x1234.
        for (int i = bytes - 1; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(data_[pos_ - bytes + i]);
        return v;
    }
    std::uint16_t u16() { return static_cast<std::uint16_t>(number(2)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(number(4)); }
    std::uint64_t u64() { return number(8); }

    // A text of n bytes without NUL characters.
    std::string_view bytes(std::size_t n)
    {
        if (!take(n))
            return {};
        // A NUL inside would cut the text short for users of NUL-terminated strings, so it counts
        // as a broken payload. The view is still returned then; callers must look at ok().
        std::string_view s = data_.substr(pos_ - n, n);
        if (s.find('\0') != std::string_view::npos)
            ok_ = false;
        return s;
    }

    // A name: 16-bit length, at most MaxNameBytes, then the bytes.
    bool name(std::string &out)
    {
        std::size_t n = u16();
        // Once ok_ is false, bytes() takes nothing, and out keeps its old value.
        if (n > MaxNameBytes)
            ok_ = false;
        std::string_view s = bytes(n);
        if (!ok_)
            return false;
        out.assign(s);
        return true;
    }

private:
    bool take(std::size_t n)
    {
        // pos_ never exceeds the size, so the subtraction cannot wrap, whereas pos_ + n could
        // overflow for a huge n.
        if (!ok_ || n > data_.size() - pos_) {
            ok_ = false;
            return false;
        }
        pos_ += n;
        return true;
    }

    std::string_view data_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

} // namespace

std::string encodeFrame(FrameType type, std::string_view payload)
{
    std::string out;
    out.reserve(HeaderSize + payload.size());
    out.append(Magic, 3);
    out.push_back(static_cast<char>(Version));
    out.push_back(static_cast<char>(type));
    // The reserved bytes must be zero or next() refuses the frame. The header adds up to
    // HeaderSize: 3 magic + 1 version + 1 type + 3 reserved + 4 length = 12.
    out.append(3, '\0');
    putU32(out, static_cast<std::uint32_t>(payload.size()));
    out.append(payload);
    return out;
}

std::chrono::steady_clock::time_point frameDeadline(std::chrono::milliseconds timeout,
                                                    std::chrono::steady_clock::time_point firstByte,
                                                    std::chrono::steady_clock::time_point lastByte,
                                                    std::size_t bytesSoFar)
{
    // With a timeout of 5 s and 10240 bytes so far, the allowance is 10 s. If the first byte came
    // at 0 s and the last at 12 s, the limits are 17 s for silence and 15 s for rate, so the frame
    // is overdue at 15 s.
    const std::chrono::milliseconds allowance(static_cast<std::int64_t>(bytesSoFar) * 1000 / MinFrameRate);
    return std::min(lastByte + timeout, firstByte + timeout + allowance);
}

FrameReader::FrameReader(Direction direction) : direction_(direction) {}

void FrameReader::append(const char *data, std::size_t size)
{
    // After an error the input is dropped, so a broken connection cannot make the buffer grow.
    if (failed_ || size == 0)
        return;
    // Consumed bytes are erased only once they make up about half the buffer. Each erase then
    // moves roughly no more bytes than were consumed, which keeps many small frames in one large
    // buffer cheap.
    if (offset_ > 0 && offset_ >= buffer_.size() / 2) {
        buffer_.erase(0, offset_);
        offset_ = 0;
    }
    buffer_.append(data, size);
}

FrameReader::Result FrameReader::next(Frame &frame)
{
    if (failed_)
        return Result::Error;
    std::string_view rest(buffer_);
    rest.remove_prefix(offset_);
    if (rest.size() < HeaderSize)
        return Result::Incomplete;
    // The header is judged as soon as its 12 bytes are there, so an excessive length is refused
    // before any of its payload is collected.
    Cursor header(rest.substr(0, HeaderSize));
    std::string_view magic = header.bytes(3);
    std::uint8_t version = static_cast<std::uint8_t>(header.number(1));
    std::uint8_t type = static_cast<std::uint8_t>(header.number(1));
    std::uint32_t reserved = static_cast<std::uint32_t>(header.number(3));
    std::uint32_t length = header.u32();
    std::optional<std::uint32_t> bound = payloadBound(direction_, type);
    if (!header.ok() || magic != std::string_view(Magic, 3) || version != Version || reserved != 0
        || !bound || length > *bound) {
        // After a bad header the start of the next frame is unknown, so the reader cannot resume
        // and stays failed.
        failed_ = true;
        buffer_.clear();
        offset_ = 0;
        return Result::Error;
    }
    // rest holds at least HeaderSize bytes here, so the subtraction cannot wrap. Nothing is
    // consumed, and the header is parsed again on the next call.
    if (rest.size() - HeaderSize < length)
        return Result::Incomplete;
    frame.type = static_cast<FrameType>(type);
    // The payload must be copied before the buffer is cleared below, because rest points into it.
    frame.payload.assign(rest.substr(HeaderSize, length));
    offset_ += HeaderSize + length;
    if (offset_ == buffer_.size()) {
        buffer_.clear();
        offset_ = 0;
    }
    return Result::Frame;
}

std::string encodeGroups(const GroupList &list)
{
    std::string out;
    putU64(out, list.periodStart);
    putU64(out, list.periodEnd);
    // firstCourse must hold one entry more than groupNames, since the loop reads firstCourse[g +
    // 1] for the last group.
    putU32(out, list.groupCount());
    for (std::uint32_t g = 0; g < list.groupCount(); ++g) {
        putText(out, list.groupNames[g]);
        putU32(out, list.courseCount(g));
        for (std::uint32_t c = list.firstCourse[g]; c < list.firstCourse[g + 1]; ++c)
            putText(out, list.courseNames[c]);
    }
    return out;
}

bool decodeGroups(std::string_view payload, GroupList &list)
{
    Cursor in(payload);
    // Everything is decoded into a local list, so the caller's list stays unchanged when the
    // payload is refused.
    GroupList result;
    result.periodStart = in.u64();
    result.periodEnd = in.u64();
    std::uint32_t groups = in.u32();
    if (!in.ok() || groups > MaxGroups)
        return false;
    // Each group takes at least 6 bytes, each course at least 2: counts that
    // the payload cannot hold are refused before anything is reserved.
    if (groups > in.left() / 6)
        return false;
    result.groupNames.resize(groups);
    // firstCourse already starts with a 0, and each group appends its end: course counts 2, 0, 3
    // give 0, 2, 2, 5.
    result.firstCourse.reserve(groups + 1);
    for (std::uint32_t g = 0; g < groups; ++g) {
        if (!in.name(result.groupNames[g]))
            return false;
        std::uint32_t courses = in.u32();
        // The number of names so far never exceeds MaxCourses, so the subtraction cannot wrap.
        // Both limits are tested before the resize below allocates anything.
        if (!in.ok() || courses > MaxCourses - result.courseNames.size() || courses > in.left() / 2)
            return false;
        std::size_t first = result.courseNames.size();
        result.courseNames.resize(first + courses);
        for (std::uint32_t c = 0; c < courses; ++c) {
            if (!in.name(result.courseNames[first + c]))
                return false;
        }
        result.firstCourse.push_back(static_cast<std::uint32_t>(result.courseNames.size()));
    }
    if (!in.atEnd())
        return false;
    list = std::move(result);
    return true;
}

std::string encodeStatistics(const Statistics &stats, const std::vector<std::uint32_t> &firstCourse)
{
    std::string out;
    // firstCourse must not be empty, or the subtraction would wrap; an empty group list still has
    // its single 0.
    std::uint32_t groups = static_cast<std::uint32_t>(firstCourse.size() - 1);
    out.reserve(20 + 4 * groups + 24 * stats.courses.size());
    putU64(out, stats.periodStart);
    putU64(out, stats.periodEnd);
    putU32(out, groups);
    for (std::uint32_t g = 0; g < groups; ++g) {
        putU32(out, firstCourse[g + 1] - firstCourse[g]);
        for (std::uint32_t c = firstCourse[g]; c < firstCourse[g + 1]; ++c) {
            const CourseFigures &f = stats.courses[c];
            putU64(out, f.sent);
            putU64(out, f.received);
            putU32(out, static_cast<std::uint32_t>(f.sendSpeed));
            putU32(out, static_cast<std::uint32_t>(f.receiveSpeed));
        }
    }
    return out;
}

bool decodeStatistics(std::string_view payload, const std::vector<std::uint32_t> &firstCourse,
                      Statistics &stats)
{
    Cursor in(payload);
    std::uint64_t start = in.u64();
    std::uint64_t end = in.u64();
    std::uint32_t groups = in.u32();
    // The empty test has to come before size() - 1.
    if (!in.ok() || firstCourse.empty() || groups != firstCourse.size() - 1)
        return false;
    // For 2 groups with 3 courses in all, 4 * 2 + 24 * 3 = 80 bytes must follow the 20 already
    // read.
    std::size_t total = firstCourse.back();
    // The whole size is known from the shape: check it once, then read.
    if (in.left() != 4ull * groups + 24ull * total)
        return false;
    // From here on the caller's object is written directly, so after a later false its contents
    // may be partly new and must not be used.
    stats.periodStart = start;
    stats.periodEnd = end;
    stats.courses.resize(total);
    for (std::uint32_t g = 0; g < groups; ++g) {
        // The size check cannot tell course counts 2, 1 from 1, 2; without this test figures would
        // land on the wrong courses.
        if (in.u32() != firstCourse[g + 1] - firstCourse[g])
            return false;
        for (std::uint32_t c = firstCourse[g]; c < firstCourse[g + 1]; ++c) {
            CourseFigures &f = stats.courses[c];
            f.sent = in.u64();
            f.received = in.u64();
            f.sendSpeed = static_cast<std::int32_t>(in.u32());
            f.receiveSpeed = static_cast<std::int32_t>(in.u32());
        }
    }
    return in.atEnd();
}

std::string encodeRules(const RulesReply &reply)
{
    std::string out;
    putU32(out, reply.group);
    putU32(out, reply.course);
    if (reply.present) {
        // A longer text is shortened rather than refused, because decodeRules() rejects anything
        // above MaxRulesBytes.
        std::size_t n = utf8Prefix(reply.text, MaxRulesBytes);
        putU32(out, static_cast<std::uint32_t>(n));
        out.append(reply.text, 0, n);
    }
    return out;
}

bool decodeRules(std::string_view payload, bool present, RulesReply &reply)
{
    Cursor in(payload);
    RulesReply result;
    result.group = in.u32();
    result.course = in.u32();
    result.present = present;
    if (present) {
        std::uint32_t n = in.u32();
        if (!in.ok() || n > MaxRulesBytes)
            return false;
        // bytes() gives an empty text when n runs past the end; the atEnd() check below then
        // refuses the reply.
        result.text.assign(in.bytes(n));
    }
    if (!in.atEnd())
        return false;
    reply = std::move(result);
    return true;
}

namespace {

bool parseIndex(std::string_view text, std::uint32_t &value)
{
    // Leading zeros are refused, so each index has one spelling: "0" passes, "007" does not. Ten
    // digits are enough for the largest 32-bit value.
    if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0'))
        return false;
    for (char ch : text) {
        if (ch < '0' || ch > '9')
            return false;
    }
    // Ten digits can still be too large: "9999999999" gets this far and is refused through ec.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

} // namespace

std::optional<Request> parseRequest(std::string_view text)
{
    if (text == "STAT")
        return Request{};
    constexpr std::string_view Prefix = "RULE ";
    if (text.size() > MaxRequestBytes || text.substr(0, Prefix.size()) != Prefix)
        return std::nullopt;
    std::string_view rest = text.substr(Prefix.size());
    std::size_t blank = rest.find(' ');
    if (blank == std::string_view::npos)
        return std::nullopt;
    Request r;
    r.kind = Request::Kind::Rules;
    // A second blank or trailing characters end up in the course part, where parseIndex() refuses
    // them as non-digits.
    if (!parseIndex(rest.substr(0, blank), r.group) || !parseIndex(rest.substr(blank + 1), r.course))
        return std::nullopt;
    return r;
}

std::string rulesRequest(std::uint32_t group, std::uint32_t course)
{
    // std::to_string writes no leading zeros, so parseRequest() accepts the result. The longest
    // has 5 + 10 + 1 + 10 = 26 characters, well under MaxRequestBytes.
    return "RULE " + std::to_string(group) + " " + std::to_string(course);
}

std::size_t utf8Prefix(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text.size();
    // text[n] is the first byte left out and exists because the text is longer than maxBytes. For
    // "aé" (61 C3 A9) cut to 2, text[2] is a continuation byte, so n drops to 1 and only "a"
    // remains.
    std::size_t n = maxBytes;
    // Step back over continuation bytes to the start of the cut character.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

} // namespace plmwire
