/*
 * Feeds terminal input bytes to KeyDecoder and compares the DosKey values that come out. Bytes go
 * in through Feed, finished keys are taken out with Next, and Timeout settles what is still open,
 * such as an [Esc] that might begin a longer sequence. Most tests are tables run through
 * ExpectCases, with a new decoder for each row. The later ones keep one decoder over several
 * calls, because there the split of the reads, the pauses or the added terminfo strings matter.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keys.h"

namespace clientdb {
namespace {

// A DosKey holds either a character code or a scan code, with zero in the other field. Keys
// without a character, such as F1 or the arrows, have ascii 0.
constexpr DosKey Ext(uint8_t scan) { return DosKey{0, scan}; }
constexpr DosKey Ascii(uint8_t code) { return DosKey{code, 0}; }
constexpr DosKey F(int n) { return Ext(keys::FunctionKey(n)); }
constexpr DosKey AltF(int n) { return Ext(keys::AltFunctionKey(n)); }

// Takes keys until Next has none left, so a later call on the same decoder sees only what was
// decoded since.
std::vector<DosKey> Drain(KeyDecoder& decoder) {
  std::vector<DosKey> out;
  while (auto key = decoder.Next()) out.push_back(*key);
  return out;
}

// Feeds the bytes in one read, then lets the time limit pass.
std::vector<DosKey> Decode(std::string_view bytes, KeyDecoder decoder = KeyDecoder()) {
  // The decoder is a copy, so one prepared with terminfo strings can be decoded with repeatedly
  // without its state carrying over.
  decoder.Feed(bytes);
  // Without this a trailing [Esc] or a cut-off sequence would still be open and the check below
  // would fail.
  decoder.Timeout();
  EXPECT_FALSE(decoder.Waiting());
  return Drain(decoder);
}

// Comparing text makes a failure readable: F1 followed by "a" shows as "(0,59)(97,0)".
std::string Show(const std::vector<DosKey>& keys) {
  std::string out;
  for (DosKey k : keys) out += "(" + std::to_string(k.ascii) + "," + std::to_string(k.scan) + ")";
  return out;
}

// An empty keys list means that the bytes must be consumed without giving a key.
struct Case {
  std::string bytes;
  std::vector<DosKey> keys;
};

void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const std::vector<DosKey> got = Decode(c.bytes);
    EXPECT_EQ(Show(got), Show(c.keys)) << "bytes: " << testing::PrintToString(c.bytes);
  }
}

// The same key arrives in several spellings, depending on the terminal. The numbers before "~"
// have a gap: 15 is F5, but 17 is F6. A second parameter of 3 means Alt, so "21;3~" is F10 with
// Alt, giving AltF(10).
TEST(KeyDecoderTest, FunctionKeys) {
  ExpectCases({
      {"\x1bOP", {F(1)}},         {"\x1bOQ", {F(2)}},        {"\x1bOR", {F(3)}},
      {"\x1bOS", {F(4)}},         {"\x1b[11~", {F(1)}},      {"\x1b[12~", {F(2)}},
      {"\x1b[13~", {F(3)}},       {"\x1b[14~", {F(4)}},      {"\x1b[15~", {F(5)}},
      {"\x1b[17~", {F(6)}},       {"\x1b[18~", {F(7)}},      {"\x1b[19~", {F(8)}},
      {"\x1b[20~", {F(9)}},       {"\x1b[21~", {F(10)}},     {"\x1b[[A", {F(1)}},
      {"\x1b[[E", {F(5)}},        {"\x1b[1;3P", {AltF(1)}},  {"\x1b[1;3S", {AltF(4)}},
      {"\x1bO3Q", {AltF(2)}},     {"\x1b[15;3~", {AltF(5)}}, {"\x1b[17;3~", {AltF(6)}},
      {"\x1b[21;3~", {AltF(10)}},
  });
}

TEST(KeyDecoderTest, CursorAndEditingKeys) {
  using namespace keys;
  // A second parameter of 5 means Ctrl: "1;5D" is D for left with Ctrl, giving kCtrlLeft. Keypad
  // keys sent as sequences come back as plain characters, so "Oq" is the digit 1.
  ExpectCases({
      {"\x1b[A", {Ext(kUp)}},           {"\x1bOB", {Ext(kDown)}},
      {"\x1b[C", {Ext(kRight)}},        {"\x1bOD", {Ext(kLeft)}},
      {"\x1b[H", {Ext(kHome)}},         {"\x1bOH", {Ext(kHome)}},
      {"\x1b[1~", {Ext(kHome)}},        {"\x1b[7~", {Ext(kHome)}},
      {"\x1b[F", {Ext(kEnd)}},          {"\x1bOF", {Ext(kEnd)}},
      {"\x1b[4~", {Ext(kEnd)}},         {"\x1b[8~", {Ext(kEnd)}},
      {"\x1b[2~", {Ext(kIns)}},         {"\x1b[3~", {Ext(kDel)}},
      {"\x1b[5~", {Ext(kPgUp)}},        {"\x1b[6~", {Ext(kPgDn)}},
      {"\x1b[Z", {Ext(kShiftTab)}},     {"\x1b[1;5D", {Ext(kCtrlLeft)}},
      {"\x1b[1;5C", {Ext(kCtrlRight)}}, {"\x1b[1;5H", {Ext(kCtrlHome)}},
      {"\x1b[1;5F", {Ext(kCtrlEnd)}},   {"\x1bOd", {Ext(kCtrlLeft)}},
      {"\x1b[8^", {Ext(kCtrlEnd)}},     {"\x1bOq", {Ascii('1')}},
      {"\x1bOM", {Ascii(kEnter)}},
  });
}

TEST(KeyDecoderTest, EscPrefixAlternatives) {
  // The literals are split because a hex escape takes in every hex digit that follows: "\x1b1" in
  // one piece would be a single, too large character.
  ExpectCases({
      {"\x1b"
       "1",
       {F(1)}},
      {"\x1b"
       "9",
       {F(9)}},
      {"\x1b"
       "0",
       {F(10)}},
      {"\x1b\x1bOP", {AltF(1)}},
      {"\x1b\x1b[15~", {AltF(5)}},
      {"\x1b\x1b[21~", {AltF(10)}},
      {"\x1b\x1b[1;3Q", {AltF(2)}},  // already Alt: stays Alt-F2
      {"\x1b\x1b"
       "1",
       {AltF(1)}},                       // [Esc] in front of [Esc] 1
      {"\x1b\x1b[A", {Ext(keys::kUp)}},  // no Alt form: the key itself
  });
}

// Control bytes pass through as their own codes, except where two bytes mean one key: 127 and 8
// both give Backspace, 13 and 10 both give Enter. The zero byte needs the counted string
// constructor, since a literal "\0" would become an empty string and test nothing.
TEST(KeyDecoderTest, SingleByteKeys) {
  ExpectCases({
      {"\x01", {Ascii(1)}},
      {"\x03", {Ascii(3)}},
      {"\x13", {Ascii(19)}},
      {"\x1a", {Ascii(26)}},
      {"\x7f", {Ascii(keys::kBackspace)}},
      {"\x08", {Ascii(keys::kBackspace)}},
      {"\t", {Ascii(keys::kTab)}},
      {"\r", {Ascii(keys::kEnter)}},
      {"\n", {Ascii(keys::kEnter)}},
      {" az~", {Ascii(' '), Ascii('a'), Ascii('z'), Ascii('~')}},
      {std::string(1, '\0'), {}},
  });
}

// A UTF-8 character of several bytes gives one key with its code page 437 byte: the two bytes of
// "é" become 130. Characters without such a byte and malformed bytes vanish without harming their
// neighbours, so the last row still gives "a".
TEST(KeyDecoderTest, Utf8InputBecomesCodePage437) {
  ExpectCases({
      {"é", {Ascii(130)}},
      {"╔", {Ascii(201)}},
      {"½ß", {Ascii(171), Ascii(225)}},
      {"\u00A0", {Ascii(255)}},
      {"€", {}},  // no byte
      {"☺", {}},  // the glyph of byte 1 is not Ctrl-A
      {"a😀b", {Ascii('a'), Ascii('b')}},
      {"\xff"
       "a\x80",
       {Ascii('a')}},
  });
}

// Dropping only the [Esc] would let the rest through as typed text: "x\x1b[1;2Ay" would put
// "[1;2A" between x and y.
TEST(KeyDecoderTest, UnknownSequencesAreSwallowedWhole) {
  ExpectCases({
      {"\x1b[1;2A", {}},   // Shift-Up
      {"\x1b[23~", {}},    // F11
      {"\x1b[24;5~", {}},  // Ctrl-F12
      {"\x1b[?1;2c", {}},  // a terminal report
      {"\x1b[200~", {}},   // bracketed paste start
      {"\x1bOE", {}},      // keypad 5
      {"\x1b[[Z", {}},     // Linux-console style, unknown
      {"\x1b"
       "a",
       {}},                                       // Alt-a
      {"\x1b\r", {}},                             // Alt-Enter
      {"\x1bé", {}},                              // Alt-é
      {"\x1b\x1b[99~", {}},                       // prefixed unknown
      {"x\x1b[1;2Ay", {Ascii('x'), Ascii('y')}},  // keys around it survive
      {"\x1b[1\x01", {Ascii(1)}},                 // a broken-off sequence keeps the next key
      {"a\x1b[Ab\x1bOPc", {Ascii('a'), Ext(keys::kUp), Ascii('b'), F(1), Ascii('c')}},
  });
}

TEST(KeyDecoderTest, EscAloneWaitsForTheTimeLimit) {
  KeyDecoder decoder;
  decoder.Feed("\x1b");
  // No key yet, because the next byte could still turn this [Esc] into a prefix or a sequence.
  EXPECT_FALSE(decoder.HasKey());
  EXPECT_TRUE(decoder.Waiting());
  decoder.Timeout();
  EXPECT_EQ(Show(Drain(decoder)), Show({Ascii(keys::kEsc)}));
  EXPECT_FALSE(decoder.Waiting());

  decoder.Feed("\x1b\x1b");
  decoder.Timeout();
  EXPECT_EQ(Show(Drain(decoder)), Show({Ascii(keys::kEsc), Ascii(keys::kEsc)}));

  // A long run of [Esc] bytes (a key held down while the program was busy):
  // one key each, decoded without nesting per byte.
  decoder.Feed(std::string(100000, '\x1b'));
  decoder.Timeout();
  EXPECT_EQ(Drain(decoder).size(), 100000u);
  decoder.Feed(
      "\x1b\x1b\x1b"
      "1");
  // Needs no Timeout: the "1" completes the last two [Esc] bytes to Alt-F1, which leaves the first
  // one as a key of its own.
  EXPECT_EQ(Show(Drain(decoder)), Show({Ascii(keys::kEsc), AltF(1)}));

  // [Esc], a pause, then 1: two keys, not F1.
  decoder.Feed("\x1b");
  decoder.Timeout();
  decoder.Feed("1");
  EXPECT_EQ(Show(Drain(decoder)), Show({Ascii(keys::kEsc), Ascii('1')}));
}

TEST(KeyDecoderTest, SequencesSplitAcrossReads) {
  KeyDecoder decoder;
  decoder.Feed("\x1b");
  decoder.Feed("[");
  decoder.Feed("1;5");
  // The parameters are complete, but the key is known only from the final byte, here D.
  EXPECT_FALSE(decoder.HasKey());
  decoder.Feed("D");
  EXPECT_EQ(Show(Drain(decoder)), Show({Ext(keys::kCtrlLeft)}));

  decoder.Feed("\x1b");  // [Esc] then 2 within the time limit
  decoder.Feed("2");
  EXPECT_EQ(Show(Drain(decoder)), Show({F(2)}));

  // Two of the three bytes of "╔", which is byte 201 in code page 437.
  decoder.Feed("\xe2\x95");
  EXPECT_TRUE(decoder.Waiting());
  decoder.Feed("\x94");
  EXPECT_EQ(Show(Drain(decoder)), Show({Ascii(201)}));

  // A cut-off sequence is dropped when the time runs out.
  decoder.Feed("\x1b[1;");
  decoder.Timeout();
  EXPECT_FALSE(decoder.HasKey());
  EXPECT_FALSE(decoder.Waiting());
}

TEST(KeyDecoderTest, EndlessParametersAreNotHeld) {
  KeyDecoder decoder;
  decoder.Feed("\x1b[" + std::string(100, '1'));
  // The decoder gives up on an overlong sequence by itself, without Timeout. Were it still open,
  // the "a" below would count as its final byte and be lost.
  EXPECT_FALSE(decoder.Waiting());
  decoder.Feed("a");
  EXPECT_EQ(Show(Drain(decoder)), Show({Ascii('a')}));
}

TEST(KeyDecoderTest, TerminfoSequences) {
  KeyDecoder decoder;
  EXPECT_TRUE(decoder.AddTerminfoKey("kf3", "\x1b[[Q"));
  EXPECT_TRUE(decoder.AddTerminfoKey("kHOM5", "\x1b[7;5~"));
  EXPECT_TRUE(decoder.AddTerminfoKey("kf50", "\x1b[12;3~"));  // xterm-style Alt-F2
  EXPECT_TRUE(decoder.AddTerminfoKey("kf51", "\x1b[33~"));    // not Alt: swallowed
  EXPECT_FALSE(decoder.AddTerminfoKey("kf13", "\x1bOP"));     // would displace F1
  EXPECT_FALSE(decoder.AddTerminfoKey("kcub1", "\x08"));      // not an escape sequence
  EXPECT_FALSE(decoder.AddTerminfoKey("kmous", "\x1b[M"));    // not a key of ours
  // Six strings go in and five keys come out, as "\x1b[33~" gives none. The refused additions
  // changed nothing: "\x1bOP" is still F1 and byte 8 is still Backspace.
  EXPECT_EQ(Show(Decode("\x1b[[Q\x1b[7;5~\x1b[12;3~\x1b[33~\x1bOP\x08", decoder)),
            Show({F(3), Ext(keys::kCtrlHome), AltF(2), F(1), Ascii(keys::kBackspace)}));
  // The [Esc] prefix works with the terminal's own F-key strings too.
  EXPECT_EQ(Show(Decode("\x1b\x1b[[Q", decoder)), Show({AltF(3)}));
}

TEST(KeyDecoderTest, TerminfoCapabilitiesAreAllAccepted) {
  KeyDecoder decoder;
  int n = 0;
  for (std::string_view cap : KeyDecoder::TerminfoCapabilities()) {
    // The counter gives each capability its own string, "900;3~", then "901;3~" and so on, so that
    // none is refused for displacing an earlier one.
    EXPECT_TRUE(decoder.AddTerminfoKey(cap, "\x1b[" + std::to_string(900 + n++) + ";3~")) << cap;
  }
}

}  // namespace
}  // namespace clientdb
