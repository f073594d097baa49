/*
 * Implements the doubling function declared in platform/Str.h for the scratch tree.
 */
#include "platform/Str.h"

// Returns 2 * n, so Twice(21) gives 42.
int Twice(int n) { return 2 * n; }
