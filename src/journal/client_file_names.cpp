/*
 * Checks names by their characters alone, without looking at the disk; the client file test builds
 * on the plain name test.
 */
#include "journal/client_file_names.h"

#include <algorithm>

namespace clientdb {

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    return c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' ||
           static_cast<unsigned char>(c) < 32 || c == 127;
  });
}

bool IsClientFileName(std::string_view name) {
  if (!IsPlainFileName(name)) return false;
  const size_t dot = name.find('.');
  // "MASTER.KEY" has its dot at 6 and a size of 10. The fixed three-letter extension also keeps
  // std::equal within the wanted text, whose end it is not given.
  if (dot == std::string_view::npos || dot == 0 || dot > 8 || name.size() != dot + 4) return false;
  std::string_view extension = name.substr(dot + 1);
  auto is = [&](std::string_view wanted) {
    return std::equal(extension.begin(), extension.end(), wanted.begin(), [](char a, char b) {
      return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
    });
  };
  return is("KEY") || is("DTA");
}

}  // namespace clientdb
