#include "platform/terminal/key_decoder.h"

#include <cstdlib>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal/pc_keys.h"

namespace {

using namespace shift_bit;

constexpr PcKey Ext(uint8_t s) { return PcKey{0, s}; }
constexpr PcKey Chr(char c) { return PcKey{static_cast<uint8_t>(c), 0}; }

struct SequenceEntry {
  std::string_view bytes;
  PcKey key;
  uint8_t modifiers;  // held keys the sequence itself implies
};

// Every unmodified form we know, from xterm/VTE, VT220, rxvt, PuTTY, the
// Linux console, tmux and kitty. Modified forms (CSI 1;5A, CSI 15;2~, rxvt's
// $ ^ @ endings) are reduced to one of these and then mapped through
// kModifiedKeys.
constexpr SequenceEntry kSequences[] = {
    // Cursor keys, normal and application mode.
    {"\x1b[A", Ext(scan::kUp), 0},
    {"\x1b[B", Ext(scan::kDown), 0},
    {"\x1b[C", Ext(scan::kRight), 0},
    {"\x1b[D", Ext(scan::kLeft), 0},
    {"\x1bOA", Ext(scan::kUp), 0},
    {"\x1bOB", Ext(scan::kDown), 0},
    {"\x1bOC", Ext(scan::kRight), 0},
    {"\x1bOD", Ext(scan::kLeft), 0},
    // rxvt: shifted arrows in CSI lower case, control arrows in SS3 lower case.
    {"\x1b[a", Ext(scan::kUp), kLeftShift},
    {"\x1b[b", Ext(scan::kDown), kLeftShift},
    {"\x1b[c", Ext(scan::kRight), kLeftShift},
    {"\x1b[d", Ext(scan::kLeft), kLeftShift},
    {"\x1bOa", Ext(scan::kUp), kCtrl},
    {"\x1bOb", Ext(scan::kDown), kCtrl},
    {"\x1bOc", Ext(scan::kRight), kCtrl},
    {"\x1bOd", Ext(scan::kLeft), kCtrl},
    // Home and End in all their forms.
    {"\x1b[H", Ext(scan::kHome), 0},
    {"\x1b[F", Ext(scan::kEnd), 0},
    {"\x1bOH", Ext(scan::kHome), 0},
    {"\x1bOF", Ext(scan::kEnd), 0},
    {"\x1b[1~", Ext(scan::kHome), 0},
    {"\x1b[4~", Ext(scan::kEnd), 0},
    {"\x1b[7~", Ext(scan::kHome), 0},
    {"\x1b[8~", Ext(scan::kEnd), 0},
    // The editing block.
    {"\x1b[2~", Ext(scan::kIns), 0},
    {"\x1b[3~", Ext(scan::kDel), 0},
    {"\x1b[5~", Ext(scan::kPgUp), 0},
    {"\x1b[6~", Ext(scan::kPgDn), 0},
    // F1-F4: VT100 PF keys (SS3), VT220/rxvt/PuTTY tilde forms, kitty CSI forms.
    {"\x1bOP", Ext(scan::kF1 + 0), 0},
    {"\x1bOQ", Ext(scan::kF1 + 1), 0},
    {"\x1bOR", Ext(scan::kF1 + 2), 0},
    {"\x1bOS", Ext(scan::kF1 + 3), 0},
    {"\x1b[P", Ext(scan::kF1 + 0), 0},
    {"\x1b[Q", Ext(scan::kF1 + 1), 0},
    {"\x1b[R", Ext(scan::kF1 + 2), 0},
    {"\x1b[S", Ext(scan::kF1 + 3), 0},
    {"\x1b[11~", Ext(scan::kF1 + 0), 0},
    {"\x1b[12~", Ext(scan::kF1 + 1), 0},
    {"\x1b[13~", Ext(scan::kF1 + 2), 0},
    {"\x1b[14~", Ext(scan::kF1 + 3), 0},
    {"\x1b[15~", Ext(scan::kF1 + 4), 0},
    {"\x1b[17~", Ext(scan::kF1 + 5), 0},
    {"\x1b[18~", Ext(scan::kF1 + 6), 0},
    {"\x1b[19~", Ext(scan::kF1 + 7), 0},
    {"\x1b[20~", Ext(scan::kF1 + 8), 0},
    {"\x1b[21~", Ext(scan::kF1 + 9), 0},
    {"\x1b[23~", Ext(scan::kF11), 0},
    {"\x1b[24~", Ext(scan::kF12), 0},
    // The Linux console's F1-F5.
    {"\x1b[[A", Ext(scan::kF1 + 0), 0},
    {"\x1b[[B", Ext(scan::kF1 + 1), 0},
    {"\x1b[[C", Ext(scan::kF1 + 2), 0},
    {"\x1b[[D", Ext(scan::kF1 + 3), 0},
    {"\x1b[[E", Ext(scan::kF1 + 4), 0},
    // Back-tab.
    {"\x1b[Z", Ext(scan::kShiftTab), kLeftShift},
    // The keypad in application mode.
    {"\x1bOM", Chr('\r'), 0},
    {"\x1bOX", Chr('='), 0},
    {"\x1bOj", Chr('*'), 0},
    {"\x1bOk", Chr('+'), 0},
    {"\x1bOl", Chr(','), 0},
    {"\x1bOm", Chr('-'), 0},
    {"\x1bOn", Chr('.'), 0},
    {"\x1bOo", Chr('/'), 0},
    {"\x1bOp", Chr('0'), 0},
    {"\x1bOq", Chr('1'), 0},
    {"\x1bOr", Chr('2'), 0},
    {"\x1bOs", Chr('3'), 0},
    {"\x1bOt", Chr('4'), 0},
    {"\x1bOu", Chr('5'), 0},
    {"\x1bOv", Chr('6'), 0},
    {"\x1bOw", Chr('7'), 0},
    {"\x1bOx", Chr('8'), 0},
    {"\x1bOy", Chr('9'), 0},
};

// What the PC keyboard gives for an extended key with Shift, Ctrl or Alt.
// Where the PC has no code of its own (Shift with the cursor keys) the plain
// key is given, as the PC does.
struct ModifiedKey {
  uint8_t plain, shift, ctrl, alt;
};
constexpr ModifiedKey kModifiedKeys[] = {
    {scan::kF1, scan::kShiftF1 + 0, scan::kCtrlF1 + 0, scan::kAltF1 + 0},
    {scan::kF2, scan::kShiftF1 + 1, scan::kCtrlF1 + 1, scan::kAltF1 + 1},
    {scan::kF3, scan::kShiftF1 + 2, scan::kCtrlF1 + 2, scan::kAltF1 + 2},
    {scan::kF4, scan::kShiftF1 + 3, scan::kCtrlF1 + 3, scan::kAltF1 + 3},
    {scan::kF5, scan::kShiftF1 + 4, scan::kCtrlF1 + 4, scan::kAltF1 + 4},
    {scan::kF6, scan::kShiftF1 + 5, scan::kCtrlF1 + 5, scan::kAltF1 + 5},
    {scan::kF7, scan::kShiftF1 + 6, scan::kCtrlF1 + 6, scan::kAltF1 + 6},
    {scan::kF8, scan::kShiftF1 + 7, scan::kCtrlF1 + 7, scan::kAltF1 + 7},
    {scan::kF9, scan::kShiftF1 + 8, scan::kCtrlF1 + 8, scan::kAltF1 + 8},
    {scan::kF10, scan::kShiftF1 + 9, scan::kCtrlF1 + 9, scan::kAltF1 + 9},
    {scan::kF11, scan::kShiftF11, scan::kCtrlF11, scan::kAltF11},
    {scan::kF12, scan::kShiftF12, scan::kCtrlF12, scan::kAltF12},
    {scan::kHome, scan::kHome, scan::kCtrlHome, scan::kAltHome},
    {scan::kUp, scan::kUp, scan::kCtrlUp, scan::kAltUp},
    {scan::kPgUp, scan::kPgUp, scan::kCtrlPgUp, scan::kAltPgUp},
    {scan::kLeft, scan::kLeft, scan::kCtrlLeft, scan::kAltLeft},
    {scan::kRight, scan::kRight, scan::kCtrlRight, scan::kAltRight},
    {scan::kEnd, scan::kEnd, scan::kCtrlEnd, scan::kAltEnd},
    {scan::kDown, scan::kDown, scan::kCtrlDown, scan::kAltDown},
    {scan::kPgDn, scan::kPgDn, scan::kCtrlPgDn, scan::kAltPgDn},
    {scan::kIns, scan::kIns, scan::kCtrlIns, scan::kAltIns},
    {scan::kDel, scan::kDel, scan::kCtrlDel, scan::kAltDel},
    {scan::kShiftTab, scan::kShiftTab, scan::kCtrlTab, scan::kAltTab},
};

// ALT with a letter, digit or punctuation key: the scan code of that key.
struct AltEntry {
  char ch;
  uint8_t scan;
};
constexpr AltEntry kAltKeys[] = {
    {'q', scan::kAltQ},  {'w', scan::kAltW},  {'e', scan::kAltE},  {'r', scan::kAltR},  {'t', scan::kAltT},  {'y', scan::kAltY},  {'u', scan::kAltU},  {'i', scan::kAltI},
    {'o', scan::kAltO},  {'p', scan::kAltP},  {'a', scan::kAltA},  {'s', scan::kAltS},  {'d', scan::kAltD},  {'f', scan::kAltF},  {'g', scan::kAltG},  {'h', scan::kAltH},
    {'j', scan::kAltJ},  {'k', scan::kAltK},  {'l', scan::kAltL},  {'z', scan::kAltZ},  {'x', scan::kAltX},  {'c', scan::kAltC},  {'v', scan::kAltV},  {'b', scan::kAltB},
    {'n', scan::kAltN},  {'m', scan::kAltM},  {'1', scan::kAlt1 + 0}, {'2', scan::kAlt1 + 1}, {'3', scan::kAlt1 + 2}, {'4', scan::kAlt1 + 3}, {'5', scan::kAlt1 + 4}, {'6', scan::kAlt1 + 5},
    {'7', scan::kAlt1 + 6}, {'8', scan::kAlt1 + 7}, {'9', scan::kAlt1 + 8}, {'0', scan::kAlt0}, {'-', scan::kAltMinus}, {'=', scan::kAltEquals}, {'[', scan::kAltLeftBracket},  {']', scan::kAltRightBracket},
    {';', scan::kAltSemicolon},  {'\'', scan::kAltQuote}, {'`', scan::kAltBackquote},  {'\\', scan::kAltBackslash}, {',', scan::kAltComma},  {'.', scan::kAltPeriod},  {'/', scan::kAltSlash},
};

bool AltKey(uint32_t ch, PcKey* key) {
  if (ch >= 'A' && ch <= 'Z') ch += 'a' - 'A';
  for (const AltEntry& e : kAltKeys)
    if (static_cast<uint32_t>(static_cast<unsigned char>(e.ch)) == ch) {
      *key = Ext(e.scan);
      return true;
    }
  return false;
}

const SequenceEntry* FindSequence(std::string_view bytes) {
  for (const SequenceEntry& e : kSequences)
    if (e.bytes == bytes) return &e;
  return nullptr;
}

PcKey ApplyModifiers(PcKey plain, uint8_t mods) {
  if (plain.ch != 0) return plain;
  for (const ModifiedKey& m : kModifiedKeys) {
    if (m.plain != plain.scan) continue;
    if (mods & kAlt) return Ext(m.alt);
    if (mods & kCtrl) return Ext(m.ctrl);
    if (mods & (kLeftShift | kRightShift)) return Ext(m.shift);
    return plain;
  }
  return plain;
}

// xterm's and kitty's modifier parameter: 1 + bit mask.
uint8_t ModifierBits(long param) {
  if (param < 1) return 0;
  long m = param - 1;
  uint8_t bits = 0;
  if (m & 1) bits |= kLeftShift;
  if (m & (2 | 8 | 32)) bits |= kAlt;  // Alt, Super-as-Meta, Meta
  if (m & 4) bits |= kCtrl;
  return bits;
}

uint8_t LockBits(long param) {
  if (param < 1) return 0;
  long m = param - 1;
  return static_cast<uint8_t>((m & 64 ? kCapsLock : 0) | (m & 128 ? kNumLock : 0));
}

struct CsiParams {
  std::vector<long> values;  // -1 where a parameter is empty
  bool private_marker = false;
  long Get(size_t i, long fallback) const {
    return i < values.size() && values[i] >= 0 ? values[i] : fallback;
  }
};

// Parameters between "ESC [" and the final byte; only the first sub-field
// (before ':') of each counts.
CsiParams ParseParams(std::string_view body) {
  CsiParams p;
  if (!body.empty() && body[0] >= '<' && body[0] <= '?') {
    p.private_marker = true;
    return p;
  }
  long value = -1;
  bool in_sub = false;
  for (char c : body) {
    if (c >= '0' && c <= '9') {
      if (!in_sub) value = (value < 0 ? 0 : value) * 10 + (c - '0');
      if (value > 0x10FFFF) value = 0x10FFFF;
    } else if (c == ':') {
      in_sub = true;
    } else if (c == ';') {
      p.values.push_back(value);
      value = -1;
      in_sub = false;
    }
  }
  p.values.push_back(value);
  return p;
}

// Keypad keys as kitty numbers them when it reports them apart.
constexpr uint32_t kKittyKeypadFirst = 57399;
constexpr PcKey kKittyKeypad[] = {
    Chr('0'),        Chr('1'),         Chr('2'),         Chr('3'),         Chr('4'),
    Chr('5'),        Chr('6'),         Chr('7'),         Chr('8'),         Chr('9'),
    Chr('.'),        Chr('/'),         Chr('*'),         Chr('-'),         Chr('+'),
    Chr('\r'),       Chr('='),         Chr(','),         Ext(scan::kLeft), Ext(scan::kRight),
    Ext(scan::kUp),  Ext(scan::kDown), Ext(scan::kPgUp), Ext(scan::kPgDn), Ext(scan::kHome),
    Ext(scan::kEnd), Ext(scan::kIns),  Ext(scan::kDel),
};

}  // namespace

void KeyDecoder::Emit(PcKey key, uint8_t mods, bool locks_known, uint8_t locks) {
  keys_.push_back(DecodedKey{key, mods, locks_known, locks});
}

void KeyDecoder::EmitCharacter(char32_t code_point, uint8_t mods, bool locks_known,
                               uint8_t locks) {
  const int code = UnicodeToCp437(code_point);
  if (code < 0x20) {
    ++refused_;
    return;
  }
  Emit(PcKey{static_cast<uint8_t>(code), 0}, mods, locks_known, locks);
}

bool KeyDecoder::Next(DecodedKey* key) {
  if (keys_.empty()) return false;
  *key = keys_.front();
  keys_.pop_front();
  return true;
}

void KeyDecoder::Feed(std::string_view bytes) {
  buffer_.append(bytes);
  while (!buffer_.empty())
    if (DecodeOne(false) == Step::kNeedMore) break;
}

void KeyDecoder::Expire() {
  while (!buffer_.empty()) DecodeOne(true);
}

KeyDecoder::Step KeyDecoder::DecodeOne(bool final) {
  const uint8_t b = static_cast<uint8_t>(buffer_[0]);
  if (report_tail_ > 0 && TakeReportTail(b, &report_tail_)) {
    Consume(1);
    return Step::kDone;
  }
  if (b == 0x1B) return DecodeEscape(final);
  if (b >= 0x80) {
    if (utf8_) return DecodeUtf8(final);
    PcKey key;
    if (AltKey(b & 0x7F, &key))
      Emit(key, kAlt);
    else
      EmitCharacter(b);  // Latin-1
    Consume(1);
    return Step::kDone;
  }
  DecodeByte(b);
  Consume(1);
  return Step::kDone;
}

void KeyDecoder::DecodeByte(uint8_t b) {
  switch (b) {
    case 0x7F:
    case 0x08:
      Emit(PcKey{8, 0}, 0);  // both are the BACKSPACE key on one terminal or another
      return;
    case '\r':
    case '\n':
      Emit(PcKey{13, 0}, 0);
      return;
    case '\t':
      Emit(PcKey{9, 0}, 0);
      return;
    case 0:
      Emit(Ext(3), kCtrl);  // Ctrl-@ (Ctrl-Space)
      return;
  }
  Emit(PcKey{b, 0}, b < 0x20 ? kCtrl : 0);
}

KeyDecoder::Step KeyDecoder::DecodeEscape(bool final) {
  if (buffer_.size() == 1) {
    if (!final) return Step::kNeedMore;
    Emit(PcKey{27, 0}, 0);
    Consume(1);
    return Step::kDone;
  }
  const uint8_t c = static_cast<uint8_t>(buffer_[1]);
  if (c == '[') return DecodeCsi(0, 0, final);
  if (c == 'O') return DecodeSs3(0, 0, final);
  if (c == 0x1B) {
    // A second ESC: the first was the ESC key. rxvt sends ALT with an arrow
    // or a function key so (ESC ESC [ B), but GNU screen glues a lone ESC
    // it held back to the next key just the same, and ALT with those keys
    // does nothing here: ESC then Down, never ALT-Down.
    Emit(PcKey{27, 0}, 0);
    Consume(1);
    return Step::kDone;
  }
  PcKey key;
  if (c == 0x7F || c == 0x08) {
    Emit(Ext(scan::kAltBackspace), kAlt);
    Consume(2);
  } else if (AltKey(c, &key)) {
    Emit(key, kAlt);
    Consume(2);
  } else {
    // No ALT code for this key: the ESC was a key of its own.
    Emit(PcKey{27, 0}, 0);
    Consume(1);
  }
  return Step::kDone;
}

KeyDecoder::Step KeyDecoder::DecodeCsi(size_t start, uint8_t extra, bool final) {
  // Longer than any key sequence: noise, thrown away.
  constexpr size_t kMaxSequence = 48;
  size_t i = start + 2;
  if (i >= buffer_.size()) {
    if (!final) return Step::kNeedMore;
    if (start == 0) {
      Emit(Ext(scan::kAltLeftBracket), kAlt);  // ESC [ and nothing more: ALT-[
      Consume(2);
    } else {
      Emit(PcKey{27, 0}, 0);
      Consume(1);
    }
    return Step::kDone;
  }
  if (buffer_[i] == '<' || buffer_[i] == 'M') return DecodeMouse(start, final);
  if (buffer_[i] == '[') {  // the Linux console's ESC [ [ letter
    if (i + 1 >= buffer_.size()) {
      if (!final) return Step::kNeedMore;
      Consume(buffer_.size());
      return Step::kDone;
    }
    if (const SequenceEntry* e =
            FindSequence(std::string_view(buffer_).substr(start, i + 2 - start)))
      Emit(ApplyModifiers(e->key, e->modifiers | extra), e->modifiers | extra);
    Consume(i + 2);
    return Step::kDone;
  }
  while (i < buffer_.size()) {
    const uint8_t c = static_cast<uint8_t>(buffer_[i]);
    if (c < 0x20 || c > 0x3F || c == '$') break;  // rxvt ends shifted keys with $
    if (i - start > kMaxSequence) {
      Consume(i);
      return Step::kDone;
    }
    ++i;
  }
  if (i >= buffer_.size()) {
    if (!final) return Step::kNeedMore;
    Consume(buffer_.size());
    return Step::kDone;
  }
  const uint8_t f = static_cast<uint8_t>(buffer_[i]);
  if (f < 0x20 || f > 0x7E) {  // cut off by a control byte: drop what came before it
    Consume(i);
    return Step::kDone;
  }
  const std::string sequence = buffer_.substr(start, i + 1 - start);
  Consume(i + 1);

  if (const SequenceEntry* e = FindSequence(sequence)) {
    Emit(ApplyModifiers(e->key, e->modifiers | extra), e->modifiers | extra);
    return Step::kDone;
  }
  const CsiParams p = ParseParams(std::string_view(sequence).substr(2, sequence.size() - 3));
  if (p.private_marker) return Step::kDone;  // a report, not a key

  std::string canonical;
  uint8_t mods = extra;
  switch (f) {
    case 'u':
      DecodeKittyKey(p.Get(0, -1), p.Get(1, 1), extra, true);
      return Step::kDone;
    case '~':
      if (p.Get(0, -1) == 27) {  // xterm modifyOtherKeys: CSI 27 ; mods ; code ~
        DecodeKittyKey(p.Get(2, -1), p.Get(1, 1), extra, false);
        return Step::kDone;
      }
      canonical = "\x1b[" + std::to_string(p.Get(0, 0)) + "~";
      mods |= ModifierBits(p.Get(1, 1));
      break;
    case '$':
    case '^':
    case '@':
      canonical = "\x1b[" + std::to_string(p.Get(0, 0)) + "~";
      mods |= f == '$' ? kLeftShift : f == '^' ? kCtrl : (kCtrl | kLeftShift);
      break;
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'H':
    case 'F':
      // The key number is always 1 here; anything else is a report such as
      // a cursor position, never a key.
      if (p.Get(0, 1) != 1) return Step::kDone;
      canonical = std::string("\x1b[") + static_cast<char>(f);
      mods |= ModifierBits(p.Get(1, 1));
      break;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      if (p.Get(0, 1) != 1) return Step::kDone;
      canonical = std::string("\x1bO") + static_cast<char>(f);
      mods |= ModifierBits(p.Get(1, 1));
      break;
    default:
      return Step::kDone;  // unknown: dropped whole
  }
  if (const SequenceEntry* e = FindSequence(canonical))
    Emit(ApplyModifiers(e->key, e->modifiers | mods), e->modifiers | mods);
  return Step::kDone;
}

KeyDecoder::Step KeyDecoder::DecodeSs3(size_t start, uint8_t extra, bool final) {
  size_t i = start + 2;
  if (i >= buffer_.size()) {
    if (!final) return Step::kNeedMore;
    if (start == 0) {
      Emit(Ext(scan::kAltO), kAlt);  // ESC O and nothing more: ALT-O
      Consume(2);
    } else {
      Emit(PcKey{27, 0}, 0);
      Consume(1);
    }
    return Step::kDone;
  }
  long mod_param = 0;
  while (i < buffer_.size() && buffer_[i] >= '0' && buffer_[i] <= '9' && i - start < 8)
    mod_param = mod_param * 10 + (buffer_[i++] - '0');
  if (i >= buffer_.size()) {
    if (!final) return Step::kNeedMore;
    Consume(buffer_.size());
    return Step::kDone;
  }
  const std::string canonical = std::string("\x1bO") + buffer_[i];
  Consume(i + 1);
  const uint8_t mods = extra | ModifierBits(mod_param);
  if (const SequenceEntry* e = FindSequence(canonical))
    Emit(ApplyModifiers(e->key, e->modifiers | mods), e->modifiers | mods);
  return Step::kDone;
}

void KeyDecoder::DecodeKittyKey(long code, long mod_param, uint8_t extra, bool kitty) {
  if (code < 0) return;
  const uint8_t mods = extra | ModifierBits(mod_param);
  const uint8_t locks = kitty ? LockBits(mod_param) : 0;
  auto emit = [&](PcKey key) { Emit(key, mods, kitty, locks); };
  const uint32_t cp = static_cast<uint32_t>(code);
  if (cp >= kKittyKeypadFirst && cp < kKittyKeypadFirst + std::size(kKittyKeypad)) {
    emit(ApplyModifiers(kKittyKeypad[cp - kKittyKeypadFirst], mods));
    return;
  }
  if (cp >= 0xE000 && cp <= 0xF8FF) return;  // other functional keys (lock keys, media)
  switch (cp) {
    case 27:
      emit(PcKey{27, 0});
      return;
    case 13:
      emit(PcKey{13, 0});
      return;
    case 9:
      emit(mods & (kAlt | kCtrl | kLeftShift) ? ApplyModifiers(Ext(scan::kShiftTab), mods)
                                              : PcKey{9, 0});
      return;
    case 8:
    case 127:
      emit(mods & kAlt ? Ext(scan::kAltBackspace) : PcKey{8, 0});
      return;
  }
  PcKey key;
  if ((mods & kAlt) && AltKey(cp, &key)) {
    emit(key);
    return;
  }
  if ((mods & kCtrl) && ((cp >= '@' && cp <= '_') || (cp >= 'a' && cp <= 'z'))) {
    emit(cp == '@' ? Ext(3) : PcKey{static_cast<uint8_t>(cp & 0x1F), 0});
    return;
  }
  uint32_t ch = cp;
  if (ch >= 'a' && ch <= 'z') {
    const bool upper = ((mods & kLeftShift) != 0) != ((locks & kCapsLock) != 0);
    if (upper) ch -= 'a' - 'A';
  }
  if (ch < 0x20) {
    emit(PcKey{static_cast<uint8_t>(ch), 0});
    return;
  }
  EmitCharacter(ch, mods, kitty, locks);
}

KeyDecoder::Step KeyDecoder::DecodeUtf8(bool final) {
  const uint8_t b = static_cast<uint8_t>(buffer_[0]);
  size_t length = b >= 0xC2 && b <= 0xDF   ? 2
                  : b >= 0xE0 && b <= 0xEF ? 3
                  : b >= 0xF0 && b <= 0xF4 ? 4
                                           : 0;
  if (length == 0) {
    Consume(1);
    return Step::kDone;
  }
  uint32_t cp = b & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if (i >= buffer_.size()) {
      if (!final) return Step::kNeedMore;
      Consume(buffer_.size());
      return Step::kDone;
    }
    const uint8_t c = static_cast<uint8_t>(buffer_[i]);
    if ((c & 0xC0) != 0x80) {  // broken character: drop what came of it
      Consume(i);
      return Step::kDone;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  Consume(length);
  EmitCharacter(cp);
  return Step::kDone;
}

KeyDecoder::Step KeyDecoder::DecodeMouse(std::size_t start, bool final) {
  const ReportStep step = StepOverReport(std::string_view(buffer_).substr(start + 2), final);
  if (step.need_more) return Step::kNeedMore;
  if (step.late_tail) report_tail_ = kReportTailBytes;
  Consume(start + 2 + step.taken);
  if (step.event.action == MouseAction::kNone) return Step::kDone;
  Emit(KeyOfMouseEvent(step.event), 0);
  keys_.back().column = step.event.column;
  keys_.back().row = step.event.row;
  return Step::kDone;
}

int EscapeDelayFromEnvironment() {
  const char* value = std::getenv("ESCDELAY");
  if (!value || !*value) return kDefaultEscapeDelayMs;
  char* end = nullptr;
  long ms = std::strtol(value, &end, 10);
  if (*end != '\0' || ms < 0 || ms > 10000) return kDefaultEscapeDelayMs;
  return static_cast<int>(ms);
}
