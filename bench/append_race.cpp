// The host appending to three listings once a millisecond while the batch
// sort runs over 200 areas, and while repeated saves run: 30 runs of each,
// and how many appended lines were lost.
#include <cstdio>

#include <cstdlib>
#include <cstring>

#include "platform/runtime_stop.h"
#include "platform/writer_watch.h"
#include "records/node_record.h"
#include "support/append_race.h"
#include "support/host_builder.h"

// Usage: append_race [runs] [--no-leases]
int main(int argc, char** argv) {
  int runs = 30;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-leases") == 0) UseWriterLeases(false);
    else runs = std::atoi(argv[i]);
  }
  int failed_batch = 0, failed_save = 0;
  long lost_batch = 0, lost_save = 0, written_batch = 0, written_save = 0;
  for (int run = 0; run < runs; ++run) {
    {
      HostBuilder host;
      host.MapDrive('C');
      host.WriteNode("", "C:\\CDLISTS\\");
      host.Enter();
      ReadNodeRecord();
      AppendRaceResult race = BatchSortRace(host, 200);
      written_batch += race.written;
      if (race.missing != 0) {
        ++failed_batch;
        lost_batch += race.missing;
        std::printf("batch run %d: %s\n", run + 1, race.first_missing.c_str());
      }
    }
    {
      HostBuilder host;
      host.MapDrive('C');
      host.WriteNode("", "C:\\CDLISTS\\");
      host.Enter();
      ReadNodeRecord();
      AppendRaceResult race = SaveRace(host, 30);
      written_save += race.written;
      if (race.missing != 0) {
        ++failed_save;
        lost_save += race.missing;
        std::printf("save run %d: %s\n", run + 1, race.first_missing.c_str());
      }
    }
  }
  std::printf("batch sort of 200 areas: %d runs, %ld lines appended, %ld lost, %d runs with a loss\n",
              runs, written_batch, lost_batch, failed_batch);
  std::printf("30 saves in turn:        %d runs, %ld lines appended, %ld lost, %d runs with a loss\n",
              runs, written_save, lost_save, failed_save);
  return failed_batch + failed_save == 0 ? 0 : 1;
}
