// Text utilities over code page 437 byte strings. A blank is a space or a NUL.
#ifndef CLIENTDB_DOS_TEXT_H_
#define CLIENTDB_DOS_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace clientdb {

inline bool IsBlank(char c) { return c == ' ' || c == '\0'; }

// a-z become A-Z in place; every other byte stays.
void UpperCase(std::string& text);
// 1-based position of the first non-blank byte; 0 when empty or all blank.
int FirstNonBlank(std::string_view text);
// Length without trailing blanks; 0 when all blank.
int LastNonBlank(std::string_view text);
void TrimBoth(std::string& text);
void TrimLeft(std::string& text);
void TrimRight(std::string& text);
void FillBytes(std::string& text, char byte);

// The self-inverse byte substitution of the scrambled installation files
// (screen templates, help lines, option files, the module list, the message
// file). The same call scrambles and unscrambles.
//
// Rule: the bytes 0-255 are shuffled by a Fisher-Yates pass (i from 255 down
// to 1, swap i with r % (i + 1)) driven by the generator
// x = x * 1103515245 + 12345 (mod 2^32), r = (x >> 16) & 0x7FFF, starting at
// x = 0x0C1D; then the shuffled bytes are paired in order (first with second,
// third with fourth, ...) and each byte maps to its partner. So f(f(b)) = b
// and f(b) != b for every byte. The resulting table, f(row * 16 + column):
//   0_: A6 59 5D EF 24 7D FB B2 66 7B 3D 32 BE 5F B6 9E
//   1_: 92 64 61 E0 65 46 AD 33 1E 88 1D A0 E7 1A 18 9C
//   2_: BC B7 F6 FC 04 3E F8 F7 B8 B4 E2 A5 F3 D7 69 B1
//   3_: C7 75 0B 17 5A 91 42 6E D8 BA CC 40 EA 0A 25 99
//   4_: 3B 6F 36 D2 5E E8 15 97 96 4A 49 89 FF 76 D4 67
//   5_: 54 E9 DE F5 50 B3 5C 71 C6 01 34 AC 56 02 44 0D
//   6_: 70 12 F1 81 11 14 08 4F 86 2E 80 A7 ED DD 37 41
//   7_: 60 57 D3 BB CA 31 4D A8 FE D1 9F 09 9A 05 E5 D9
//   8_: 6A 63 9D B5 C8 A4 68 F0 19 4B C1 EC AB 98 A2 DA
//   9_: A1 35 10 AA CD CE 48 47 8D 3F 7C BD 1F 82 0F 7A
//   A_: 1B 90 8E D6 85 2B 00 6B 77 E4 93 8C 5B 16 B0 DC
//   B_: AE 2F 07 55 29 83 0E 21 28 FA 39 73 20 9B 0C E3
//   C_: C3 8A FD C0 CB E6 58 30 84 E1 74 C4 3A 94 95 DB
//   D_: DF 79 43 72 4E F9 A3 2D 38 7F 8F CF AF 6D 52 D0
//   E_: 13 C9 2A BF A9 7E C5 1C 45 51 3C F2 8B 6C F4 03
//   F_: 87 62 EB 2C EE 53 22 27 26 D5 B9 06 23 C2 78 4C
//
// The table is part of the stored file format: never change it.
void Scramble(std::string& text);
uint8_t ScrambleByte(uint8_t byte);

// Display form of the number text in source (dollar sign, thousands commas,
// decimals, percent sign). target is pre-sized by the caller and is not
// resized: the form is written from its start and cut at its end.
void FormatNumber(std::string_view source, std::string& target, bool dollar, bool percent,
                  int decimals);
// The same display form, sized to fit.
std::string FormatNumber(std::string_view source, bool dollar, bool percent, int decimals);

// The lines of a DOS text file ended by CR LF (or LF alone); a last line
// without its end counts, and a Ctrl-Z ends the text.
std::vector<std::string> SplitDosLines(std::string_view text);

}  // namespace clientdb

#endif  // CLIENTDB_DOS_TEXT_H_
