/*
 * Runs the tests with PeerEnvironment registered, which googletest then owns and deletes.
 */
#include <gtest/gtest.h>

#include "PeerEnvironment.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new bedwise::peer::PeerEnvironment);
  return RUN_ALL_TESTS();
}
