#pragma once

namespace orvdex {

struct RunState;

// Writes the usage lines on standard error; returns -1.
int print_usage(const RunState& state);
void print_help();

} // namespace orvdex
