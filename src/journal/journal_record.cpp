/*
 * Turns a JournalRecord into its one line of text and back, and does the same for the outcome line
 * that follows it. The format depends on order: the record's own fields come first, then each part
 * opens with a field naming its kind, and the fields after it belong to that part until the next
 * one opens. Decode follows this with a current-part marker and fills the last element of the
 * matching vector. Outcome lines are separate: ApplyOutcome lays one over a record decoded
 * earlier.
 */
#include "journal/journal_record.h"

#include <algorithm>
#include <cstdio>

#include "journal/journal_text.h"

bool JournalRecord::CanBeUndone() const {
  return std::none_of(files.begin(), files.end(),
                      [](const FilePart& f) { return f.kind == FilePart::Kind::kErase; });
}

bool JournalRecord::PartDone(std::size_t i) const {
  switch (state) {
    case RecordState::kDone: return true;
    // An index past the flags counts as not done, so a short or empty part_done is no error.
    case RecordState::kPartly: return i < part_done.size() && part_done[i];
    case RecordState::kPending:
    case RecordState::kNotDone: return false;
  }
  return false;
}

std::vector<int> JournalRecord::Areas() const {
  std::vector<int> areas;
  auto add = [&](int area) {
    // Keeps the order of first sight and drops repeats; area 0 means none and is left out.
    if (area > 0 && std::find(areas.begin(), areas.end(), area) == areas.end()) areas.push_back(area);
  };
  add(area);
  for (const auto& p : listings) add(p.area);
  for (const auto& p : files) add(p.area);
  for (const auto& p : appends) add(p.area);
  for (const auto& p : entries) add(p.area);
  return areas;
}

namespace {

// A field "name=value", the value escaped, after a TAB.
void Put(std::string& line, std::string_view name, std::string_view value) {
  line += '\t';
  line += name;
  line += '=';
  AppendEscaped(line, value);
}
// Digits and a minus sign need no escaping, so the number goes in as it is.
void PutNumber(std::string& line, std::string_view name, int64_t value) {
  line += '\t';
  line += name;
  line += '=';
  line += std::to_string(value);
}
// A flag has no '=', so SplitField returns it as all name with has_value false.
void PutFlag(std::string& line, std::string_view name) {
  line += '\t';
  line += name;
}

// Five values joined by colons, in the order ParseIdentity expects; none of them can hold a colon
// itself.
std::string IdentityText(const JournalFile& id) {
  return std::to_string(id.device) + ":" + std::to_string(id.inode) + ":" + std::to_string(id.size) +
         ":" + std::to_string(id.modified_ns) + ":" + HexText(id.hash);
}

bool ParseIdentity(std::string_view text, JournalFile& id) {
  std::vector<std::string_view> parts;
  std::size_t at = 0;
  for (;;) {
    const std::size_t colon = text.find(':', at);
    parts.push_back(text.substr(at, colon == std::string_view::npos ? std::string_view::npos : colon - at));
    if (colon == std::string_view::npos) break;
    at = colon + 1;
  }
  // The values are parsed straight into id from left to right, so a failure part way leaves the
  // earlier ones changed.
  return parts.size() == 5 && ParseUnsigned(parts[0], id.device) &&
         ParseUnsigned(parts[1], id.inode) && ParseInt(parts[2], id.size) &&
         ParseInt(parts[3], id.modified_ns) && ParseHex(parts[4], id.hash);
}

// The new order as runs: "3-5,1,2,0,6".
std::string OrderText(const std::vector<int>& order) {
  std::string text;
  for (std::size_t i = 0; i < order.size();) {
    // A run grows while each position is one more than the last, and 0 never starts one. The order
    // 3,4,5,1,2,0,6 is written "3-5,1-2,0,6".
    std::size_t j = i;
    while (order[i] > 0 && j + 1 < order.size() && order[j + 1] == order[j] + 1) ++j;
    if (!text.empty()) text += ',';
    text += std::to_string(order[i]);
    if (j > i) text += "-" + std::to_string(order[j]);
    i = j + 1;
  }
  return text;
}

bool ParseOrder(std::string_view text, std::vector<int>& order) {
  order.clear();
  std::size_t at = 0;
  // With <=, an empty text or one ending in a comma still yields an empty run, which ParseInt
  // refuses.
  while (at <= text.size()) {
    std::size_t comma = text.find(',', at);
    if (comma == std::string_view::npos) comma = text.size();
    std::string_view run = text.substr(at, comma - at);
    const std::size_t dash = run.find('-');
    int64_t first = 0, last = 0;
    // Without a dash, substr takes the whole run. A run starting with '-' has an empty first
    // number and is refused.
    if (!ParseInt(run.substr(0, dash), first)) return false;
    last = first;
    if (dash != std::string_view::npos && !ParseInt(run.substr(dash + 1), last)) return false;
    // Limits what one short run can add to order: "1-9000000" is refused before any position is
    // stored.
    if (first < 0 || last < first || last - first > (1 << 20)) return false;
    for (int64_t p = first; p <= last; ++p) order.push_back(static_cast<int>(p));
    at = comma + 1;
  }
  return true;
}

const char* KindName(FilePart::Kind kind) {
  switch (kind) {
    case FilePart::Kind::kRename: return "rename";
    case FilePart::Kind::kCopy: return "copy";
    case FilePart::Kind::kErase: return "erase";
  }
  return "rename";
}

void EncodeListing(std::string& line, const ListingPart& p) {
  // A rough guess at the size, to spare regrowing the line; a wrong guess costs only time.
  line.reserve(line.size() + 256 + p.changes.changed.size() * 48 +
               (p.changes.removed.size() + p.changes.added.size()) * 96 +
               p.changes.order.size() * 6);
  // This field has to come first, as it opens the part for Decode; the area and host after it
  // would otherwise go to the part before.
  Put(line, "listing", p.listing);
  Put(line, "host", p.host);
  PutNumber(line, "area", p.area);
  Put(line, "was", IdentityText(p.was));
  Put(line, "now", IdentityText(p.now));
  const LineChanges& c = p.changes;
  Put(line, "n", std::to_string(c.old_count) + ":" + std::to_string(c.new_count));
  // Order and hash are written together or not at all; without them the decoded changes keep their
  // default values.
  if (!c.order.empty()) {
    Put(line, "order", OrderText(c.order));
    Put(line, "hash", HexText(c.new_hash));
  }
  for (const auto& r : c.removed) {
    // The anchor and alike fields carry no position of their own. ParseListingField gives them to
    // the latest removed line, so they must follow it directly.
    Put(line, "-" + std::to_string(r.at), r.text);
    if (r.anchor == LineChanges::Removed::Anchor::kFirst) PutFlag(line, "first");
    if (r.anchor == LineChanges::Removed::Anchor::kAfter) Put(line, "after", r.after);
    if (r.kept_alike > 0) PutNumber(line, "alike", r.kept_alike);
  }
  for (const auto& a : c.added) Put(line, "+" + std::to_string(a.at), a.text);
  for (const auto& ch : c.changed) {
    // "~OLD:NEW:HASH:AT:CUT=was", written without a string between.
    char head[80];
    // The text before the value is at most 59 characters with 32-bit ints, so head holds it whole
    // and n is its true length.
    const int n = std::snprintf(head, sizeof head, "\t~%d:%d:%08x:%d:%d=", ch.old_at, ch.new_at,
                                ch.new_hash, ch.at, ch.cut);
    line.append(head, static_cast<std::size_t>(n));
    AppendEscaped(line, ch.was);
    // The key follows its "~" field at once, because the reader stores it in the latest changed
    // line.
    line += "\tk=";
    AppendEscaped(line, ch.key);
  }
}

void EncodeFile(std::string& line, const FilePart& p) {
  Put(line, "file", KindName(p.kind));
  PutNumber(line, "area", p.area);
  Put(line, "name", p.name);
  Put(line, "from", p.from);
  if (p.kind != FilePart::Kind::kErase) Put(line, "to", p.to);
  if (!p.to_name.empty()) Put(line, "to-name", p.to_name);
  if (p.kept) PutFlag(line, "kept");
  Put(line, "id", IdentityText(p.file));
}

}  // namespace

std::string EncodeRecord(const JournalRecord& r) {
  std::string line = std::to_string(r.id);
  // The time must stay the second field: IndexJournal and DecodeOutcomeId tell a record from an
  // outcome by the "t=" right after the id. A record may start "12\tt=1700000000\tby=D".
  PutNumber(line, "t", r.time);
  Put(line, "by", r.what);
  PutNumber(line, "area", r.area);
  Put(line, "sum", r.summary);
  if (r.undoes > 0) PutNumber(line, "undoes", r.undoes);
  // Parts come after all the record's own fields, since an "area" or "sum" written later would be
  // read as belonging to a part.
  for (const auto& p : r.listings) EncodeListing(line, p);
  for (const auto& p : r.files) EncodeFile(line, p);
  for (const auto& p : r.appends) {
    Put(line, "append", p.listing);
    Put(line, "host", p.host);
    PutNumber(line, "area", p.area);
    Put(line, "line", p.line);
  }
  for (const auto& p : r.entries) {
    Put(line, "entry", p.listing);
    Put(line, "host", p.host);
    PutNumber(line, "area", p.area);
    Put(line, "line", p.line);
    // Exactly one of the two is written for an entry, and "after" is written even when its text is
    // empty.
    if (p.first)
      PutFlag(line, "first");
    else
      Put(line, "after", p.after);
  }
  return line;
}

namespace {

// The part the fields after a part's first field belong to.
enum class Part { kHead, kListing, kFile, kAppend, kEntry };

// area is set only on success; 0 passes, as it stands for no area.
bool ParseArea(std::string_view value, int& area) {
  int64_t n = 0;
  if (!ParseInt(value, n) || n < 0 || n > 1000000) return false;
  area = static_cast<int>(n);
  return true;
}

// Line positions count from 1, so 0 is refused, and the upper limit keeps the cast to int in
// range.
bool ParsePosition(std::string_view text, int& at) {
  int64_t n = 0;
  if (!ParseInt(text, n) || n < 1 || n > (1 << 24)) return false;
  at = static_cast<int>(n);
  return true;
}

// The fields of a listing part that name its lines.
bool ParseListingField(const Field& f, ListingPart& p, std::string& text) {
  // Here text is only a buffer the caller lends, so that its memory is reused from field to field.
  LineChanges& c = p.changes;
  const std::string_view name = f.name;
  if (name == "was") return ParseIdentity(f.value, p.was);
  if (name == "now") return ParseIdentity(f.value, p.now);
  if (name == "n") {
    const std::size_t colon = f.value.find(':');
    int64_t a = 0, b = 0;
    if (colon == std::string_view::npos || !ParseInt(f.value.substr(0, colon), a) ||
        !ParseInt(f.value.substr(colon + 1), b) || a < 0 || b < 0)
      return false;
    c.old_count = static_cast<int>(a);
    c.new_count = static_cast<int>(b);
    return true;
  }
  if (name == "order") return ParseOrder(f.value, c.order);
  if (name == "hash") return ParseHex(f.value, c.new_hash);
  // A key belongs to the latest "~" field; one with no changed line before it makes the record
  // invalid.
  if (name == "k") {
    if (c.changed.empty()) return false;
    return Unescape(f.value, c.changed.back().key);
  }
  // These describe the latest "-" field, so a removed line must exist before back() is used. If
  // both anchors appear, the later one wins.
  if (name == "first" || name == "after" || name == "alike") {
    if (c.removed.empty()) return false;
    auto& r = c.removed.back();
    if (name == "first") r.anchor = LineChanges::Removed::Anchor::kFirst;
    if (name == "alike") {
      int64_t n = 0;
      if (!ParseInt(f.value, n) || n < 0) return false;
      r.kept_alike = static_cast<int>(n);
    }
    if (name == "after") {
      r.anchor = LineChanges::Removed::Anchor::kAfter;
      if (!Unescape(f.value, r.after)) return false;
    }
    return true;
  }
  // What is left holds its position in the field's name, as in "-12=text", and so needs both a
  // name and a value.
  if (name.empty() || !f.has_value) return false;
  if (!Unescape(f.value, text)) return false;
  if (name[0] == '-') {
    LineChanges::Removed r;
    if (!ParsePosition(name.substr(1), r.at)) return false;
    r.text = text;
    c.removed.push_back(std::move(r));
    return true;
  }
  if (name[0] == '+') {
    LineChanges::Added a;
    if (!ParsePosition(name.substr(1), a.at)) return false;
    a.text = text;
    c.added.push_back(std::move(a));
    return true;
  }
  if (name[0] == '~') {
    // Splits the name at its colons. "~12:14:0000beef:3:5" gives old_at 12, new_at 14, new_hash
    // 0xbeef, at 3 and cut 5; any other count of pieces is refused.
    std::vector<std::string_view> parts;
    std::string_view rest = name.substr(1);
    for (std::size_t colon; (colon = rest.find(':')) != std::string_view::npos; rest.remove_prefix(colon + 1))
      parts.push_back(rest.substr(0, colon));
    parts.push_back(rest);
    LineChanges::Changed ch;
    uint64_t hash = 0;
    int64_t at = 0, cut = 0;
    // ParseHex takes up to 64 bits, so the hash is checked against 32 before it is narrowed. at
    // and cut may each be 0 to 4096.
    if (parts.size() != 5 || !ParsePosition(parts[0], ch.old_at) ||
        !ParsePosition(parts[1], ch.new_at) || !ParseHex(parts[2], hash) || hash > 0xffffffffu ||
        !ParseInt(parts[3], at) || !ParseInt(parts[4], cut) || at < 0 || cut < 0 || at > 4096 ||
        cut > 4096)
      return false;
    ch.new_hash = static_cast<uint32_t>(hash);
    ch.at = static_cast<int>(at);
    ch.cut = static_cast<int>(cut);
    ch.was = text;
    c.changed.push_back(std::move(ch));
    return true;
  }
  return false;
}

bool ParseFileField(const Field& f, FilePart& p, std::string& text) {
  const std::string_view name = f.name;
  // The assignment is also the result: it sets the flag and returns true. This comes before
  // Unescape because a flag has no value.
  if (name == "kept") return p.kept = true;
  if (name == "id") return ParseIdentity(f.value, p.file);
  if (!Unescape(f.value, text)) return false;
  if (name == "name") p.name = text;
  else if (name == "from") p.from = text;
  else if (name == "to") p.to = text;
  else if (name == "to-name") p.to_name = text;
  else return false;
  return true;
}

// Parses the fields; head_only stops at the record's own fields and the
// parts' areas.
bool Decode(std::string_view line, JournalRecord& r, bool head_only) {
  // Starts from an empty record, so nothing of an earlier use remains. On failure the caller is
  // left with whatever was decoded so far.
  r = JournalRecord();
  std::string text;
  Part part = Part::kHead;
  std::size_t at = 0;
  // timed becomes the result: a line without a "t" field is no record, even if all else in it
  // parses.
  bool first = true, timed = false;
  while (at <= line.size()) {
    std::size_t tab = line.find('\t', at);
    if (tab == std::string_view::npos) tab = line.size();
    const std::string_view raw = line.substr(at, tab - at);
    at = tab + 1;
    if (first) {
      first = false;
      if (!ParseInt(raw, r.id) || r.id < 1) return false;
      continue;
    }
    const Field f = SplitField(raw);
    // Handled ahead of the head_only skip, so that DecodeRecordHead also gets the parts' areas and
    // Areas works on its result.
    if (f.name == "area") {
      int area = 0;
      if (!ParseArea(f.value, area)) return false;
      // part leaves kHead only in the branches below that add an element to the matching vector,
      // so back() here has something to return.
      switch (part) {
        case Part::kHead: r.area = area; break;
        case Part::kListing: r.listings.back().area = area; break;
        case Part::kFile: r.files.back().area = area; break;
        case Part::kAppend: r.appends.back().area = area; break;
        case Part::kEntry: r.entries.back().area = area; break;
      }
      continue;
    }
    // These names open a new part whatever part is current, so no field inside a part may use one
    // of them.
    if (f.name == "listing" || f.name == "file" || f.name == "append" || f.name == "entry") {
      if (!Unescape(f.value, text)) return false;
      if (f.name == "listing") {
        part = Part::kListing;
        r.listings.emplace_back().listing = text;
      } else if (f.name == "file") {
        part = Part::kFile;
        FilePart& p = r.files.emplace_back();
        if (text == "rename") p.kind = FilePart::Kind::kRename;
        else if (text == "copy") p.kind = FilePart::Kind::kCopy;
        else if (text == "erase") p.kind = FilePart::Kind::kErase;
        else return false;
      } else if (f.name == "append") {
        part = Part::kAppend;
        r.appends.emplace_back().listing = text;
      } else {
        part = Part::kEntry;
        r.entries.emplace_back().listing = text;
      }
      continue;
    }
    // The skipped fields are not checked. A line damaged inside a part can therefore pass
    // DecodeRecordHead and still fail DecodeRecord.
    if (head_only && part != Part::kHead) continue;
    switch (part) {
      case Part::kHead:
        if (f.name == "t") {
          if (!ParseInt(f.value, r.time)) return false;
          timed = true;
        } else if (f.name == "undoes") {
          if (!ParseInt(f.value, r.undoes)) return false;
        } else if (f.name == "by" || f.name == "sum") {
          if (!Unescape(f.value, f.name == "by" ? r.what : r.summary)) return false;
        } else {
          // An unknown name fails the whole record, so a new field has to be added here as well as
          // in EncodeRecord.
          return false;
        }
        break;
      case Part::kListing:
        if (f.name == "host") {
          if (!Unescape(f.value, r.listings.back().host)) return false;
        } else if (!ParseListingField(f, r.listings.back(), text)) {
          return false;
        }
        break;
      case Part::kFile:
        if (!ParseFileField(f, r.files.back(), text)) return false;
        break;
      case Part::kAppend:
      // Appends and entries share host and line, while first and after exist for entries only. In
      // an append these two leave into null and the record is refused.
      case Part::kEntry: {
        if (f.name == "first" && part == Part::kEntry) {
          r.entries.back().first = true;
          break;
        }
        std::string* into = nullptr;
        if (f.name == "host") into = part == Part::kAppend ? &r.appends.back().host : &r.entries.back().host;
        if (f.name == "line") into = part == Part::kAppend ? &r.appends.back().line : &r.entries.back().line;
        if (f.name == "after" && part == Part::kEntry) into = &r.entries.back().after;
        if (into == nullptr || !Unescape(f.value, *into)) return false;
        break;
      }
    }
  }
  return timed;
}

const char* StateName(RecordState state) {
  switch (state) {
    case RecordState::kPending: return "pending";
    case RecordState::kDone: return "done";
    case RecordState::kNotDone: return "not-done";
    case RecordState::kPartly: return "partly";
  }
  return "pending";
}

}  // namespace

bool DecodeRecord(std::string_view line, JournalRecord& record) {
  return Decode(line, record, false);
}

bool DecodeRecordHead(std::string_view line, JournalRecord& record) {
  return Decode(line, record, true);
}

std::string EncodeOutcome(const JournalRecord& r, const std::string& summary) {
  std::string line = std::to_string(r.id) + "\t" + StateName(r.state);
  if (r.state == RecordState::kPartly) {
    std::string flags;
    // One digit for each listing, file and append, in that order; entries have none. Flags missing
    // from part_done become '0': three parts with only {true, false} give "100".
    for (std::size_t i = 0; i < r.parts(); ++i) flags += i < r.part_done.size() && r.part_done[i] ? '1' : '0';
    Put(line, "parts", flags);
  }
  if (r.judged) PutFlag(line, "judged");
  if (!summary.empty()) Put(line, "sum", summary);
  return line;
}

bool DecodeOutcomeId(std::string_view line, int64_t& id) {
  const std::size_t tab = line.find('\t');
  if (tab == std::string_view::npos || !ParseInt(line.substr(0, tab), id) || id < 1) return false;
  const std::string_view rest = line.substr(tab + 1);
  // A record line also starts with an id, so a second field starting "t=" is turned away. By then
  // id has already been set.
  return !(rest.size() >= 2 && rest[0] == 't' && rest[1] == '=');
}

bool ApplyOutcome(std::string_view line, JournalRecord& r) {
  const std::vector<std::string_view> fields = SplitFields(line);
  // The id in the first field is not compared with the record's; matching the two is up to the
  // caller.
  if (fields.size() < 2) return false;
  const std::string_view state = fields[1];
  RecordState next;
  // "pending" is not accepted, nor any unknown state, and the record then stays unchanged.
  if (state == "done") next = RecordState::kDone;
  else if (state == "not-done") next = RecordState::kNotDone;
  else if (state == "partly") next = RecordState::kPartly;
  else return false;
  // Collected in locals first, so a bad escape in the summary cannot leave the record half
  // updated. Unlike in Decode, unknown fields are passed over.
  std::vector<bool> flags;
  bool judged = false;
  std::string summary;
  for (std::size_t i = 2; i < fields.size(); ++i) {
    const Field f = SplitField(fields[i]);
    if (f.name == "parts") {
      for (char c : f.value) flags.push_back(c == '1');
    } else if (f.name == "judged") {
      judged = true;
    } else if (f.name == "sum") {
      if (!Unescape(f.value, summary)) return false;
    }
  }
  r.state = next;
  r.part_done = std::move(flags);
  r.judged = judged;
  // Without a summary in the outcome, the one the record was written with stays.
  if (!summary.empty()) r.summary = summary;
  return true;
}
