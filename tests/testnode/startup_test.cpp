// Starting a node where one already runs: the second must stop at once and say why, leaving the
// first one (and its port) alone.
#include "fixture.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace qav::test {
namespace {

TEST(Startup, ASecondNodeOnATakenPortStopsAndSaysThePortIsInUse) {
  Node first;
  std::string refusal;
  try {
    Node second({"--port", std::to_string(first.port())});
    FAIL() << "a second node listens on port " << first.port();
  } catch (const std::runtime_error& e) {
    refusal = e.what();
  }
  EXPECT_NE(refusal.find("the port is already in use"), std::string::npos) << refusal;
  // Every request still reaches the first node.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(first.get("/health").status, 200);
}

}  // namespace
}  // namespace qav::test
