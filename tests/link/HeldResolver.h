// A name resolver that never answers, for the program that links
// HeldResolver.cpp: it defines getaddrinfo, which the protocol library then
// calls in place of the system's. A name under ".held.test" is held (the
// call blocks, as with a resolver that does not answer) until the
// HeldResolver object goes, and then fails as unknown; every other name goes
// to the system's resolver.
#pragma once

class HeldResolver {
public:
    HeldResolver();
    ~HeldResolver(); // lets every held lookup go
    HeldResolver(const HeldResolver &) = delete;
    HeldResolver &operator=(const HeldResolver &) = delete;

    // Lookups being held right now.
    static int Held();
};
