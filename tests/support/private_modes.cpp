#include "support/private_modes.h"

#include <vector>

void PrivateModes::Replay(std::string_view bytes) {
  for (std::size_t at = bytes.find("\x1b[?"); at != std::string_view::npos;
       at = bytes.find("\x1b[?", at + 1)) {
    std::vector<int> params;
    int value = -1;
    std::size_t i = at + 3;
    for (; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c >= '0' && c <= '9') {
        value = (value < 0 ? 0 : value * 10) + (c - '0');
      } else if (c == ';') {
        params.push_back(value);
        value = -1;
      } else {
        break;
      }
    }
    if (i >= bytes.size()) break;
    params.push_back(value);
    const char final_byte = bytes[i];
    for (int mode : params) {
      if (mode < 0) continue;
      switch (final_byte) {
        case 'h':
        case 'l':
          modes_[mode] = final_byte == 'h';
          ++changes_[mode];
          break;
        case 's':
          saved_[mode] = Set(mode);
          break;
        case 'r':
          if (auto found = saved_.find(mode); found != saved_.end()) modes_[mode] = found->second;
          break;
      }
    }
  }
}

bool PrivateModes::Set(int mode) const {
  auto found = modes_.find(mode);
  return found != modes_.end() && found->second;
}

int PrivateModes::Changes(int mode) const {
  auto found = changes_.find(mode);
  return found == changes_.end() ? 0 : found->second;
}
