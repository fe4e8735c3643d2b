// The file lists of the command line, made from the areas' listings as
// they are read, never written: the ALLFILES or NEWFILES list (--list) in
// the DOS caller's text, in UTF-8 or as JSON, and the hits of a search
// (--find, --find-text). Nothing here locks or waits.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dos_codes.h"
#include "text/json_writer.h"
#include "text/text_out.h"

// The forms of a list.
enum class ListForm {
  kText,  // CP437 bytes, CR LF: what a DOS caller downloads
  kUtf8,  // the same text in UTF-8, LF
  kJson,  // one JSON object, UTF-8
};

// The entry lines of one area as the list reads them.
struct ListedArea {
  int number = 0;          // as the area list shows it (index + 1)
  std::string_view name;   // as the area list shows it
  std::string_view path;   // its DOS directory (CD-ROM: that of the CD-ROM listings)
  std::vector<std::string_view> entries;
};

// Reads each area's listing in turn and hands its entry lines to take (the
// views live until the next area). An area whose listing cannot be read
// (its directory out of reach, something not a regular file in its place,
// more entries than a listing holds) is named on standard error and not
// handed on; a CD-ROM area whose disc is not in is passed over, as by the
// other commands. An area without a listing has no entries. The number of
// areas named on standard error.
int ReadListedAreas(const std::vector<int>& indexes,
                    const std::function<void(const ListedArea&)>& take);

// Builds the list of --list area by area: each area's header, its entries
// in the listing's own columns with every further description line on its
// own line under column 34, its counts, and the totals at the end.
// new_days > 0 keeps only the entries of the last new_days days (today is
// day 0) and the areas that hold one.
class AreaListWriter {
 public:
  AreaListWriter(ListForm form, int new_days);
  void Add(const ListedArea& area);
  // In JSON, the long names the next area's files had before they were
  // given 8.3 names (by those names), each shown as "long_name" beside its
  // entry; null for none. The map must live until that Add.
  void LongNamesOfNext(const std::unordered_map<std::string, std::string>* names) {
    long_names_ = names;
  }
  // Hands what is made so far to put once it holds at least at_least
  // bytes, and goes on in the same room: a list bound for standard output
  // never needs room for the whole of it. put's code is handed
  // back.
  DosCode Drain(std::size_t at_least, const std::function<DosCode(std::string_view)>& put);
  // The whole list (what Drain has not handed over), the totals written.
  std::string Finish();

 private:
  void Line(std::string_view cp437);
  // A further line of a description, under column 34.
  void IndentedLine(std::string_view cp437);
  bool Wanted(std::string_view entry) const;
  // The long name the entry's file had, from LongNamesOfNext; empty for none.
  std::string_view LongNameOf(std::string_view entry) const;

  ListForm form_;
  int new_days_;
  int64_t today_ = 0;
  TextOut out_;
  JsonWriter json_{out_};
  int areas_ = 0;
  int64_t files_ = 0, bytes_ = 0, offline_ = 0;
  std::vector<std::string_view> lines_;  // one entry's description, reused
  std::vector<std::string_view> kept_;   // one area's wanted entries, reused
  const std::unordered_map<std::string, std::string>* long_names_ = nullptr;
};

// The hits of a search, "AREA<TAB>NAME<TAB>SIZE<TAB>DATE<TAB>first
// description line" each, or one JSON object.
class HitWriter {
 public:
  explicit HitWriter(ListForm form);
  void Add(int area_number, std::string_view entry);
  int hits() const { return hits_; }
  // Hands what is made so far to put once it holds at least at_least
  // bytes, and goes on in the same room: a list bound for standard output
  // never needs room for the whole of it. put's code is handed
  // back.
  DosCode Drain(std::size_t at_least, const std::function<DosCode(std::string_view)>& put);
  std::string Finish();

 private:
  ListForm form_;
  TextOut out_;
  JsonWriter json_{out_};
  bool utf8_locale_;  // the user's locale, asked once
  int hits_ = 0;
  std::vector<std::string_view> lines_;
};

// The text argument of a search as CP437, the code page of the listings: a
// UTF-8 argument in a UTF-8 locale is converted; otherwise, or when it
// names a character CP437 lacks, its bytes are taken as they are.
std::string SearchText(const std::string& argument);
// True when the entry's description holds text (CP437), a-z compared
// without regard to case.
bool DescriptionHolds(std::string_view entry, std::string_view upper_text);
