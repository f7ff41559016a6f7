/*
 * Draws laid-out print pages into a PDF by placing each glyph at a computed column, so text
 * shaping never decides a position. A font lookup through fontconfig yields four faces with a
 * glyph index per printable byte, which writers share read-only. Each writer derives a line height
 * and left edge from paper and page length, then draws run by run while cairo hands bytes to the
 * sink through a callback. Errors stick in the cairo objects or a flag. Finish must come last,
 * since destruction without it drops the rest.
 */
#include "platform/pdf_writer.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <map>
#include <utility>
#include <vector>

#include "platform/cp437.h"

namespace clientdb {

namespace {

constexpr char kFontFamily[] = "DejaVu Sans Mono";
// The characters a font must have for printed forms: single and double box
// lines, corners, crossings and the blocks.
constexpr char32_t kBoxCharacters[] = {0x2500, 0x2502, 0x250C, 0x2510, 0x2514, 0x2518,
                                       0x253C, 0x2550, 0x2551, 0x2554, 0x255D, 0x2588};
constexpr int kFaceCount = 4;  // regular, bold, oblique, bold oblique

constexpr double kLetterWidth = 8.5 * kPointsPerInch;
constexpr double kLetterHeight = 11.0 * kPointsPerInch;
constexpr double kA4Width = 595.276;
constexpr double kA4Height = 841.89;
constexpr double kMargin = 0.25 * kPointsPerInch;
constexpr double kLargestLineHeight = kPointsPerInch / 6;
// The baseline's place in a line, and the underline's, as parts of the
// line height: DejaVu's box characters reach from 0.236 em below the
// baseline to 0.764 em above it, so with an em of one line they join.
constexpr double kBaseline = 0.764;
constexpr double kUnderlineBelow = 0.12;
constexpr double kUnderlineThickness = 0.05;

// Bold adds 1 and italic adds 2, so bold italic is 3. PdfFonts::Find takes the same two bits apart
// when it fills the slots, so the two must change together.
int FaceIndex(bool bold, bool italic) { return (bold ? 1 : 0) + (italic ? 2 : 0); }

// A monospaced face of the family with the box characters, or nullptr.
FcPattern* MatchFace(bool bold, bool italic) {
  // (FcNameParse would leak in fontconfig 2.14.)
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return nullptr;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kFontFamily));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_OBLIQUE : FC_SLANT_ROMAN);
  FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return nullptr;
  int spacing = 0;
  FcCharSet* characters = nullptr;
  // FcFontMatch returns its nearest font even when it fits badly, hence these checks. Without a
  // character set usable is already false, so the loop below never passes the null pointer on. The
  // set belongs to match.
  bool usable = FcPatternGetInteger(match, FC_SPACING, 0, &spacing) == FcResultMatch &&
                spacing == FC_MONO &&
                FcPatternGetCharSet(match, FC_CHARSET, 0, &characters) == FcResultMatch;
  for (char32_t box : kBoxCharacters) {
    usable = usable && FcCharSetHasChar(characters, box);
  }
  if (usable && (bold || italic)) {
    // A face that only stands in for the one asked for is not used: the
    // regular face is better than another family's bold.
    int weight = 0;
    int slant = 0;
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(match, FC_SLANT, 0, &slant);
    // A bold request accepts demibold or heavier, an italic one any slant but roman. Rejection
    // makes Find put the regular face in that slot.
    usable = (!bold || weight >= FC_WEIGHT_DEMIBOLD) && (!italic || slant != FC_SLANT_ROMAN);
  }
  if (!usable) {
    FcPatternDestroy(match);
    return nullptr;
  }
  return match;
}

struct Face {
  cairo_font_face_t* face = nullptr;
  std::array<unsigned long, 256> glyphs{};  // 0: nothing to draw
  double advance = 0.6;                     // of one glyph at size 1
};

}  // namespace

struct PdfFonts::Faces {
  std::array<Face, kFaceCount> faces;
  ~Faces() {
    for (Face& face : faces) {
      if (face.face != nullptr) cairo_font_face_destroy(face.face);
    }
  }
};

namespace {

// Fills in the glyph of every byte and the advance of the face.
bool LoadGlyphs(Face& face) {
  cairo_matrix_t unit;
  cairo_matrix_init_identity(&unit);
  cairo_font_options_t* options = cairo_font_options_create();
  // Hinted metrics could round the advance to a whole unit, and at size 1 that would turn 0.6 into
  // 1.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_scaled_font_t* font = cairo_scaled_font_create(face.face, &unit, &unit, options);
  cairo_font_options_destroy(options);
  const bool ok = cairo_scaled_font_status(font) == CAIRO_STATUS_SUCCESS;
  // Bytes outside 33 to 254 keep glyph 0, so blanks cost no drawing; a character the font lacks
  // also comes back as index 0.
  for (int byte = 33; ok && byte < 255; ++byte) {
    if (byte == 127) continue;  // a control byte: never printed
    std::string utf8;
    AppendUtf8(Cp437ToUnicode(static_cast<uint8_t>(byte)), utf8);
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(font, 0, 0, utf8.data(), static_cast<int>(utf8.size()),
                                         &glyphs, &count, nullptr, nullptr,
                                         nullptr) == CAIRO_STATUS_SUCCESS &&
        count == 1) {
      face.glyphs[byte] = glyphs[0].index;
    }
    cairo_glyph_free(glyphs);
  }
  // One digit is enough to measure, because MatchFace accepts only monospaced faces. Without a
  // usable extent the default of 0.6 remains, which keeps ScaledFont from dividing by zero.
  if (ok && face.glyphs['0'] != 0) {
    cairo_glyph_t zero = {face.glyphs['0'], 0, 0};
    cairo_text_extents_t extents;
    cairo_scaled_font_glyph_extents(font, &zero, 1, &extents);
    if (extents.x_advance > 0) face.advance = extents.x_advance;
  }
  cairo_scaled_font_destroy(font);
  return ok;
}

}  // namespace

PdfFonts::PdfFonts(std::unique_ptr<Faces> faces) : faces_(std::move(faces)) {}
PdfFonts::~PdfFonts() = default;

std::shared_ptr<const PdfFonts> PdfFonts::Find(std::string& problem) {
  auto faces = std::make_unique<Faces>();
  for (int index = 0; index < kFaceCount; ++index) {
    FcPattern* match = MatchFace(index & 1, index & 2);
    if (match == nullptr) {
      if (index == 0) {
        problem = std::string("no monospaced font with box characters; install ") + kFontFamily +
                  " (fonts-dejavu-core)";
        return nullptr;
      }
      faces->faces[index] = faces->faces[0];  // the regular face stands in
      // The plain copy shares the pointer, so this takes a further reference; ~Faces destroys the
      // face once for each slot.
      faces->faces[index].face = cairo_font_face_reference(faces->faces[0].face);
      continue;
    }
    Face& face = faces->faces[index];
    face.face = cairo_ft_font_face_create_for_pattern(match);
    FcPatternDestroy(match);
    if (cairo_font_face_status(face.face) != CAIRO_STATUS_SUCCESS || !LoadGlyphs(face)) {
      problem = std::string("the font ") + kFontFamily + " cannot be used";
      return nullptr;
    }
  }
  return std::shared_ptr<const PdfFonts>(new PdfFonts(std::move(faces)));
}

// The state behind one document. cairo keeps its address as the callback's closure, so it lives on
// the heap and must not move until the surface is destroyed.
struct PdfWriter::Surface {
  std::shared_ptr<const PdfFonts> fonts;
  Sink sink;
  bool discarded = false;
  bool sink_failed = false;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  double left = 0;
  double top = kMargin;
  double line_height = kLargestLineHeight;
  // The scaled fonts in use, by face and advance.
  std::map<std::pair<int, double>, cairo_scaled_font_t*> scaled;
  std::vector<cairo_glyph_t> glyphs;

  ~Surface() {
    discarded = true;  // a surface destroyed unfinished writes no more
    for (auto& [key, font] : scaled) cairo_scaled_font_destroy(font);
    if (cr != nullptr) cairo_destroy(cr);
    if (surface != nullptr) cairo_surface_destroy(surface);
  }

  // cairo calls this when it has bytes ready, even during destruction. A discarded document
  // reports success without reaching the sink, and after one refusal the sink is not asked again,
  // so it gets no bytes after a gap.
  static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length) {
    Surface* self = static_cast<Surface*>(closure);
    if (self->discarded) return CAIRO_STATUS_SUCCESS;
    if (self->sink_failed ||
        !self->sink(std::string_view(reinterpret_cast<const char*>(data), length))) {
      self->sink_failed = true;
      return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
  }

  bool Ok() const {
    return !sink_failed && cairo_status(cr) == CAIRO_STATUS_SUCCESS &&
           cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  }

  // Line height is left out of the cache key because the constructor fixes it for the whole
  // document. The map owns the fonts, so callers must not destroy them.
  cairo_scaled_font_t* ScaledFont(int face_index, const PrintStyle& style) {
    const double advance = style.Advance();
    auto found = scaled.find({face_index, advance});
    if (found != scaled.end()) return found->second;
    const Face& face = fonts->faces().faces[face_index];
    cairo_matrix_t size;
    // Width and height scale separately. With a face advance of 0.6, 10 characters an inch give an
    // em of 0.1 / 0.6 = 1/6 inch; at 12 it narrows to 0.139 inch while the height stays, so box
    // characters still join vertically.
    cairo_matrix_init_scale(&size, advance / face.advance, line_height);
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_scaled_font_t* font = cairo_scaled_font_create(face.face, &size, &identity, options);
    cairo_font_options_destroy(options);
    scaled[{face_index, advance}] = font;
    return font;
  }

  void DrawRun(const PrintedRun& run) {
    const int face_index = FaceIndex(run.style.bold, run.style.italic);
    const Face& face = fonts->faces().faces[face_index];
    const double advance = run.style.Advance();
    const double x = left + run.x;
    const double baseline = top + (run.line + kBaseline) * line_height;
    glyphs.clear();
    for (size_t i = 0; i < run.text.size(); ++i) {
      const unsigned long glyph = face.glyphs[static_cast<unsigned char>(run.text[i])];
      // The index i counts skipped blanks as well, so the glyphs after them keep their columns.
      if (glyph != 0) glyphs.push_back({glyph, x + static_cast<double>(i) * advance, baseline});
    }
    if (!glyphs.empty()) {
      cairo_set_scaled_font(cr, ScaledFont(face_index, run.style));
      cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
    }
    if (run.style.underline) {
      // The rule spans the whole run, blanks included, and sits 0.884 to 0.934 of the way down the
      // line, clear of the next one.
      cairo_rectangle(cr, x, baseline + kUnderlineBelow * line_height,
                      static_cast<double>(run.text.size()) * advance,
                      kUnderlineThickness * line_height);
      cairo_fill(cr);
    }
  }
};

PdfWriter::PdfWriter(std::shared_ptr<const PdfFonts> fonts, Paper paper, int page_length,
                     Sink sink)
    : surface_(std::make_unique<Surface>()) {
  Surface& s = *surface_;
  s.fonts = std::move(fonts);
  s.sink = std::move(sink);
  const double width = paper == Paper::kA4 ? kA4Width : kLetterWidth;
  const double height = paper == Paper::kA4 ? kA4Height : kLetterHeight;
  s.left = (width - kPrintingWidth) / 2;
  // Letter leaves 10.5 inches between the margins: up to 63 lines keep the full 1/6 inch, while 66
  // lines shrink to 10.5 / 66, about 0.159 inch. A page length of zero or less counts as 1.
  s.line_height = std::min(kLargestLineHeight, (height - 2 * kMargin) / std::max(page_length, 1));
  s.surface = cairo_pdf_surface_create_for_stream(&Surface::Write, &s, width, height);
  cairo_pdf_surface_set_metadata(s.surface, CAIRO_PDF_METADATA_CREATOR, "Client Database");
  cairo_pdf_surface_set_metadata(s.surface, CAIRO_PDF_METADATA_TITLE, "Client Database print job");
  s.cr = cairo_create(s.surface);
  cairo_set_source_rgb(s.cr, 0, 0, 0);
}

PdfWriter::~PdfWriter() { Discard(); }

bool PdfWriter::AddPage(const PrintedPage& page) {
  if (surface_ == nullptr || !surface_->Ok()) return false;
  for (const PrintedRun& run : page.runs) surface_->DrawRun(run);
  cairo_show_page(surface_->cr);
  ++pages_;
  return surface_->Ok();
}

bool PdfWriter::Finish() {
  if (surface_ == nullptr || !surface_->Ok()) return false;
  // The context holds a reference to the surface, so it goes first. Finishing then writes the
  // remaining bytes, and the sink can still fail, so the status is read only afterwards.
  cairo_destroy(surface_->cr);
  surface_->cr = nullptr;
  cairo_surface_finish(surface_->surface);
  const bool ok =
      !surface_->sink_failed && cairo_surface_status(surface_->surface) == CAIRO_STATUS_SUCCESS;
  // The surface stays after a failure so that Problem() can still tell the reason.
  if (!ok) return false;
  surface_.reset();
  return true;
}

void PdfWriter::Discard() {
  if (surface_ != nullptr) surface_->discarded = true;
  surface_.reset();
}

std::string PdfWriter::Problem() const {
  if (surface_ == nullptr) return {};
  if (surface_->sink_failed) return "the PDF could not be written";
  // After a failed Finish the context is gone and only the surface can tell. A context without an
  // error may still sit on a failed surface, hence the second look.
  cairo_status_t status = surface_->cr != nullptr ? cairo_status(surface_->cr)
                                                  : cairo_surface_status(surface_->surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface_->surface);
  if (status == CAIRO_STATUS_SUCCESS) return {};
  return std::string("the PDF could not be made (") + cairo_status_to_string(status) + ")";
}

}  // namespace clientdb
