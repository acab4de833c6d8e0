// The request texts the link sends to the server on its own, as
// NUL-terminated constants for the protocol library.
#pragma once

// The statistics request.
extern const char StatisticsRequest[];
