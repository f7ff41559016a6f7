#include "search/key_word_scan.h"

#include <algorithm>
#include <cstring>

#include "dos/text.h"

namespace clientdb {
namespace {

bool OnlyOf(std::string_view word, std::string_view allowed) {
  return word.find_first_not_of(allowed) == std::string_view::npos;
}

}  // namespace

std::vector<StoredPlace> RecordPlaces(const ScreenTables& tables, int first_screen,
                                      std::string_view searched) {
  std::vector<StoredPlace> places;
  for (char c : searched) {
    const int screen = static_cast<unsigned char>(c);
    if (screen < 1 || screen > kMaxScreens) continue;
    const int count = std::min(tables.screen_table[screen].field_count, kMaxFields);
    for (int field = 1; field <= count; ++field) {
      const StoredPlace place = FieldPlaceInRecord(tables, first_screen, screen, field);
      if (place.size > 0) places.push_back(place);
    }
  }
  return places;
}

StoredPlace FieldPlaceInRecord(const ScreenTables& tables, int first_screen, int screen,
                               int field) {
  StoredPlace place;
  uint32_t offset = 0;
  // Record 1 of a record length no field can pass.
  if (!StoredFieldOffset(0x7FFFFFFF, 1, first_screen, screen, field, tables, offset)) return place;
  place.def = tables.Def(screen, field);
  place.offset = static_cast<int>(offset);
  place.size = FieldStoredSize(place.def);
  return place;
}

KeyWordScan::KeyWordScan(std::string_view word, const ToggleListTable& toggle_lists)
    : word_(word), toggle_lists_(toggle_lists) {
  UpperCase(word_);
  for (int c = 0; c < 256; ++c) {
    fold_[static_cast<size_t>(c)] =
        static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  may_be_number_ = OnlyOf(word_, "0123456789-.");
  may_be_date_ = OnlyOf(word_, "0123456789-");
  may_be_time_ = OnlyOf(word_, "0123456789:");
  for (int list = 1; list <= kMaxToggleLists; ++list) {
    const std::vector<std::string> options = ToggleOptions(toggle_lists, list);
    std::vector<bool>& hits = toggle_hits_[static_cast<size_t>(list)];
    hits.assign(options.size() + 1, false);
    for (size_t i = 0; i < options.size(); ++i) hits[i + 1] = InText(options[i]);
  }
}

bool KeyWordScan::InText(std::string_view text) const {
  const size_t m = word_.size();
  if (m == 0) return true;
  if (text.size() < m) return false;
  const auto first = static_cast<unsigned char>(word_[0]);
  const size_t last_start = text.size() - m;
  for (size_t i = 0; i <= last_start; ++i) {
    if (fold_[static_cast<unsigned char>(text[i])] != first) continue;
    size_t k = 1;
    while (k < m && fold_[static_cast<unsigned char>(text[i + k])] ==
                        static_cast<unsigned char>(word_[k])) {
      ++k;
    }
    if (k == m) return true;
  }
  return false;
}

bool KeyWordScan::InToggle(int list, int ordinal) const {
  if (list < 1 || list > kMaxToggleLists) return word_.empty();
  const std::vector<bool>& hits = toggle_hits_[static_cast<size_t>(list)];
  // No option (0, or past the list) unpacks as the empty text.
  if (ordinal < 1 || static_cast<size_t>(ordinal) >= hits.size()) return word_.empty();
  return hits[static_cast<size_t>(ordinal)];
}

bool KeyWordScan::InRecord(std::string_view record, const std::vector<StoredPlace>& places) const {
  for (const StoredPlace& place : places) {
    if (static_cast<size_t>(place.offset) >= record.size()) continue;
    const std::string_view bytes = record.substr(static_cast<size_t>(place.offset),
                                                 static_cast<size_t>(place.size));
    switch (place.def.type()) {
      case kAlphanumeric:
      case kConcealed: {
        const size_t nul = bytes.find('\0');
        if (InText(bytes.substr(0, nul))) return true;
        break;
      }
      case kToggle:
        if (InToggle(place.def.length, static_cast<unsigned char>(bytes[0]))) return true;
        break;
      case kNumeric:
      case kPercent:
      case kZeroFilledNumber:
        if (may_be_number_ && InText(DecodeField(place.def, bytes, toggle_lists_))) return true;
        break;
      case kDashedDate:
      case kDateOrAge:
      case kDate:
        if (may_be_date_ && InText(DecodeField(place.def, bytes, toggle_lists_))) return true;
        break;
      case kTime:
        if (may_be_time_ && InText(DecodeField(place.def, bytes, toggle_lists_))) return true;
        break;
      default:
        if (InText(DecodeField(place.def, bytes, toggle_lists_))) return true;
        break;
    }
  }
  return false;
}

bool KeyWordScan::InLines(const std::vector<std::string_view>& lines) const {
  for (std::string_view line : lines) {
    if (!line.empty() && static_cast<unsigned char>(line.back()) == 0xFF) line.remove_suffix(1);
    if (InText(line)) return true;
  }
  return false;
}

}  // namespace clientdb
