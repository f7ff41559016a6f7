// The word wrap and alignment of one merge paragraph, and the text lookup of
// the merge field names. Codes inside the text (byte 174 up to byte 175)
// take no width: they become printer control strings or vanish later.
#ifndef CLIENTDB_OUTPUT_PARAGRAPH_WRAP_H_
#define CLIENTDB_OUTPUT_PARAGRAPH_WRAP_H_

#include <string>
#include <string_view>
#include <vector>

namespace clientdb {

inline constexpr char kCodeOpen = static_cast<char>(174);   // «
inline constexpr char kCodeClose = static_cast<char>(175);  // »
inline constexpr char kMarkOpen = static_cast<char>(16);    // ►
inline constexpr char kMarkClose = static_cast<char>(17);   // ◄
inline constexpr int kMaxWrappedLines = 67;

enum class Alignment { kLeft, kFull, kRight, kCenter };

// The bytes of text that belong to codes: every byte 174 with the next byte
// 175 and what lies between. A byte 174 without a closing 175 is text.
int CodeCharacters(std::string_view text);

// Wraps text between the columns left_margin and right_margin (the last
// column that may hold text), the first line indented by indent blanks more.
// Words are runs of non-blanks; a word after a "." gets two blanks, unless
// the "." ends an initial (a word of one letter and the period). A word
// that does not fit goes on a line of its own, even when it is wider than the
// margins. Full spreads the extra blanks over the gaps between words, odd
// lines from the right end and even lines from the left margin, and leaves
// the paragraph's last line as it is; Right and Center move each line right.
// At most 67 lines: the words after the 67th line are dropped.
std::vector<std::string> WrapParagraph(std::string_view text, int left_margin, int right_margin,
                                       int indent, Alignment alignment);
// The same into lines, reusing the room of the strings an earlier call left
// there: lines[0, n) hold the n lines returned, the entries after them are
// only room for the next call.
size_t WrapParagraphInto(std::string_view text, int left_margin, int right_margin, int indent,
                         Alignment alignment, std::vector<std::string>& lines);

// The 1-based position of the first entry of table equal to text (case
// counts), or 0.
int FindText(const std::vector<std::string>& table, std::string_view text);

}  // namespace clientdb

#endif  // CLIENTDB_OUTPUT_PARAGRAPH_WRAP_H_
