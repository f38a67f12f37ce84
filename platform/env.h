#pragma once
// Environment lookup.

// The value of environment variable `name`, or nullptr when it is unset or
// empty. The text belongs to the environment; do not keep it across setenv.
const char* env_lookup(const char* name);
