// Three-way comparison for the qsort-style comparisons of the music subsystem.
#pragma once

inline int zetCompareInts(int a, int b) { return a < b ? -1 : (a > b ? 1 : 0); }
