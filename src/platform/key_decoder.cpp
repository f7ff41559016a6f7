/*
 * Decodes a terminal's byte stream into DosKey values by repeatedly taking one key or one
 * ignorable sequence off the front of the held bytes. The constructor fills a sorted sequence
 * table, which AddSequence and AddTerminfoKey extend or override. Feed appends bytes and decodes
 * until a step asks for more; Timeout runs the same loop with final set, which forces a decision
 * on what is left. A step reports its outcome and the number of bytes it used, and finished keys
 * queue up until Next takes them.
 */
#include "platform/key_decoder.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace clientdb {
namespace {

constexpr char kEscByte = '\x1b';
// A parameter run longer than this is not a key sequence: it is dropped
// instead of being held for more.
constexpr size_t kLongestGenericSequence = 40;

// An extended key has ascii 0 and its code in scan; an ordinary key has its code in ascii and scan
// 0.
constexpr DosKey Ext(uint8_t scan) { return DosKey{0, scan}; }
constexpr DosKey Ascii(uint8_t code) { return DosKey{code, 0}; }

struct Builtin {
  std::string_view bytes;
  DosKey key;
};

// Sequences of xterm and its relatives in both cursor-key modes, rxvt, the
// Linux console and tmux/screen.
constexpr Builtin kBuiltins[] = {
    // Cursor keys.
    {"\x1b[A", Ext(keys::kUp)},
    {"\x1b[B", Ext(keys::kDown)},
    {"\x1b[C", Ext(keys::kRight)},
    {"\x1b[D", Ext(keys::kLeft)},
    {"\x1bOA", Ext(keys::kUp)},
    {"\x1bOB", Ext(keys::kDown)},
    {"\x1bOC", Ext(keys::kRight)},
    {"\x1bOD", Ext(keys::kLeft)},
    // Editing keys.
    {"\x1b[H", Ext(keys::kHome)},
    {"\x1bOH", Ext(keys::kHome)},
    {"\x1b[1~", Ext(keys::kHome)},
    {"\x1b[7~", Ext(keys::kHome)},
    {"\x1b[F", Ext(keys::kEnd)},
    {"\x1bOF", Ext(keys::kEnd)},
    {"\x1b[4~", Ext(keys::kEnd)},
    {"\x1b[8~", Ext(keys::kEnd)},
    {"\x1b[2~", Ext(keys::kIns)},
    {"\x1b[3~", Ext(keys::kDel)},
    {"\x1b[5~", Ext(keys::kPgUp)},
    {"\x1b[6~", Ext(keys::kPgDn)},
    {"\x1b[Z", Ext(keys::kShiftTab)},
    // Function keys.
    {"\x1bOP", Ext(keys::FunctionKey(1))},
    {"\x1bOQ", Ext(keys::FunctionKey(2))},
    {"\x1bOR", Ext(keys::FunctionKey(3))},
    {"\x1bOS", Ext(keys::FunctionKey(4))},
    {"\x1b[11~", Ext(keys::FunctionKey(1))},
    {"\x1b[12~", Ext(keys::FunctionKey(2))},
    {"\x1b[13~", Ext(keys::FunctionKey(3))},
    {"\x1b[14~", Ext(keys::FunctionKey(4))},
    {"\x1b[[A", Ext(keys::FunctionKey(1))},
    {"\x1b[[B", Ext(keys::FunctionKey(2))},
    {"\x1b[[C", Ext(keys::FunctionKey(3))},
    {"\x1b[[D", Ext(keys::FunctionKey(4))},
    {"\x1b[[E", Ext(keys::FunctionKey(5))},
    {"\x1b[15~", Ext(keys::FunctionKey(5))},
    {"\x1b[17~", Ext(keys::FunctionKey(6))},
    {"\x1b[18~", Ext(keys::FunctionKey(7))},
    {"\x1b[19~", Ext(keys::FunctionKey(8))},
    {"\x1b[20~", Ext(keys::FunctionKey(9))},
    {"\x1b[21~", Ext(keys::FunctionKey(10))},
    // Alt-F1..Alt-F10 (xterm's modifier 3, and the older SS3 forms).
    {"\x1b[1;3P", Ext(keys::AltFunctionKey(1))},
    {"\x1b[1;3Q", Ext(keys::AltFunctionKey(2))},
    {"\x1b[1;3R", Ext(keys::AltFunctionKey(3))},
    {"\x1b[1;3S", Ext(keys::AltFunctionKey(4))},
    {"\x1bO1;3P", Ext(keys::AltFunctionKey(1))},
    {"\x1bO1;3Q", Ext(keys::AltFunctionKey(2))},
    {"\x1bO1;3R", Ext(keys::AltFunctionKey(3))},
    {"\x1bO1;3S", Ext(keys::AltFunctionKey(4))},
    {"\x1bO3P", Ext(keys::AltFunctionKey(1))},
    {"\x1bO3Q", Ext(keys::AltFunctionKey(2))},
    {"\x1bO3R", Ext(keys::AltFunctionKey(3))},
    {"\x1bO3S", Ext(keys::AltFunctionKey(4))},
    {"\x1b[15;3~", Ext(keys::AltFunctionKey(5))},
    {"\x1b[17;3~", Ext(keys::AltFunctionKey(6))},
    {"\x1b[18;3~", Ext(keys::AltFunctionKey(7))},
    {"\x1b[19;3~", Ext(keys::AltFunctionKey(8))},
    {"\x1b[20;3~", Ext(keys::AltFunctionKey(9))},
    {"\x1b[21;3~", Ext(keys::AltFunctionKey(10))},
    // Ctrl with the cursor keys (xterm, then rxvt).
    {"\x1b[1;5D", Ext(keys::kCtrlLeft)},
    {"\x1b[1;5C", Ext(keys::kCtrlRight)},
    {"\x1b[1;5H", Ext(keys::kCtrlHome)},
    {"\x1b[1;5F", Ext(keys::kCtrlEnd)},
    {"\x1bOd", Ext(keys::kCtrlLeft)},
    {"\x1bOc", Ext(keys::kCtrlRight)},
    {"\x1b[7^", Ext(keys::kCtrlHome)},
    {"\x1b[8^", Ext(keys::kCtrlEnd)},
    // The numeric keypad in application mode.
    {"\x1bOp", Ascii('0')},
    {"\x1bOq", Ascii('1')},
    {"\x1bOr", Ascii('2')},
    {"\x1bOs", Ascii('3')},
    {"\x1bOt", Ascii('4')},
    {"\x1bOu", Ascii('5')},
    {"\x1bOv", Ascii('6')},
    {"\x1bOw", Ascii('7')},
    {"\x1bOx", Ascii('8')},
    {"\x1bOy", Ascii('9')},
    {"\x1bOM", Ascii(keys::kEnter)},
    {"\x1bOk", Ascii('+')},
    {"\x1bOm", Ascii('-')},
    {"\x1bOj", Ascii('*')},
    {"\x1bOo", Ascii('/')},
    {"\x1bOn", Ascii('.')},
    {"\x1bOl", Ascii(',')},
    {"\x1bOX", Ascii('=')},
};

// Ties a terminfo capability to its key. Function keys are not listed in this form, since
// AddTerminfoKey works them out from the number in "kfN".
struct NamedCapability {
  std::string_view name;
  DosKey key;
};

constexpr NamedCapability kNamedCapabilities[] = {
    {"kcuu1", Ext(keys::kUp)},        {"kcud1", Ext(keys::kDown)},
    {"kcub1", Ext(keys::kLeft)},      {"kcuf1", Ext(keys::kRight)},
    {"khome", Ext(keys::kHome)},      {"kend", Ext(keys::kEnd)},
    {"kich1", Ext(keys::kIns)},       {"kdch1", Ext(keys::kDel)},
    {"kpp", Ext(keys::kPgUp)},        {"knp", Ext(keys::kPgDn)},
    {"kcbt", Ext(keys::kShiftTab)},   {"kLFT5", Ext(keys::kCtrlLeft)},
    {"kRIT5", Ext(keys::kCtrlRight)}, {"kHOM5", Ext(keys::kCtrlHome)},
    {"kEND5", Ext(keys::kCtrlEnd)},
};

// Must agree with the last kfN in kCapabilityNames: a higher number is refused by
// FunctionCapNumber.
constexpr int kHighestFunctionCap = 63;
constexpr int kFirstAltFunctionCap = 49;  // xterm: kf49..kf58 = Alt-F1..Alt-F10

// The names offered to callers. A name added here also needs an entry in kNamedCapabilities, or a
// kfN number within the limit, or AddTerminfoKey will refuse it.
constexpr std::string_view kCapabilityNames[] = {
    "kcuu1", "kcud1", "kcub1", "kcuf1", "khome", "kend", "kich1", "kdch1", "kpp",  "knp",
    "kcbt",  "kLFT5", "kRIT5", "kHOM5", "kEND5", "kf1",  "kf2",   "kf3",   "kf4",  "kf5",
    "kf6",   "kf7",   "kf8",   "kf9",   "kf10",  "kf11", "kf12",  "kf13",  "kf14", "kf15",
    "kf16",  "kf17",  "kf18",  "kf19",  "kf20",  "kf21", "kf22",  "kf23",  "kf24", "kf25",
    "kf26",  "kf27",  "kf28",  "kf29",  "kf30",  "kf31", "kf32",  "kf33",  "kf34", "kf35",
    "kf36",  "kf37",  "kf38",  "kf39",  "kf40",  "kf41", "kf42",  "kf43",  "kf44", "kf45",
    "kf46",  "kf47",  "kf48",  "kf49",  "kf50",  "kf51", "kf52",  "kf53",  "kf54", "kf55",
    "kf56",  "kf57",  "kf58",  "kf59",  "kf60",  "kf61", "kf62",  "kf63",
};

// The function key number of "kfN", or 0.
int FunctionCapNumber(std::string_view cap) {
  if (cap.size() < 3 || cap.substr(0, 2) != "kf") return 0;
  int n = 0;
  auto [end, error] = std::from_chars(cap.data() + 2, cap.data() + cap.size(), n);
  // The whole rest must be a number: "kf1x" stops early and gives 0, as does a number too large
  // for int.
  if (error != std::errc() || end != cap.data() + cap.size()) return 0;
  return n >= 1 && n <= kHighestFunctionCap ? n : 0;
}

bool InRange(char c, int low, int high) {
  // A plain char may be signed, and bytes from 0x80 up would then compare as negative.
  const auto b = static_cast<uint8_t>(c);
  return b >= low && b <= high;
}

// Alt-F1..Alt-F10 have scan codes 104 to 113 and so fail this test, which keeps DecodeEscape from
// shifting them a second time.
bool IsPlainFunctionKey(DosKey key) {
  return key.ascii == 0 && key.scan >= keys::kF1 && key.scan <= keys::kF10;
}

}  // namespace

KeyDecoder::KeyDecoder() {
  for (const Builtin& b : kBuiltins) AddSequence(b.bytes, b.key);
}

bool KeyDecoder::AddSequence(std::string_view bytes, std::optional<DosKey> key) {
  // A lone ESC cannot be an entry: DecodeEscape settles that case itself, and MatchTable tries no
  // length below 2.
  if (bytes.size() < 2 || bytes[0] != kEscByte) return false;
  sequences_.insert_or_assign(std::string(bytes), key);
  // Bounds the prefix search in MatchTable; an entry longer than this would not be found.
  longest_ = std::max(longest_, bytes.size());
  return true;
}

std::span<const std::string_view> KeyDecoder::TerminfoCapabilities() { return kCapabilityNames; }

bool KeyDecoder::AddTerminfoKey(std::string_view capability, std::string_view bytes) {
  if (const int n = FunctionCapNumber(capability)) {
    if (n <= 10) return AddSequence(bytes, Ext(keys::FunctionKey(n)));
    // kf49 gives 49 - 49 + 1 = 1, Alt-F1, and kf58 gives Alt-F10. Without the ";3" the key goes on
    // to be swallowed like other high function keys.
    if (n >= kFirstAltFunctionCap && n < kFirstAltFunctionCap + 10 &&
        bytes.find(";3") != std::string_view::npos) {
      return AddSequence(bytes, Ext(keys::AltFunctionKey(n - kFirstAltFunctionCap + 1)));
    }
    // A key the program has no use for: swallowed, without displacing a key.
    if (sequences_.find(bytes) != sequences_.end()) return false;
    return AddSequence(bytes, std::nullopt);
  }
  for (const NamedCapability& cap : kNamedCapabilities) {
    if (cap.name == capability) return AddSequence(bytes, cap.key);
  }
  return false;
}

void KeyDecoder::Feed(std::string_view bytes) {
  // A sequence may be split over several reads, so new bytes join those still held and are decoded
  // together.
  pending_.append(bytes);
  Decode(false);
}

void KeyDecoder::Timeout() { Decode(true); }

std::optional<DosKey> KeyDecoder::Next() {
  if (keys_.empty()) return std::nullopt;
  DosKey key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::Decode(bool final) {
  // This view points into pending_, so the string must not change until the loop is done; the used
  // bytes are erased in one go afterwards.
  const std::string_view all = pending_;
  size_t pos = 0;
  while (pos < all.size()) {
    const Step step = DecodeOne(all.substr(pos), final);
    // The bytes from pos on stay in pending_ for the next Feed or Timeout. With final set no
    // branch gives this outcome, so a Timeout leaves nothing held.
    if (step.outcome == Outcome::kNeedMore) break;
    if (step.outcome == Outcome::kKey) keys_.push_back(step.key);
    pos += step.length;
  }
  pending_.erase(0, pos);
}

// Needs at least one byte, which the loop in Decode ensures.
KeyDecoder::Step KeyDecoder::DecodeOne(std::string_view s, bool final) const {
  const auto b = static_cast<uint8_t>(s[0]);
  if (b == keys::kEsc) return DecodeEscape(s, final);
  // As a key this would be ascii 0 with scan 0, which looks like an extended key without a code.
  if (b == 0) return {Outcome::kSwallow, 1};
  if (b == 8 || b == 127) return {Outcome::kKey, 1, Ascii(keys::kBackspace)};
  if (b == '\n') return {Outcome::kKey, 1, Ascii(keys::kEnter)};
  if (b < 0x80) return {Outcome::kKey, 1, Ascii(b)};
  return DecodeUtf8Key(s, final);
}

KeyDecoder::Step KeyDecoder::DecodeUtf8Key(std::string_view s, bool final) const {
  const Utf8Char ch = DecodeUtf8(s);
  switch (ch.status) {
    case Utf8Char::Status::kIncomplete:
      // A character cut off in the middle waits for its remaining bytes, or is dropped once the
      // time limit has passed.
      return final ? Step{Outcome::kSwallow, s.size()} : Step{};
    case Utf8Char::Status::kInvalid:
      return {Outcome::kSwallow, ch.length};
    case Utf8Char::Status::kOk:
      break;
  }
  // Bytes below 128 are ASCII or control codes; a glyph that stands for one
  // of those (a smiley for Ctrl-A) is not a key.
  const std::optional<uint8_t> byte = UnicodeToCp437(ch.code_point);
  // For example, U+00E9 (e with an acute accent) is byte 0x82 in code page 437 and becomes that
  // key.
  if (byte && *byte >= 0x80) return {Outcome::kKey, ch.length, Ascii(*byte)};
  return {Outcome::kSwallow, ch.length};
}

// Looks for a table entry at the front of s. A default Step means wait, because a longer entry may
// still be completed; nullopt means that no entry fits and the caller must apply its general
// rules.
std::optional<KeyDecoder::Step> KeyDecoder::MatchTable(std::string_view s, bool final) const {
  if (!final) {
    // In the sorted table, entries that begin with s follow directly after s itself. So it is
    // enough to look at the first entry not below s, or at the next one if that equals s. With ESC
    // O held, a longer entry such as ESC O A exists and the decoder waits.
    auto it = sequences_.lower_bound(s);
    if (it != sequences_.end() && it->first == s) ++it;
    if (it != sequences_.end() && std::string_view(it->first).starts_with(s)) return Step{};
  }
  // The longest candidate is tried first, so an entry is not cut short by another that is its
  // prefix. For ESC [ A x, four bytes find nothing, three give Up, and the x is left for the next
  // step.
  for (size_t len = std::min(s.size(), longest_); len >= 2; --len) {
    auto it = sequences_.find(s.substr(0, len));
    if (it == sequences_.end()) continue;
    if (!it->second) return Step{Outcome::kSwallow, len};
    return Step{Outcome::kKey, len, *it->second};
  }
  return std::nullopt;
}

// Expects s to start with ESC. The order of the tests matters: the table comes first, so the rules
// below see only sequences it does not know.
KeyDecoder::Step KeyDecoder::DecodeEscape(std::string_view s, bool final) const {
  const size_t n = s.size();
  // A single ESC may be the key or the start of a sequence; only the time limit can tell them
  // apart.
  if (n == 1) return final ? Step{Outcome::kKey, 1, Ascii(keys::kEsc)} : Step{};
  if (std::optional<Step> match = MatchTable(s, final)) return *match;

  const char c = s[1];
  if (c == kEscByte) {
    // A third [Esc] right behind: the first is a key of its own. A run of
    // [Esc] bytes (a key held down) so decodes one byte at a time instead of
    // nesting as deep as the run is long.
    if (n > 2 && s[2] == kEscByte) return {Outcome::kKey, 1, Ascii(keys::kEsc)};
    // [Esc] as a prefix of the key that follows.
    const Step rest = DecodeEscape(s.substr(1), final);
    // The call above goes just one level deep, because the byte after the second ESC is not
    // another ESC. Its length leaves out the leading ESC, hence the 1 added below.
    if (rest.outcome == Outcome::kNeedMore) return rest;
    if (rest.outcome == Outcome::kSwallow) return {Outcome::kSwallow, 1 + rest.length};
    // A length of 1 arises only at the time limit with two ESC bytes held. One is used here and
    // the next round of Decode turns the other into a key too.
    if (rest.length == 1) return {Outcome::kKey, 1, Ascii(keys::kEsc)};  // [Esc] twice
    DosKey key = rest.key;
    // ESC ESC O P: the inner call gives F1, scan 59, so the number is 59 - 59 + 1 = 1 and the key
    // becomes Alt-F1, scan 104. A cursor key passes unchanged and just loses the extra ESC.
    if (IsPlainFunctionKey(key)) key.scan = keys::AltFunctionKey(key.scan - keys::kF1 + 1);
    return {Outcome::kKey, 1 + rest.length, key};
  }
  if (c >= '0' && c <= '9') {
    // ESC 3 is F3, and ESC 0 is F10.
    const int n_key = c == '0' ? 10 : c - '0';
    return {Outcome::kKey, 2, Ext(keys::FunctionKey(n_key))};
  }
  if (c == '[' || c == 'O') {
    // An unknown CSI or SS3 sequence: parameters, intermediates, final byte.
    size_t i = 2;
    while (i < n && InRange(s[i], 0x30, 0x3F)) ++i;
    while (i < n && InRange(s[i], 0x20, 0x2F)) ++i;
    if (i >= n) {
      // No final byte yet. n counts the ESC and the introducer too, so 41 held bytes are given up
      // even before the time limit, which keeps pending_ from growing without end.
      return final || n > kLongestGenericSequence ? Step{Outcome::kSwallow, n} : Step{};
    }
    // This byte cannot end a sequence, so what comes before it is dropped and the byte itself is
    // decoded afresh. In ESC [ 1 ESC [ A the first three bytes go and the rest still gives Up.
    if (!InRange(s[i], 0x40, 0x7E)) return {Outcome::kSwallow, i};
    // The second "[" is in the range of final bytes; without this case the sequence would end
    // there and the letter would come out as a typed key.
    if (c == '[' && i == 2 && s[i] == '[') {
      // The Linux console's ESC [ [ letter.
      if (n > 3) return {Outcome::kSwallow, 4};
      return final ? Step{Outcome::kSwallow, n} : Step{};
    }
    // The final byte goes as well: in an unknown ESC [ 9 9 ~ i is 4 and five bytes are swallowed.
    return {Outcome::kSwallow, i + 1};
  }
  if (static_cast<uint8_t>(c) >= 0x80) {
    // Alt with a non-ASCII character: drop the whole character.
    const Utf8Char ch = DecodeUtf8(s.substr(1));
    if (ch.status == Utf8Char::Status::kIncomplete) {
      return final ? Step{Outcome::kSwallow, n} : Step{};
    }
    // The 1 is for the ESC, since the character was decoded from the byte after it.
    return {Outcome::kSwallow, 1 + ch.length};
  }
  return {Outcome::kSwallow, 2};  // Alt with an ASCII key
}

}  // namespace clientdb
