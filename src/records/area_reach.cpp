#include "records/area_reach.h"

#include <utility>

#include "platform/cp437.h"
#include "platform/dos/dos_path.h"
#include "platform/visible_text.h"
#include "records/area_table.h"

namespace {

const FileArea& AreaAt(int index) { return AreaTable[static_cast<std::size_t>(index)]; }

// The area's DOS path and what stands in the way, as `shown` asks.
std::pair<std::string, std::string> PathAndProblem(int index, const DirectoryReach& reach,
                                                   PathsShown shown) {
  std::string path = AreaAt(index).path.str(), problem = ReachProblem(reach);
  if (shown == PathsShown::kVisible) {
    const bool utf8 = LocaleIsUtf8();
    path = VisibleText(path, TextOrigin::kDos, utf8);
    problem = VisibleText(problem, TextOrigin::kHost, utf8);
  }
  return {path, problem};
}

}  // namespace

DirectoryReach ReachArea(int index) { return ReachDosDirectory(AreaAt(index).path.view()); }

bool IsCdRomArea(int index) {
  const FileArea& area = AreaAt(index);
  return area.cd_rom != 0 || IsOnCdRomDrive(area.path.view());
}

bool AnyAreaReachable() {
  for (int i = 0; i <= LastAreaIndex && i < static_cast<int>(AreaTable.size()); ++i)
    if (ReachArea(i).reached()) return true;
  return false;
}

std::string UnreachableAreaText(int index, const DirectoryReach& reach, PathsShown shown) {
  auto [path, problem] = PathAndProblem(index, reach, shown);
  return "area " + std::to_string(index + 1) + " skipped: " + path + " cannot be reached (" +
         problem + ")";
}

std::string NothingReachableReport(PathsShown shown) {
  auto [path, problem] = PathAndProblem(0, ReachArea(0), shown);
  return "orvanto: no area's directory can be reached, area 1's " + path + " among them (" +
         problem +
         ")\norvanto: map the drives with ORVANTO_DRIVE_<L>=DIR or, for a board under DOSBox, "
         "--dosbox-conf FILE\n";
}
