// The documents of the installation: readable UTF-8 sources in
// data/documents/ compiled to code page 437 text with CR LF, and the tool
// commands that add an agent's own letter and show a document.
//
// Sources (docs/printing.md describes them for users):
//   NAME.MRG.txt   a document or list template, line for line; « » enclose
//                  codes and ► ◄ format marks; tabs are refused
//   NAME.PC.txt, NAME.PCX.txt
//                  a merge field table: one "Name", screen, field a line
//                  ("#" comments); the count line is written by the compiler
//   EDIT.DIR.txt   the document directory: "@category NAME" lines, each
//                  followed by "FILE.MRG  Description" lines
#ifndef CLIENTDB_TOOLS_DOCUMENT_COMPILER_H_
#define CLIENTDB_TOOLS_DOCUMENT_COMPILER_H_

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace clientdb {

// The code page 437 document of a UTF-8 source, lines ended by CR LF. On an
// error returns nullopt and sets error to "LINE: reason".
std::optional<std::string> CompileDocumentText(std::string_view utf8, std::string& error);
// A document shown as UTF-8, lines ended by LF.
std::string DocumentAsUtf8(std::string_view cp437);

// The field file (count line and entries) of a field table source.
std::optional<std::string> CompileFieldTable(std::string_view utf8, std::string& error);
// EDIT.DIR of a directory source.
std::optional<std::string> CompileEditDirectorySource(std::string_view utf8, std::string& error);

// Compiles every source of source_dir/documents into out_dir and checks that
// each code of a document names a field of its data mode's tables (CLIENT.PC
// and, for a screen system's mode, its .PCX), a special code, a tab or a
// formatting code, and that EDIT.DIR names only documents that exist.
bool BuildDocuments(const std::filesystem::path& source_dir, const std::filesystem::path& out_dir,
                    std::string& error);

// clientdb-install document-add HOME "CATEGORY" "DESCRIPTION" SOURCE.txt [DATA-MODE]
bool DocumentAddCommand(const std::vector<std::string>& arguments, std::string& error);
// clientdb-install document-show FILE
bool DocumentShowCommand(const std::vector<std::string>& arguments, std::string& error);

}  // namespace clientdb

#endif  // CLIENTDB_TOOLS_DOCUMENT_COMPILER_H_
