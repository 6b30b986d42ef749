/*
 * Keeps one process-wide handler in a file-local pointer; ReportBrokenTest passes the message to
 * it, or prints it to stderr and aborts when none is set.
 */
#include "platform/sim/broken_test.h"

#include <cstdio>
#include <cstdlib>

namespace platform::sim {
namespace {

BrokenTestHandler g_handler = nullptr;

}  // namespace

BrokenTestHandler SetBrokenTestHandler(BrokenTestHandler handler) {
  const BrokenTestHandler previous = g_handler;
  g_handler = handler;
  return previous;
}

void ReportBrokenTest(const std::string& what) {
  if (g_handler != nullptr) {
    g_handler(what);
    return;
  }
  std::fprintf(stderr, "broken test: %s\n", what.c_str());
  std::abort();
}

}  // namespace platform::sim
