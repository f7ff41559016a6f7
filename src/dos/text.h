// Text utilities over code page 437 byte strings. A blank is a space or a NUL.
#ifndef CLIENTDB_DOS_TEXT_H_
#define CLIENTDB_DOS_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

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

// The self-inverse byte substitution of the scrambled installation files.
void Scramble(std::string& text);
uint8_t ScrambleByte(uint8_t byte);

// Display form of the number text in source (dollar sign, thousands commas,
// decimals, percent sign). target is pre-sized by the caller and is not
// resized: the form is written from its start and cut at its end.
void FormatNumber(std::string_view source, std::string& target, bool dollar, bool percent,
                  int decimals);
// The same display form, sized to fit.
std::string FormatNumber(std::string_view source, bool dollar, bool percent, int decimals);

}  // namespace clientdb

#endif  // CLIENTDB_DOS_TEXT_H_
