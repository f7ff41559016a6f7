// Fuzzed documents and their tables: EDIT.DIR, a document (QL0000AA.MRG, and
// the same text as the POLICY data mode's QL0001AA.MRG), CLIENT.PC and
// POLICY.PCX over the shipped installation. The first part's first byte picks
// the data mode (client data or POLICY). The Quickletter selection reads
// EDIT.DIR (adding the client list document) and picks a document; the field
// tables are loaded and the picked document, then the fuzzed one, merged for
// a sample client whose values hold codes of their own. EDIT.DIR as read must
// write back as it reads: what the selection writes after adding the client
// list document keeps every category and document it read.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "output/document_text.h"
#include "output/edit_directory.h"
#include "output/merge_engine.h"
#include "output/merge_fields.h"
#include "output/output_port.h"
#include "output/quickletter.h"
#include "shell/control_file.h"
#include "ui/shared_state.h"

namespace {

class SampleClient final : public clientdb::MergeValues {
 public:
  std::string Value(int screen, int field) const override {
    switch ((screen * 7 + field) % 5) {
      case 0:
        return "";
      case 1:
        return "John Doe";
      case 2:
        return "12,345.67";
      case 3:
        return "\xAE"
               "Date\xAF at \xAE"
               "Time\xAF";  // a value holding codes
      default:
        return "Field " + std::to_string(screen) + "." + std::to_string(field);
    }
  }
};

class Discard final : public clientdb::OutputChannel {
 public:
  bool Write(std::string_view bytes) override {
    written_ += bytes.size();
    return written_ < (8u << 20);  // a device that fills up
  }
  bool Close() override { return true; }
  void Abort() override {}

 private:
  size_t written_ = 0;
};

void Merge(clientdb::Dos& dos, const std::string& document, const clientdb::MergeRun& run,
           const clientdb::MergeClient& client) {
  clientdb::OutputPort port;
  port.port_index = clientdb::kPortDiskFile;
  port.device_name = "OUTPUT.FIL";
  port.page_length = 66;
  port.channel = std::make_unique<Discard>();
  int abort = 0;
  clientdb::MergeDocument(dos, document, port, run, client, abort);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = clientdb::fuzz::SplitParts(data, size, 5);
  const std::string_view choice = parts[0].value_or("");
  const bool policy = !choice.empty() && (static_cast<unsigned char>(choice[0]) & 1) != 0;

  clientdb::fuzz::TempHome home;
  home.PutInstallation();
  home.Put("EDIT.DIR", parts[1]);
  home.Put("QL0000AA.MRG", parts[2]);
  home.Put("QL0001AA.MRG", parts[2]);
  home.Put("CLIENT.PC", parts[3]);
  home.Put("POLICY.PCX", parts[4]);
  clientdb::fuzz::Rig rig(home.path());

  if (parts[1]) {
    clientdb::EditDirectory read;
    if (clientdb::ParseEditDirectory(clientdb::SplitTextLines(*parts[1]), read) == 0) {
      const std::vector<std::string> written = clientdb::FormatEditDirectory(read);
      clientdb::EditDirectory again;
      if (clientdb::ParseEditDirectory(written, again) != 0 ||
          clientdb::FormatEditDirectory(again) != written) {
        std::abort();  // EDIT.DIR does not read back as it was written
      }
    }
  }

  clientdb::SharedState shared;
  for (const auto& [name, bytes] : clientdb::fuzz::Installation()) {
    if (name == "CONTROL.FIL") clientdb::ReadControlFile(bytes, shared);
  }
  clientdb::QuickletterMode system;
  if (policy) system = {1, "Policy", "POLICY"};

  std::optional<std::string> picked;
  rig.terminal.PushKeys("{Down}{Enter}{End}{Enter}");
  try {
    picked = clientdb::SelectQuickletter(rig.ui, rig.dos, system, rig.keys, rig.colors);
  } catch (const clientdb::EmergencyExit&) {
  }

  clientdb::MergeFieldTable table;
  clientdb::LoadMergeFields(rig.dos, "", system.base_name, policy ? 6 : 0, table);
  const SampleClient values;
  const std::vector<std::string> notes = {"Called on Monday.",
                                          "\xAE"
                                          "Notes\xAF",
                                          ""};
  const clientdb::MergeRun run{table, shared.printer_codes, "December 25, 2026", 9, 5, {}};
  const clientdb::MergeClient client{values, notes};
  if (picked) Merge(rig.dos, *picked, run, client);
  Merge(rig.dos, policy ? "QL0001AA.MRG" : "QL0000AA.MRG", run, client);
  return 0;
}
