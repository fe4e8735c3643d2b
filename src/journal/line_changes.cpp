/*
 * Works out what a rewrite did to a list of lines, and undoes it later on lines that may have
 * changed since. DiffLines first tries SimpleChange, then matches equal texts, pairs the rest by
 * key, and records what is left as removed or added. ReverseLines takes that record: with an order
 * it goes to ReverseOrder, which needs the rewritten lines unaltered; without one it finds each
 * touched line by hash and collects conflicts before it builds anything. Positions in the record
 * count from 1, those in the vectors from 0.
 */
#include "journal/line_changes.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "platform/durable/read_stamp.h"

uint64_t LineHash(std::string_view line) {
  ContentHash hash;
  hash.Add(line.data(), line.size());
  return hash.Value();
}

// The low 32 bits of LineHash. Different lines can share it, so a match is checked further by key
// or by text.
uint32_t ShortLineHash(std::string_view line) { return static_cast<uint32_t>(LineHash(line)); }

// Undoes ChangedLine: with at 6, cut 3 and was "95", "A.TXT 120" becomes "A.TXT 95". Values out of
// range are clamped, so that substr is never asked for a start past the end.
std::string LineChanges::Changed::OldText(std::string_view now) const {
  const auto from = static_cast<std::size_t>(std::max(at, 0));
  if (from > now.size()) return std::string(now) + was;
  const std::size_t rest = std::min(now.size() - from, static_cast<std::size_t>(std::max(cut, 0)));
  return std::string(now.substr(0, from)) + was + std::string(now.substr(from + rest));
}

uint64_t LinesHash(const std::vector<std::string_view>& lines, std::size_t count) {
  ContentHash hash;
  for (std::size_t i = 0; i < count && i < lines.size(); ++i) {
    hash.Add(lines[i].data(), lines[i].size());
    // The newline marks where a line ends; without it "ab","c" and "a","bc" would hash alike.
    hash.Add("\n", 1);
  }
  return hash.Value();
}

namespace {

// Positions 0..count-1 sorted by their line's text, equal texts in their
// order, so that the i-th copy of a text before meets the i-th after.
std::vector<int> ByText(const std::vector<std::string_view>& lines) {
  std::vector<int> order(lines.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return lines[static_cast<std::size_t>(a)] < lines[static_cast<std::size_t>(b)];
  });
  return order;
}

// Only the first count of a summary carries the noun: "1 entry removed", then "2 added".
std::string Counted(std::size_t n, const char* what, bool first) {
  if (!first) return std::to_string(n) + " " + what;
  return std::to_string(n) + (n == 1 ? " entry " : " entries ") + what;
}

}  // namespace

namespace {

LineChanges::Changed ChangedLine(std::size_t old_at, std::size_t new_at, std::string_view old,
                                 std::string_view now, std::string_view key) {
  std::size_t same_start = 0, same_end = 0;
  while (same_start < old.size() && same_start < now.size() && old[same_start] == now[same_start])
    ++same_start;
  // The common end may not reach into the common start: from "aa" to "aaa" the start takes 2 bytes
  // and the end none, giving cut 1 and an empty was. Counting bytes twice would make cut negative.
  while (same_end < old.size() - same_start && same_end < now.size() - same_start &&
         old[old.size() - 1 - same_end] == now[now.size() - 1 - same_end])
    ++same_end;
  LineChanges::Changed changed;
  changed.old_at = static_cast<int>(old_at) + 1;
  changed.new_at = static_cast<int>(new_at) + 1;
  changed.new_hash = ShortLineHash(now);
  changed.at = static_cast<int>(same_start);
  changed.cut = static_cast<int>(now.size() - same_start - same_end);
  changed.was = std::string(old.substr(same_start, old.size() - same_start - same_end));
  changed.key = std::string(key);
  return changed;
}

// The changes most rewrites make, told in one pass: every line where it
// was, some with new text under the same key (a resize), or new lines after
// all the old ones (a catalogue). False for any other change.
bool SimpleChange(const std::vector<std::string_view>& before,
                  const std::vector<std::string_view>& after, LineKey key, LineChanges& c) {
  const std::size_t n = before.size(), m = after.size();
  if (m < n) return false;
  // All old lines are checked before anything is recorded, so a false return leaves c as it was.
  for (std::size_t i = 0; i < n; ++i)
    if (before[i] != after[i] && key(before[i]) != key(after[i])) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (before[i] != after[i]) c.changed.push_back(ChangedLine(i, i, before[i], after[i], key(after[i])));
  for (std::size_t k = n; k < m; ++k) c.added.push_back({static_cast<int>(k) + 1, std::string(after[k])});
  return true;
}

}  // namespace

LineChanges DiffLines(const std::vector<std::string_view>& before,
                      const std::vector<std::string_view>& after, LineKey key) {
  LineChanges c;
  const std::size_t n = before.size(), m = after.size();
  c.old_count = static_cast<int>(n);
  c.new_count = static_cast<int>(m);
  if (before == after || SimpleChange(before, after, key, c)) return c;
  c.changed.clear();
  c.added.clear();
  // from[k]: the old position (from 1) of new line k's text, 0 for none.
  std::vector<int> from(m, 0);
  std::vector<char> kept(n, 0);
  {
    // The two sorted orders are walked like a merge: the smaller text has no partner and is passed
    // over, equal texts are paired. Before A,B,C and after C,A give from = 3,1 and leave B unkept.
    const std::vector<int> old_sorted = ByText(before), new_sorted = ByText(after);
    std::size_t i = 0, j = 0;
    while (i < n && j < m) {
      const auto o = static_cast<std::size_t>(old_sorted[i]);
      const auto k = static_cast<std::size_t>(new_sorted[j]);
      if (before[o] < after[k]) {
        ++i;
      } else if (after[k] < before[o]) {
        ++j;
      } else {
        from[k] = static_cast<int>(o) + 1;
        kept[o] = 1;
        ++i;
        ++j;
      }
    }
  }
  // The kept lines are in their old order as long as their old positions rise; from = 3,1 falls,
  // so it is a reorder. Zeros, lines without an old text, say nothing about order.
  bool reordered = false;
  for (int last = 0; int p : from) {
    if (p == 0) continue;
    if (p < last) reordered = true;
    last = p;
  }
  // A line whose key was removed and added is a changed line.
  std::vector<char> paired(n, 0);
  std::vector<char> added(m, 0);
  {
    // Old positions without an equal text, by key. The views used as map keys point into the
    // caller's lines, which must outlive the maps.
    std::unordered_map<std::string_view, std::vector<int>> unmatched;
    for (std::size_t o = 0; o < n; ++o)
      if (!kept[o]) unmatched[key(before[o])].push_back(static_cast<int>(o));
    std::unordered_map<std::string_view, std::size_t> taken;
    for (std::size_t k = 0; k < m; ++k) {
      if (from[k] != 0) continue;
      const std::string_view name = key(after[k]);
      auto it = unmatched.find(name);
      // How many old lines of this key are already used: the first new line of a key takes the
      // first old one, the second the next, and once they run out the line counts as added.
      std::size_t& next = taken[name];
      if (it == unmatched.end() || next >= it->second.size()) {
        added[k] = 1;
        continue;
      }
      const int o = it->second[next++];
      paired[static_cast<std::size_t>(o)] = 1;
      c.changed.push_back(ChangedLine(static_cast<std::size_t>(o), k,
                                      before[static_cast<std::size_t>(o)], after[k], name));
    }
    // Pairs were found in new order, but the record promises old order.
    std::sort(c.changed.begin(), c.changed.end(),
              [](const LineChanges::Changed& a, const LineChanges::Changed& b) { return a.old_at < b.old_at; });
  }
  // For each key that lost a line, how many lines of that key survived, unchanged or changed. If
  // one of two lines with the same key was removed, kept_alike is 1, and the undo accepts one such
  // line still there but not two.
  std::unordered_map<std::string_view, int> kept_of_key;
  for (std::size_t o = 0; o < n; ++o)
    if (!kept[o] && !paired[o]) kept_of_key.emplace(key(before[o]), 0);
  if (!kept_of_key.empty())
    for (std::size_t o = 0; o < n; ++o)
      if (kept[o] || paired[o]) {
        auto it = kept_of_key.find(key(before[o]));
        if (it != kept_of_key.end()) ++it->second;
      }
  for (std::size_t o = 0; o < n; ++o) {
    if (kept[o] || paired[o]) continue;
    LineChanges::Removed r;
    r.at = static_cast<int>(o) + 1;
    r.text = std::string(before[o]);
    r.kept_alike = kept_of_key[key(before[o])];
    // With a new order the undo places lines by position alone, so anchors are left unset and cost
    // no text. Otherwise, when B and C are removed from A,B,C,D, B is anchored after the text A
    // and C after the removed line before it.
    if (!reordered) {
      if (o == 0) {
        r.anchor = LineChanges::Removed::Anchor::kFirst;
      } else if (!kept[o - 1] && !paired[o - 1]) {
        r.anchor = LineChanges::Removed::Anchor::kAfterRemoved;
      } else {
        r.anchor = LineChanges::Removed::Anchor::kAfter;
        r.after = std::string(before[o - 1]);
      }
    }
    c.removed.push_back(std::move(r));
  }
  for (std::size_t k = 0; k < m; ++k)
    if (added[k]) c.added.push_back({static_cast<int>(k) + 1, std::string(after[k])});
  if (reordered) {
    // from is given away here, so nothing below may read it.
    c.order = std::move(from);
    c.new_hash = LinesHash(after, m);
  }
  return c;
}

std::string ChangesSummary(const LineChanges& c) {
  std::vector<std::string> parts;
  if (!c.order.empty()) parts.push_back("the order changed");
  // Counts are judged from here, so the noun still comes with the first count after "the order
  // changed": "the order changed, 1 entry removed, 2 added".
  const std::size_t counts_from = parts.size();
  auto first = [&] { return parts.size() == counts_from; };
  if (!c.removed.empty()) parts.push_back(Counted(c.removed.size(), "removed", first()));
  if (!c.added.empty()) parts.push_back(Counted(c.added.size(), "added", first()));
  if (!c.changed.empty()) parts.push_back(Counted(c.changed.size(), "changed", first()));
  if (parts.empty()) return "no change";
  std::string text = parts[0];
  for (std::size_t i = 1; i < parts.size(); ++i) text += ", " + parts[i];
  return text;
}

bool TouchesKey(const LineChanges& c, std::string_view key, LineKey key_of) {
  // A new order moves lines without naming their keys, so any key counts as touched.
  if (!c.order.empty()) return true;
  for (const auto& r : c.removed)
    if (key_of(r.text) == key) return true;
  for (const auto& a : c.added)
    if (key_of(a.text) == key) return true;
  for (const auto& ch : c.changed)
    if (ch.key == key) return true;
  (void)key_of;
  return false;
}

// Removed, added, then changed; a key touched twice is listed twice.
std::vector<std::string> TouchedKeys(const LineChanges& c, LineKey key_of) {
  std::vector<std::string> keys;
  for (const auto& r : c.removed) keys.emplace_back(key_of(r.text));
  for (const auto& a : c.added) keys.emplace_back(key_of(a.text));
  for (const auto& ch : c.changed) keys.push_back(ch.key);
  return keys;
}

namespace {

// Names each key once, however many of its lines conflict.
void Conflict(Reversed& out, std::string_view key) {
  if (std::find(out.conflicts.begin(), out.conflicts.end(), key) == out.conflicts.end())
    out.conflicts.emplace_back(key);
}

// Rebuilds the old list by position. For order 3,1 and B removed at 2, the lines C,A go to 3 and 1
// and B to 2, giving A,B,C. out.lines is set only once every old position is filled.
bool ReverseOrder(const LineChanges& c, const std::vector<std::string_view>& now, Reversed& out) {
  const auto count = static_cast<std::size_t>(c.new_count);
  // Only the first new_count lines must be unaltered; lines appended after them are allowed and
  // follow the old ones at the end. The size of order is checked because the loop below indexes it
  // up to count.
  if (now.size() < count || LinesHash(now, count) != c.new_hash ||
      c.order.size() != count) {
    Conflict(out, "");
    return false;
  }
  const auto old_count = static_cast<std::size_t>(c.old_count);
  std::vector<std::string> old(old_count);
  std::vector<char> filled(old_count, 0);
  // Refuses positions outside 1..old_count, so a damaged record ends as a conflict and not as a
  // write out of bounds.
  auto put = [&](int at, std::string_view text) {
    if (at < 1 || static_cast<std::size_t>(at) > old_count) return false;
    old[static_cast<std::size_t>(at - 1)] = std::string(text);
    filled[static_cast<std::size_t>(at - 1)] = 1;
    return true;
  };
  bool whole = true;
  for (std::size_t k = 0; k < count; ++k)
    if (c.order[k] > 0) whole &= put(c.order[k], now[k]);
  for (const auto& r : c.removed) whole &= put(r.at, r.text);
  for (const auto& ch : c.changed) {
    const auto at = static_cast<std::size_t>(ch.new_at - 1);
    // The range tests come first and stop now[at] from being read when new_at is 0 or too large.
    whole &= ch.new_at >= 1 && at < count && put(ch.old_at, ch.OldText(now[at]));
  }
  // A position no line was put in would come back as an empty line, so it fails the whole undo.
  if (!whole || std::find(filled.begin(), filled.end(), 0) != filled.end()) {
    Conflict(out, "");
    return false;
  }
  out.lines = std::move(old);
  for (std::size_t k = count; k < now.size(); ++k) out.lines.emplace_back(now[k]);
  return true;
}

// Lines by their short hash, to find one the change left near where it
// left it.
class LinesByHash {
 public:
  // Indexes go in ascending, so of two equally near lines Nearest takes the earlier: near 5, with
  // matches at 3 and 7, it gives 3. Nearest must be passed the same lines the index was built
  // from.
  explicit LinesByHash(const std::vector<std::string_view>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i)
      at_[ShortLineHash(lines[i])].push_back(static_cast<int>(i));
  }
  // The line of that hash (and text, when given) nearest to `near` that
  // usable accepts; -1 for none.
  template <typename Usable>
  int Nearest(uint32_t hash, const std::string_view* text, int near,
              const std::vector<std::string_view>& lines, Usable usable) const {
    auto it = at_.find(hash);
    if (it == at_.end()) return -1;
    int best = -1;
    for (int i : it->second) {
      if (!usable(i)) continue;
      if (text && lines[static_cast<std::size_t>(i)] != *text) continue;
      if (best < 0 || std::abs(i - near) < std::abs(best - near)) best = i;
    }
    return best;
  }

 private:
  std::unordered_map<uint32_t, std::vector<int>> at_;
};

}  // namespace

bool ReverseLines(const LineChanges& c, const std::vector<std::string_view>& now, LineKey key,
                  Reversed& out) {
  out = Reversed();
  if (!c.order.empty()) return ReverseOrder(c, now, out);
  // What becomes of each line of now. Only a line still at kKeep can be claimed, so no line serves
  // two records.
  enum : char { kKeep, kDrop, kReplace };
  std::vector<char> fate(now.size(), kKeep);
  std::vector<std::string> old_text(now.size());
  const LinesByHash by_hash(now);
  auto free_line = [&](int i) { return fate[static_cast<std::size_t>(i)] == kKeep; };
  for (const auto& ch : c.changed) {
    // The record holds no full new text of a changed line, so no text is passed and the key is
    // compared to back up the short hash.
    const int i = by_hash.Nearest(ch.new_hash, nullptr, ch.new_at - 1, now, [&](int at) {
      return free_line(at) && key(now[static_cast<std::size_t>(at)]) == ch.key;
    });
    if (i < 0) {
      Conflict(out, ch.key);
      continue;
    }
    fate[static_cast<std::size_t>(i)] = kReplace;
    old_text[static_cast<std::size_t>(i)] = ch.OldText(now[static_cast<std::size_t>(i)]);
  }
  for (const auto& a : c.added) {
    const std::string_view text = a.text;
    // The full text is known here and must match; of several copies, the one nearest to where the
    // line was added is taken out.
    const int i = by_hash.Nearest(ShortLineHash(text), &text, a.at - 1, now, free_line);
    if (i < 0) {
      Conflict(out, key(text));
      continue;
    }
    fate[static_cast<std::size_t>(i)] = kDrop;
  }
  if (!c.removed.empty()) {
    std::unordered_map<std::string_view, int> there;
    for (const auto& r : c.removed) there.emplace(key(r.text), 0);
    // Counts the lines that would stay under each removed key. More than kept_alike means the name
    // came back since, and restoring the old line would double it.
    for (std::size_t i = 0; i < now.size(); ++i) {
      if (fate[i] != kKeep) continue;
      auto it = there.find(key(now[i]));
      if (it != there.end()) ++it->second;
    }
    for (const auto& r : c.removed)
      if (there[key(r.text)] > r.kept_alike) Conflict(out, key(r.text));
  }
  // Checked only now, so that the caller gets the keys of all conflicts at once.
  if (!out.conflicts.empty()) return false;

  // The lines as they stand before the removed ones return, changed ones already with their old
  // text, because an anchor holds the old text of its line. The views point into now and old_text,
  // which must not change from here on.
  std::vector<std::string_view> rest;
  rest.reserve(now.size());
  for (std::size_t i = 0; i < now.size(); ++i) {
    if (fate[i] == kKeep) rest.push_back(now[i]);
    if (fate[i] == kReplace) rest.push_back(old_text[i]);
  }
  // Where each removed line goes: -1 first of all, rest.size() at the end,
  // else after rest[slot].
  const int at_end = static_cast<int>(rest.size());
  // Two more lists than lines: one for before the first line and one for the end. slot_list shifts
  // by one, so that slot -1 is index 0.
  std::vector<std::vector<const std::string*>> after(rest.size() + 2);
  auto slot_list = [&](int slot) -> std::vector<const std::string*>& {
    return after[static_cast<std::size_t>(slot + 1)];
  };
  const LinesByHash rest_by_hash(rest);
  // Kept from one removed line to the next: kAfterRemoved leaves it alone, so a run of removed
  // lines lands in one list in its old order. This relies on c.removed being in old order.
  int slot = -1;
  for (const auto& r : c.removed) {
    switch (r.anchor) {
      case LineChanges::Removed::Anchor::kFirst:
        slot = -1;
        break;
      case LineChanges::Removed::Anchor::kAfterRemoved:
        break;
      case LineChanges::Removed::Anchor::kAfter: {
        const std::string_view text = r.after;
        // r.at counts from 1 and the line before it stood one higher up, hence minus 2: for a line
        // removed at 2 the search starts around index 0.
        const int i = rest_by_hash.Nearest(ShortLineHash(text), &text, r.at - 2, rest, [](int) { return true; });
        slot = i < 0 ? at_end : i;
        break;
      }
    }
    slot_list(slot).push_back(&r.text);
  }
  out.lines.reserve(rest.size() + c.removed.size());
  for (const std::string* line : slot_list(-1)) out.lines.push_back(*line);
  for (int i = 0; i < at_end; ++i) {
    out.lines.emplace_back(rest[static_cast<std::size_t>(i)]);
    for (const std::string* line : slot_list(i)) out.lines.push_back(*line);
  }
  // Lines whose anchor is gone come last, after the host's own appended lines too.
  for (const std::string* line : slot_list(at_end)) out.lines.push_back(*line);
  return true;
}
