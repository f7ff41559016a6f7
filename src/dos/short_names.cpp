/*
 * Checks DOS names and converts them to and from the fixed 11-byte form. FcbForm lays out names
 * and patterns alike, so FcbMatches can compare them byte by byte without looking for dots or "*".
 * NameFromFcb goes the other way.
 */
#include "dos/short_names.h"

namespace clientdb {
namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsNameByte(char c) {
  // The unsigned cast keeps bytes from 128 up as name bytes; as signed chars they would compare
  // below the blank.
  if (static_cast<unsigned char>(c) <= ' ') return false;
  for (char bad : std::string_view("\"*+,./:;<=>?[\\]|")) {
    if (c == bad) return false;
  }
  return true;
}

// Appends the part to out, filled to width with blanks ("*" fills with "?").
void AddPart(std::string_view part, size_t width, std::string& out) {
  // Width is counted from here because out may already hold the base name.
  size_t start = out.size();
  for (char c : part) {
    if (out.size() - start == width) break;
    if (c == '*') {
      out.append(width - (out.size() - start), '?');
      break;
    }
    out += Upper(c);
  }
  out.append(width - (out.size() - start), ' ');
}

}  // namespace

bool IsShortName(std::string_view name) {
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
  // Refuses "NAME.". A second dot lands in the extension, where IsNameByte refuses it.
  if (dot != std::string_view::npos && extension.empty()) return false;
  for (char c : base) {
    if (!IsNameByte(c)) return false;
  }
  for (char c : extension) {
    if (!IsNameByte(c)) return false;
  }
  return true;
}

std::optional<std::string> FcbForm(std::string_view name) {
  if (name.empty() || name.front() == '.') return std::nullopt;
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view extension;
  if (dot != std::string_view::npos) {
    extension = name.substr(dot + 1);
    // Only the text up to a second dot counts: "A.B.C" has extension "B".
    extension = extension.substr(0, extension.find('.'));
  }
  std::string fcb;
  fcb.reserve(kFcbNameSize);
  AddPart(base, 8, fcb);
  AddPart(extension, 3, fcb);
  return fcb;
}

bool FcbMatches(std::string_view pattern, std::string_view name) {
  if (pattern.size() != kFcbNameSize || name.size() != kFcbNameSize) return false;
  for (size_t i = 0; i < kFcbNameSize; ++i) {
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

std::string NameFromFcb(std::string_view fcb) {
  std::string_view base = fcb.substr(0, 8);
  // substr throws when fcb has fewer than 8 bytes.
  std::string_view extension = fcb.substr(8, 3);
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  while (!extension.empty() && extension.back() == ' ') extension.remove_suffix(1);
  std::string name(base);
  if (!extension.empty()) {
    name += '.';
    name.append(extension);
  }
  return name;
}

}  // namespace clientdb
