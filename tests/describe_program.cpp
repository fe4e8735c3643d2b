// Points the tests that catalogue in this process at the build's archive
// reader, which does not lie beside the test program.
#include "services/archive_description.h"

namespace {

const bool kPointed = [] {
  UseDescribeProgram(ORVANTO_DESCRIBE_BINARY);
  return true;
}();

}  // namespace
