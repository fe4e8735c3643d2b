// Decodes the bytes a terminal sends for keys into keys as the PC keyboard
// delivers them (a character, or 0 and a scan code). Pure: feed it bytes,
// pull keys, and ask it how long a caller may wait before a buffered lone
// ESC must be taken as the ESC key; it never reads a clock or a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/terminal/backend.h"
#include "platform/terminal/mouse_report.h"

struct DecodedKey {
  PcKey key;
  // Shift/Ctrl/Alt bits that the sequence itself proves were held.
  uint8_t modifiers = 0;
  // Lock bits, only when the terminal reported them (kitty protocol).
  bool locks_known = false;
  uint8_t locks = 0;
  // Where a click (scan::kClick) was, as a screen position.
  int column = 0, row = 0;
};

// The default wait for the rest of a sequence after an ESC, in milliseconds.
constexpr int kDefaultEscapeDelayMs = 25;

class KeyDecoder {
 public:
  // utf8_input: multi-byte characters are UTF-8; otherwise a byte with the
  // high bit set is the meta bit on a letter or digit (ALT) or a Latin-1
  // character.
  explicit KeyDecoder(bool utf8_input = true, int escape_delay_ms = kDefaultEscapeDelayMs)
      : utf8_(utf8_input), escape_delay_ms_(escape_delay_ms) {}

  void Feed(std::string_view bytes);
  // Takes the next decoded key; false when none is ready.
  bool Next(DecodedKey* key);
  // How many typed characters were refused since the last call: those that
  // code page 437 cannot hold, and those whose code there is a control code
  // (the glyphs of codes 1-31, such as ☻ and ←), which would otherwise act
  // as CTRL-B, ESC, ENTER and the like. The caller sounds the bell for each.
  int TakeRefused() {
    const int n = refused_;
    refused_ = 0;
    return n;
  }

  // True while buffered bytes are the incomplete start of a known sequence.
  bool Pending() const { return !buffer_.empty(); }
  // How long (ms) to wait for more bytes before calling Expire; -1 when
  // nothing is pending. A mouse report that has begun gets longer.
  int EscapeWaitMs() const {
    return !Pending() ? -1 : ReportBegun(buffer_) ? kMouseReportWaitMs : escape_delay_ms_;
  }
  // No more bytes came in time: what is buffered is decoded as it stands (a
  // lone ESC is the ESC key, ESC O is ALT-O), the rest dropped.
  void Expire();

 private:
  enum class Step { kDone, kNeedMore };
  Step DecodeOne(bool final);
  Step DecodeEscape(bool final);
  Step DecodeCsi(size_t start, uint8_t extra_mods, bool final);
  Step DecodeSs3(size_t start, uint8_t extra_mods, bool final);
  Step DecodeUtf8(bool final);
  // A mouse report (mouse_report.h) from "ESC [ <" or "ESC [ M" at start.
  Step DecodeMouse(std::size_t start, bool final);
  void DecodeByte(uint8_t b);
  // kitty's CSI code;mods u and xterm's CSI 27;mods;code ~
  void DecodeKittyKey(long code, long mod_param, uint8_t extra, bool kitty);
  void Emit(PcKey key, uint8_t mods, bool locks_known = false, uint8_t locks = 0);
  // A typed character: its CP437 code as a key, or counted as refused.
  void EmitCharacter(char32_t code_point, uint8_t mods = 0, bool locks_known = false,
                     uint8_t locks = 0);
  void Consume(size_t n) { buffer_.erase(0, n); }

  bool utf8_;
  int escape_delay_ms_;
  std::string buffer_;
  std::deque<DecodedKey> keys_;
  int refused_ = 0;
  // Bytes of a mouse report whose start was dropped on Expire that may
  // still come; they are taken as that report's, never typed.
  int report_tail_ = 0;
};

// The escape delay from the ESCDELAY environment variable (milliseconds),
// or the default when it is unset or not a number.
int EscapeDelayFromEnvironment();
