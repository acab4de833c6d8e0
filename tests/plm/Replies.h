// Waiting for a reply of libplm the way a link thread polls for it.
#pragma once

#include "Plm.h"

// Polls PlmReceive until a reply of the wanted kind: 0 when it came, the
// error code when one came first, 1 when nothing came within ms.
int32_t waitForReply(PlmHandle h, int32_t wanted, int ms = 5000);
