#pragma once
// The radsim program as a process of its own, for the tests that run a
// program of the suite against it: started on a --link path, stopped with
// SIGTERM, which makes it save the radio's memory into its image file.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace tq_test {

class RadsimProcess {
 public:
  RadsimProcess() = default;
  ~RadsimProcess() { stop(); }
  RadsimProcess(const RadsimProcess&) = delete;
  RadsimProcess& operator=(const RadsimProcess&) = delete;

  // Runs `bin_dir()/radsim options... --link link [--log log] image` with
  // its standard output on /dev/null and waits until the link is there.
  ::testing::AssertionResult start(const std::vector<std::string>& options, const std::string& link,
                                   const std::string& image, const std::string& log = "");

  // SIGTERM and the wait for it to end (its memory is then in the image
  // file); nothing when it does not run.
  void stop();

  bool running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

}  // namespace tq_test
