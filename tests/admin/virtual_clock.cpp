// The station exchanges of these tests run on the link's virtual clock, as the link's own
// tests do: the same clock, built into this binary too.
#include "../link/virtual_clock.cpp"
