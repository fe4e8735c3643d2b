#include "intake/toss_plan.h"

#include "platform/dos/dos_name.h"

namespace {

std::string CleanLine(const std::string& line) {
  std::string clean = line;
  for (char& c : clean)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  clean.erase(clean.find_last_not_of(' ') + 1);
  return clean;
}

bool HoldsText(const std::vector<std::string>& lines) {
  for (const std::string& line : lines)
    if (line.find_first_not_of(' ') != std::string::npos) return true;
  return false;
}

}  // namespace

bool TicReplacesName(const TicFile& tic, const std::string& name) {
  for (const std::string& pattern : tic.replaces)
    if (DosNameMatches(pattern, name)) return true;
  return false;
}

TossDecision DecideToss(const TicFile& tic, bool in_inbound, bool waiting,
                        const AreaNameState& state) {
  TossDecision decision;
  const bool same_content =
      state.present && state.crc == tic.crc && (!tic.size || *tic.size == state.size);
  if (state.same_file) {
    decision.drop_inbound_name = true;
    decision.kind = state.listed && !TicReplacesName(tic, tic.file) ? TossKind::kDone
                                                                    : TossKind::kToss;
    decision.replace_entry = state.listed;
    return decision;
  }
  if (!in_inbound) {
    if (same_content) {
      // Placed by a toss that did not finish: listed once, and with its own
      // line where it replaces an earlier file of its name.
      const bool relist = TicReplacesName(tic, tic.file);
      decision.kind = state.listed && !relist ? TossKind::kDone : TossKind::kToss;
      decision.replace_entry = state.listed;
      return decision;
    }
    decision.kind = waiting ? TossKind::kWaiting : TossKind::kNoFile;
    return decision;
  }
  if (same_content && state.listed) {
    decision.kind = TossKind::kDuplicate;
    return decision;
  }
  if (!state.present && !state.listed) {
    decision.placement = TossPlacement::kNew;
    return decision;
  }
  // The same content unlisted is the area's file all the same: nothing of
  // it is lost when the arriving copy takes its place.
  if (same_content || TicReplacesName(tic, tic.file)) {
    decision.placement = state.present ? TossPlacement::kReplace : TossPlacement::kNew;
    decision.replace_entry = state.listed;
    return decision;
  }
  decision.kind = TossKind::kNameTaken;
  return decision;
}

const char* TossReasonWord(TossKind kind) {
  switch (kind) {
    case TossKind::kDuplicate:
      return "duplicate";
    case TossKind::kNameTaken:
      return "name-taken";
    case TossKind::kNoFile:
      return "no-file";
    default:
      return "";
  }
}

std::vector<std::string> TicDescriptionLines(const TicFile& tic) {
  std::vector<std::string> lines;
  for (const std::string& line : tic.ldesc) lines.push_back(CleanLine(line));
  if (HoldsText(lines)) return lines;
  lines.clear();
  std::string desc = CleanLine(tic.desc);
  if (desc.find_first_not_of(' ') != std::string::npos) lines.push_back(desc);
  return lines;
}
