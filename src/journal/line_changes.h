// The change a rewrite made to a listing's entry lines, as the journal
// keeps it: the lines it removed (each with the line that stood before
// it), added and changed, and, where the lines it kept changed their order
// (a sort), the new order as positions, never a second copy of the text;
// and the reverse of such a change applied to the lines as they are now,
// which keeps every line the change did not touch (the host's appends
// among them).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What tells one line of a listing from another for the journal (an entry
// line's file name): a removed line whose key is there again, or a line
// the change left that is no longer there, stops its undo.
using LineKey = std::string_view (*)(std::string_view line);

// The hash the journal keeps of a line (and of the lines of a new order).
uint64_t LineHash(std::string_view line);
// The short hash a changed line is found by.
uint32_t ShortLineHash(std::string_view line);
uint64_t LinesHash(const std::vector<std::string_view>& lines, std::size_t count);

struct LineChanges {
  int old_count = 0, new_count = 0;
  // Where the kept lines changed their order: for each new position
  // 1..new_count the old position (from 1) its line came from, 0 for a line
  // added or changed. Empty: the kept lines stand in their old order.
  std::vector<int> order;
  uint64_t new_hash = 0;  // with an order: LinesHash of the new lines

  struct Removed {
    // Where it goes back: after the line `after`, first of all, or after
    // the removed line before it.
    enum class Anchor : uint8_t { kAfter, kFirst, kAfterRemoved };
    int at = 0;  // its old position
    Anchor anchor = Anchor::kAfterRemoved;
    std::string after;
    // Lines of the same key the change kept: as many may be there still.
    int kept_alike = 0;
    std::string text;
  };
  struct Added {
    int at = 0;  // its new position
    std::string text;
  };
  // A line whose key stayed and whose text changed: the hash of its new
  // text (which the listing holds) and only what the old one had otherwise
  // (from byte `at`, the `cut` bytes of the new text were `was`), so that a
  // size refreshed costs the bytes of the size; and its key.
  struct Changed {
    int old_at = 0, new_at = 0;
    uint32_t new_hash = 0;
    int at = 0, cut = 0;
    std::string was;
    std::string key;
    // The old text, from the new one.
    std::string OldText(std::string_view now) const;
  };
  std::vector<Removed> removed;  // in old order
  std::vector<Added> added;      // in new order
  std::vector<Changed> changed;  // in old order

  bool empty() const { return order.empty() && removed.empty() && added.empty() && changed.empty(); }
};

// The change from before to after (the entry lines a rewrite read and
// those it wrote, in order).
LineChanges DiffLines(const std::vector<std::string_view>& before,
                      const std::vector<std::string_view>& after, LineKey key);

// "2 entries removed, 1 added, 3 changed", "the order changed"; "no change".
std::string ChangesSummary(const LineChanges& changes);

// Whether the change touched a line of that key (any line, where it
// changed the order).
bool TouchesKey(const LineChanges& changes, std::string_view key, LineKey key_of);
// The keys of the lines the change touched (none for an order: see order).
std::vector<std::string> TouchedKeys(const LineChanges& changes, LineKey key_of);

// The reverse of the change applied to `now`: removed lines back after the
// line that stood before them where it is still there (else at the end),
// added lines taken out, changed lines given their old text, the old order
// restored; every other line of now kept where it stands (those after a
// new order's lines after the old ones). False where a line the change
// touched is no longer as it left it: conflicts then names their keys
// (an empty key: the lines of a new order, which must all be as it left
// them).
struct Reversed {
  std::vector<std::string> lines;
  std::vector<std::string> conflicts;
};
bool ReverseLines(const LineChanges& changes, const std::vector<std::string_view>& now,
                  LineKey key, Reversed& out);
