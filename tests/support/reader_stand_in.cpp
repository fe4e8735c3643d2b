#include "support/reader_stand_in.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "services/reader_process.h"

CountingReader::CountingReader(const std::string& first_start) {
  char dir[] = "/tmp/orvanto-counting-reader-XXXXXX";
  dir_ = mkdtemp(dir) ? dir : "/tmp";
  const std::string script = dir_ + "/reader";
  // The reader runs with no environment: full paths, and the shell's own
  // words only.
  std::ofstream(script) << "#!/bin/sh\n"
                        << "echo >> '" << dir_ << "/starts'\n"
                        << "if [ ! -e '" << dir_ << "/first' ]; then\n"
                        << "  : > '" << dir_ << "/first'\n"
                        << "  " << (first_start.empty() ? ":" : first_start) << "\n"
                        << "fi\n"
                        << "exec '" << ORVANTO_DESCRIBE_BINARY << "' \"$@\"\n";
  chmod(script.c_str(), 0755);
  UseDescribeProgram(script);
}

CountingReader::~CountingReader() {
  UseDescribeProgram(ORVANTO_DESCRIBE_BINARY);
  std::filesystem::remove_all(dir_);
}

int CountingReader::Starts() const {
  std::ifstream starts(dir_ + "/starts");
  const std::string lines((std::istreambuf_iterator<char>(starts)), std::istreambuf_iterator<char>());
  int n = 0;
  for (char c : lines) n += c == '\n';
  return n;
}
