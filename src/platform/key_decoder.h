// Turns the bytes a terminal sends into DOS keys. Pure: bytes in, keys out;
// the terminal backend reads the bytes and tells the decoder when no further
// byte came within the [Esc] time limit (about 50 ms).
//
// What it knows:
// - The common xterm, VT220, rxvt, Linux-console and tmux sequences of the
//   function, cursor and editing keys (both cursor-key modes), Shift-Tab,
//   Ctrl-Left/Right/Home/End, Alt-F1..Alt-F10, and the application-mode
//   keypad; and the sequences of the current terminal from terminfo, which
//   the backend adds with AddTerminfoKey.
// - [Esc] alone is key 27 once the time limit has passed with nothing after it.
// - [Esc] followed at once by F1..F10 (or by Alt-F1..Alt-F10) is Alt-F1..Alt-F10;
//   [Esc] followed at once by a digit 1..9, 0 is F1..F10; [Esc] in front of any
//   other key sequence is dropped. [Esc] followed at once by another single key
//   (what Alt-letter sends) is swallowed: DOS ignores Alt-letters here too.
// - Ctrl-letters are 1..26; Backspace (8 or 127) is 8; Tab 9; Enter 13 (a line
//   feed counts as Enter); printable ASCII as itself; a UTF-8 character as its
//   code page 437 byte when it has one above 127, otherwise nothing.
// - Any other escape sequence (CSI, SS3) is swallowed whole, never passed on as
//   stray keys.
#ifndef CLIENTDB_PLATFORM_KEY_DECODER_H_
#define CLIENTDB_PLATFORM_KEY_DECODER_H_

#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/terminal.h"

namespace clientdb {

class KeyDecoder {
 public:
  // A decoder that knows the built-in sequences.
  KeyDecoder();

  // Makes an escape sequence (which must start with ESC and have at least two
  // bytes) give the key, or be swallowed when key is nullopt. Replaces an
  // entry for the same bytes. Returns false when the sequence was not taken.
  bool AddSequence(std::string_view bytes, std::optional<DosKey> key);

  // The terminfo capability names the decoder can use (kf1, kcuu1, kLFT5, ...).
  static std::span<const std::string_view> TerminfoCapabilities();

  // Adds the terminal's sequence for a capability of TerminfoCapabilities().
  // Function keys beyond F10 are swallowed, except that kf49..kf58 count as
  // Alt-F1..Alt-F10 when they have xterm's Alt modifier (";3").
  // Returns false when the capability or the sequence was not taken.
  bool AddTerminfoKey(std::string_view capability, std::string_view bytes);

  // Appends bytes read from the terminal and decodes what is complete.
  void Feed(std::string_view bytes);

  // No byte came within the time limit: what is still held is decided
  // ([Esc] alone becomes 27, a cut-off sequence is dropped).
  void Timeout();

  // The next decoded key, in order.
  std::optional<DosKey> Next();
  bool HasKey() const { return !keys_.empty(); }

  // True while bytes are held waiting for more (after ESC or inside a
  // sequence or a UTF-8 character); Timeout() decides them.
  bool Waiting() const { return !pending_.empty(); }

 private:
  enum class Outcome { kKey, kSwallow, kNeedMore };
  struct Step {
    Outcome outcome = Outcome::kNeedMore;
    size_t length = 0;
    DosKey key{};
  };

  void Decode(bool final);
  Step DecodeOne(std::string_view s, bool final) const;
  Step DecodeEscape(std::string_view s, bool final) const;
  Step DecodeUtf8Key(std::string_view s, bool final) const;
  std::optional<Step> MatchTable(std::string_view s, bool final) const;

  std::map<std::string, std::optional<DosKey>, std::less<>> sequences_;
  size_t longest_ = 0;
  std::string pending_;
  std::deque<DosKey> keys_;
};

}  // namespace clientdb

#endif  // CLIENTDB_PLATFORM_KEY_DECODER_H_
