// Printing of the edited text: the port choice and the print job.
#ifndef CLIENTDB_OUTPUT_TEXT_EDITOR_PRINT_H_
#define CLIENTDB_OUTPUT_TEXT_EDITOR_PRINT_H_

#include <optional>
#include <string>
#include <vector>

#include "output/output_port.h"
#include "output/text_editor.h"
#include "output/text_editor_buffer.h"
#include "ui/tables.h"
#include "ui/ui.h"

namespace clientdb {

// The "Print Text" menu at (row, column 30), with its help on [F1]. Returns
// the chosen port (kPortPrimary, kPortSecondary or kPortDiskFile), or
// nullopt for [PgUp]. The screen under the menu is put back.
std::optional<int> ChooseTextPort(Ui& ui, int row, const TextPrintPorts& ports,
                                  const ColorTable& colors, const KeyTable& keys);

// The printed form of the text: every line in use as print_margin blanks and
// the line without its soft-break byte, each with a line end.
std::string PrintedText(const TextEditBuffer& buffer, int print_margin);

// [F2]: asks for the port and prints the text there, with a "Printing"
// window two rows below the window's top while the job runs (the screen
// port shows the text on the cleared screen until a key is pressed). A
// device that cannot be opened or refuses the output is named in a message
// box. The screen is as before on return.
void PrintEditorText(Ui& ui, const PrintDevices& devices, const TextEditorLayout& layout,
                     const TextPrintPorts& ports, const TextEditBuffer& buffer,
                     const ColorTable& colors, const KeyTable& keys);

}  // namespace clientdb

#endif  // CLIENTDB_OUTPUT_TEXT_EDITOR_PRINT_H_
