// libFuzzer target: bytes from a client as plm-server takes them. The
// input goes to a session over the built-in configuration in deliveries of
// varying size; the replies are drained. Any crash, overflow or
// out-of-bounds access is a bug.

#include "Config.h"
#include "Session.h"
#include "Traffic.h"
#include "Wire.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static Traffic traffic(builtInConfig(), 1, 1700000000);
    if (size == 0)
        return 0;
    std::size_t step = 1 + data[0] % 32;
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    std::size_t left = size - 1;

    // The request text alone, as the parser sees a frame's payload.
    plmwire::parseRequest(std::string_view(bytes, std::min<std::size_t>(left, 80)));

    Session session(traffic);
    for (std::size_t at = 0; at < left; at += step) {
        bool alive = session.receive(bytes + at, std::min(step, left - at));
        while (session.pendingBytes() > 0)
            session.consume(session.front().size());
        if (!alive)
            break;
    }
    return 0;
}
