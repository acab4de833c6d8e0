/*
 * Defines the text that TClient::RequestStatistics hands to the library's PlmSend.
 */
#include "ClientConstants.h"

const char StatisticsRequest[] = "STAT";
