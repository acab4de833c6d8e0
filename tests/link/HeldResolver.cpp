#include "HeldResolver.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string_view>

#include <dlfcn.h>
#include <netdb.h>

namespace {

std::mutex g_mutex;
std::condition_variable g_released;
int g_held = 0;
bool g_holding = false;

bool isHeldName(const char *node)
{
    constexpr std::string_view Suffix = ".held.test";
    if (!node)
        return false;
    std::string_view name(node);
    return name.size() > Suffix.size() && name.substr(name.size() - Suffix.size()) == Suffix;
}

} // namespace

HeldResolver::HeldResolver()
{
    std::lock_guard lock(g_mutex);
    g_holding = true;
}

HeldResolver::~HeldResolver()
{
    std::unique_lock lock(g_mutex);
    g_holding = false;
    g_released.notify_all();
    // The held lookups end on their helper threads: wait, so none is still
    // inside this program's code when the test moves on.
    g_released.wait(lock, [] { return g_held == 0; });
}

int HeldResolver::Held()
{
    std::lock_guard lock(g_mutex);
    return g_held;
}

extern "C" int getaddrinfo(const char *node, const char *service, const struct addrinfo *hints,
                           struct addrinfo **res)
{
    // A numeric lookup never asks a resolver: a name is not a number.
    if (isHeldName(node) && hints && (hints->ai_flags & AI_NUMERICHOST))
        return EAI_NONAME;
    if (isHeldName(node)) {
        std::unique_lock lock(g_mutex);
        ++g_held;
        g_released.wait(lock, [] { return !g_holding; });
        --g_held;
        g_released.notify_all();
        return EAI_NONAME;
    }
    using Function = int (*)(const char *, const char *, const struct addrinfo *, struct addrinfo **);
    static const auto system = reinterpret_cast<Function>(::dlsym(RTLD_NEXT, "getaddrinfo"));
    return system(node, service, hints, res);
}
