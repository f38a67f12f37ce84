#pragma once
// The throwaway PostgreSQL server of the test run (tests/support/
// pg_server.sh, started once before the tests that need it and stopped
// after them, as a CTest fixture), and a database of a test's own on it.
#include <string>

namespace tq_test {

// The server's url, or "" when the run has none (then GTEST_SKIP with
// pg_missing()).
std::string pg_url();

// Why there is no server.
std::string pg_missing();

// A new, empty database on the server; its url ("" when it could not be
// made: the reason in `error`).
std::string pg_new_database(std::string* error);

// Runs `sql` on the database at `url`. Returns "" when it succeeded, else
// the server's message.
std::string pg_exec(const std::string& url, const std::string& sql);

// The first value of the first row `sql` gives ("" when none).
std::string pg_value(const std::string& url, const std::string& sql);

// The state folder of the run's server (for pg_server.sh pause/resume).
std::string pg_state();

// pg_server.sh ACTION STATE; its exit status.
int pg_server(const std::string& action, const std::string& state);

}  // namespace tq_test
