/*
 * Works out what follows from a screen field's type, size and place: its widths, its default sizes
 * and limits, and the fields its arrow keys lead to. Widths go through SizeDef and the toggle
 * table into FieldWidths, except for two types measured here. ComputeArrows takes finished screen
 * widths, since it turns each field into a span of columns before comparing neighbours. No state
 * is kept between calls.
 */
#include "screen_system.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "dos/mbf.h"

namespace clientdb {

namespace {

struct TypeNameEntry {
  int type;
  std::string_view name;
};

constexpr TypeNameEntry kTypeNames[] = {
    {kAlphanumeric, "text"},
    {kNumeric, "numeric"},
    {kPercent, "percent"},
    {kToggle, "toggle"},
    {kDashedDate, "dashed-date"},
    {kTime, "time"},
    {kConcealed, "concealed"},
    {kDateOrAge, "date-or-age"},
    {kDate, "date"},
    {kZeroFilledNumber, "zero-filled"},
    {kFileName, "filename"},
    {kShortDateOrAge, "short-date-or-age"},
};

// Entry area width of the MMDDYY types.
constexpr int kShortDateWidth = 6;

bool Overlaps(int first_a, int last_a, int first_b, int last_b) {
  return first_a <= last_b && first_b <= last_a;
}

int Gap(int first_a, int last_a, int first_b, int last_b) {
  if (Overlaps(first_a, last_a, first_b, last_b)) return 0;
  return first_b > last_a ? first_b - last_a : first_a - last_b;
}

// A field as a span of cells on one row. index is its position in the caller's vector, while
// number is what arrow targets store; last is inclusive.
struct Area {
  int index;
  int number;
  int row;
  int first;
  int last;
};

// The field nearest above (step -1) or below (step +1) the area.
int Vertical(const std::vector<Area>& areas, const Area& from, int step) {
  auto beyond = [&](const Area& a) { return step < 0 ? a.row < from.row : a.row > from.row; };
  // Whether a field in the same columns exists must be known before choosing, because it wins over
  // nearer rows. From row 5, columns 10..19, going up passes over row 4, columns 40..49, and lands
  // on row 2, columns 12..15.
  bool any_band = false;
  for (const Area& a : areas) {
    if (beyond(a) && Overlaps(a.first, a.last, from.first, from.last)) any_band = true;
  }
  const Area* best = nullptr;
  // Compared left to right: row distance, column gap, distance between first cells, then the field
  // number, which settles ties whatever the order of the vector.
  auto key = [&](const Area& a) {
    return std::array<int, 4>{std::abs(a.row - from.row),
                              Gap(a.first, a.last, from.first, from.last),
                              std::abs(a.first - from.first), a.number};
  };
  for (const Area& a : areas) {
    if (!beyond(a)) continue;
    if (any_band && !Overlaps(a.first, a.last, from.first, from.last)) continue;
    if (best == nullptr || key(a) < key(*best)) best = &a;
  }
  return best == nullptr ? 0 : best->number;
}

}  // namespace

FieldDef SizeDef(const SystemField& field) {
  FieldDef def;
  // One number carries both: type 3 with alignment 1 gives 103.
  def.type_code = field.type + 100 * field.alignment;
  // A toggle has no length of its own; the slot carries its 1-based list number instead, matching
  // the slots ToggleTable fills.
  def.length = field.type == kToggle ? field.list : field.length;
  def.decimals = field.decimals;
  def.minimum = field.minimum;
  def.maximum = field.maximum;
  return def;
}

ToggleListTable ToggleTable(const std::vector<ToggleList>& toggles) {
  ToggleListTable table{};
  // List i goes to slot i + 1, so slot 0 stays empty and stands for no list. The bound keeps the
  // last write inside the table.
  for (size_t i = 0; i < toggles.size() && i + 1 < table.size(); ++i) {
    std::string joined;
    for (const std::string& option : toggles[i].options) {
      if (!joined.empty()) joined += ',';
      joined += option;
    }
    table[i + 1] = joined;
  }
  return table;
}

int ScreenWidth(const SystemField& field, const ToggleListTable& toggles) {
  if (field.type == kFileName) return std::max(field.length, 0);
  if (field.type == kShortDateOrAge) return kShortDateWidth;
  int input = 0;
  int display = 0;
  FieldWidths(SizeDef(field), toggles, input, display);
  return display;
}

int InputWidth(const SystemField& field, const ToggleListTable& toggles) {
  if (field.type == kFileName) return std::max(field.length, 0);
  if (field.type == kShortDateOrAge) return kShortDateWidth;
  int input = 0;
  int display = 0;
  FieldWidths(SizeDef(field), toggles, input, display);
  return input;
}

std::vector<std::array<int, 4>> ComputeArrows(const std::vector<SystemField>& fields,
                                              const std::vector<int>& widths) {
  std::vector<Area> areas;
  for (size_t i = 0; i < fields.size(); ++i) {
    const SystemField& f = fields[i];
    // A missing or zero width counts as one cell, so last never falls before first. Column 10 with
    // width 8 covers 10..17.
    const int width = i < widths.size() ? std::max(widths[i], 1) : 1;
    areas.push_back(
        Area{static_cast<int>(i), f.number, f.row, f.first_column, f.first_column + width - 1});
  }
  std::vector<Area> reading = areas;
  std::sort(reading.begin(), reading.end(), [](const Area& a, const Area& b) {
    return std::array<int, 3>{a.row, a.first, a.number} <
           std::array<int, 3>{b.row, b.first, b.number};
  });
  std::vector<std::array<int, 4>> arrows(fields.size());
  for (size_t k = 0; k < reading.size(); ++k) {
    const Area& a = reading[k];
    std::array<int, 4>& out = arrows[static_cast<size_t>(a.index)];
    out[kArrowUp] = Vertical(areas, a, -1);
    out[kArrowDown] = Vertical(areas, a, +1);
    // Left and right run on across rows and stop at the ends: the first field gets 0 for left, the
    // last 0 for right.
    out[kArrowLeft] = k > 0 ? reading[k - 1].number : 0;
    out[kArrowRight] = k + 1 < reading.size() ? reading[k + 1].number : 0;
  }
  return arrows;
}

std::string_view TypeName(int type) {
  for (const TypeNameEntry& entry : kTypeNames) {
    if (entry.type == type) return entry.name;
  }
  return {};
}

int TypeByName(std::string_view name) {
  for (const TypeNameEntry& entry : kTypeNames) {
    if (entry.name == name) return entry.type;
  }
  return 0;
}

bool TypeNeedsLength(int type) {
  switch (type) {
    case kAlphanumeric:
    case kNumeric:
    case kPercent:
    case kConcealed:
    case kZeroFilledNumber:
    case kFileName:
      return true;
    default:
      return false;
  }
}

int DefaultLength(int type) {
  switch (type) {
    case kDashedDate:
      return 8;
    case kTime:
      return 5;
    case kDateOrAge:
    case kDate:
    case kShortDateOrAge:
      return kShortDateWidth;
    default:
      return 0;
  }
}

int DefaultAlignment(int type) { return type == kNumeric || type == kPercent ? 0 : 1; }

bool IsNumberType(int type) {
  return type == kNumeric || type == kPercent || type == kZeroFilledNumber;
}

// Relies on the order of the type constants: a new one placed between these two would count as
// stored.
bool IsStoredType(int type) { return type >= kAlphanumeric && type <= kZeroFilledNumber; }

double DefaultMaximum(int type, int length, int decimals) {
  if (!IsNumberType(type)) return 0;
  // Length 5 with 2 decimals gives 100000 - 0.01 = 99999.99, then rounded to a value that a single
  // can hold.
  return RoundToSingle(std::pow(10.0, length) - std::pow(10.0, -decimals));
}

double RoundToSingle(double value) { return MbfValue(MbfBytes(value)); }

}  // namespace clientdb
