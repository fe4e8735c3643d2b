// --test's help, made at compile time with the extensions of the table of
// archive formats, so that --help names exactly the formats --test reads.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "services/archive_formats.h"

namespace archive_help {

// --help's lines run from its help column (29, info_commands.cpp) to the
// 80th.
constexpr std::size_t kHelpWidth = 80 - 29;

// The help's lines, each of them wrapped at blanks to the help's width;
// its own line ends are kept.
constexpr std::string WrappedHelp(std::string_view text) {
  std::string wrapped;
  std::size_t line_start = 0;
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find_first_of(" \n", at), text.size());
    const std::string_view word = text.substr(at, end - at);
    const std::size_t line = wrapped.size() - line_start;
    if (line > 0 && line + 1 + word.size() > kHelpWidth) {
      wrapped += '\n';
      line_start = wrapped.size();
    } else if (line > 0) {
      wrapped += ' ';
    }
    wrapped += word;
    if (end < text.size() && text[end] == '\n') {
      wrapped += '\n';
      line_start = wrapped.size();
    }
    at = end + 1;
  }
  return wrapped;
}

// --test's help, naming the extensions of the table of formats.
constexpr std::string TestHelp() {
  return WrappedHelp("read every archive through whole with its checksums\n(" + TestedExtensionsText() +
                     ") and report damaged-archive, encrypted\nand not-an-archive; exit 1 when any is found");
}
constexpr std::size_t kTestHelpSize = TestHelp().size() + 1;
constexpr std::array<char, kTestHelpSize> kTestHelp = [] {
  std::array<char, kTestHelpSize> text{};
  const std::string help = TestHelp();
  std::copy(help.begin(), help.end(), text.begin());
  return text;
}();

}  // namespace archive_help
