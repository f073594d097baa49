#pragma once

// A logic unit of the scratch tree.
int Twice(int n);
