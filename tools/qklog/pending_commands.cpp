/*
 * Defines LogStatsCommand to return 2 at once and do nothing else.
 */
#include "commands.h"
int LogStatsCommand(const Args&) { return 2; }
