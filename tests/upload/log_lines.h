#pragma once
// The log-line helpers now live in support/log_lines.h; this name stays for
// the tests that still include it.
#include "support/log_lines.h"
