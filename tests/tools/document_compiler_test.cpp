/*
 * Compiles letters, field tables and the letter directory from UTF-8 sources into the bytes the
 * program reads, and compares the results byte for byte. The first two tests call the single
 * compilers on strings. The later ones work on files in a temporary directory: BuildDocuments
 * compiles a whole source tree, and DocumentAddCommand enters one letter into a home that already
 * has its tables. Both check the codes of a letter against the field tables, so CLIENT.SUB,
 * CLIENT.PC and POLICY.PCX are written before the letters are compiled.
 */
#include "document_compiler.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/temp_directory.h"

namespace clientdb {
namespace {

TEST(DocumentCompilerTest, GlyphsBecomeTheirBytesWithCrLf) {
  std::string error;
  const std::optional<std::string> bytes =
      CompileDocumentText("►P:Left:9:72◄Dear «Salutation»,\n\nRésumé\n", error);
  ASSERT_TRUE(bytes) << error;
  // The literal is split before "Dear" because a hex escape takes in all hex digits that follow,
  // and \x11D would be read as one character.
  EXPECT_EQ(*bytes,
            "\x10P:Left:9:72\x11"
            "Dear \xAESalutation\xAF,\r\n\r\nR\x82sum\x82\r\n");
  // The way back restores the glyphs and turns CR LF into LF, so this source survives the round
  // trip unchanged.
  EXPECT_EQ(DocumentAsUtf8(*bytes), "►P:Left:9:72◄Dear «Salutation»,\n\nRésumé\n");

  EXPECT_FALSE(CompileDocumentText("one\ntwo\tcolumns\n", error));
  EXPECT_EQ(error.substr(0, 12), "2: column 4:");
  EXPECT_NE(error.find("TAB:n"), std::string::npos);
  // Columns count characters from 1: the euro sign is the ninth.
  EXPECT_FALSE(CompileDocumentText("price 5 €\n", error));
  EXPECT_EQ(error, "1: column 9: character U+20AC has no form in code page 437");
}

TEST(DocumentCompilerTest, FieldTablesAndTheDirectory) {
  std::string error;
  // The second number of the heading counts the entries: 2 here, without the comment line. Missing
  // quotes are added and blanks around the values dropped.
  EXPECT_EQ(CompileFieldTable("# comment\n\"Name\", 4, 1\n Notes,0,0 \n", error),
            "1,2\r\n\"Name\",4,1\r\n\"Notes\",0,0\r\n");
  EXPECT_FALSE(CompileFieldTable("\"Name\", 4\n", error));
  EXPECT_EQ(error, "1: not a \"Name\", screen, field entry");

  // The heading counts the categories, and each title is followed by its number of letters, 0 for
  // an empty one. A letter's description runs straight into its file name with no separator.
  EXPECT_EQ(
      CompileEditDirectorySource(
          "@category Ready letters\nBIRTHDAY.MRG  Birthday greeting\n@category Empty\n", error),
      " 2 \r\nReady letters\r\n 1\r\nBirthday greetingBIRTHDAY.MRG\r\nEmpty\r\n 0\r\n");
  // Refused because no category has been opened before the letter.
  EXPECT_FALSE(CompileEditDirectorySource("BIRTHDAY.MRG  Birthday\n", error));
  EXPECT_FALSE(CompileEditDirectorySource("@category A\nbirthday.mrg  Birthday\n", error));
  EXPECT_EQ(error.substr(0, 2), "2:");
}

TEST(DocumentCompilerTest, ACodeThatNamesNoFieldIsRefused) {
  TempDirectory dir;
  dir.Write("data/CLIENT.SUB", "POLICY,POLICY\n");
  dir.Write("data/documents/CLIENT.PC.txt", "\"Name\",4,1\n");
  dir.Write("data/documents/POLICY.PCX.txt", "\"Plan\",1,4\n");
  dir.Write("data/documents/CLIENT.MRG.txt", "«Name» «TAB:30»«Date»\n");
  // This letter may use «Plan» from the POLICY table as well as the client's «Name»; LETTER.MRG
  // below is refused for the same code.
  dir.Write("data/documents/PL0001AA.MRG.txt", "«Name» «Bold+»«Plan»«Bold-»\n");
  std::string error;
  EXPECT_TRUE(BuildDocuments(dir.Path("data"), dir.Path("out"), error)) << error;
  EXPECT_EQ(dir.Read("out/CLIENT.PC"), "1,1\r\n\"Name\",4,1\r\n");

  dir.Write("data/documents/LETTER.MRG.txt", "Dear «Name»,\n«Plan» is a policy field\n");
  EXPECT_FALSE(BuildDocuments(dir.Path("data"), dir.Path("out"), error));
  EXPECT_EQ(error, "LETTER.MRG.txt:2: «Plan» is not a field, special or formatting code");
  // Field names are compared with case: «name» does not match "Name".
  dir.Write("data/documents/LETTER.MRG.txt", "Dear «name»,\n");
  EXPECT_FALSE(BuildDocuments(dir.Path("data"), dir.Path("out"), error));
  // Makes the letter valid again, so that only the directory entry without a source is left to
  // fail.
  dir.Write("data/documents/LETTER.MRG.txt", "Dear «Name»,\n");
  dir.Write("data/documents/EDIT.DIR.txt", "@category Letters\nGONE.MRG  A letter\n");
  EXPECT_FALSE(BuildDocuments(dir.Path("data"), dir.Path("out"), error));
  EXPECT_EQ(error, "EDIT.DIR.txt: GONE.MRG has no source");
}

TEST(DocumentCompilerTest, DocumentAddEntersALetterUnderAFreeName) {
  TempDirectory home;
  home.Write("CLIENT.SUB", "POLICY,POLICY\r\n");
  home.Write("CLIENT.PC", "1,1\r\n\"Salutation\",4,2\r\n");
  home.Write("POLICY.PCX", "1,1\r\n\"Plan\",1,4\r\n");
  home.Write("my letter.txt", "Dear «Salutation»,\n\nSee you soon.\n");
  // This file is not in any EDIT.DIR, yet its name counts as taken, so the new letter gets the
  // suffix AB.
  home.Write("QL0000AA.MRG", "someone else's file");
  std::string error;
  ASSERT_TRUE(DocumentAddCommand(
      {home.path(), "My letters", "Season's greetings", home.Path("my letter.txt")}, error))
      << error;
  EXPECT_EQ(home.Read("QL0000AB.MRG"), "Dear \xAESalutation\xAF,\r\n\r\nSee you soon.\r\n");
  EXPECT_EQ(home.Read("EDIT.DIR"), " 1 \r\nMy letters\r\n 1\r\nSeason's greetingsQL0000AB.MRG\r\n");

  // The optional last argument is the data mode, 0 when left out. Mode 1 goes into the digits of
  // the name, QL0001, where the suffix starts again at AA. The client field «Salutation» remains
  // usable in this mode.
  ASSERT_TRUE(DocumentAddCommand(
      {home.path(), "Policy letters", "Lapse notice", home.Path("my letter.txt"), "1"}, error))
      << error;
  EXPECT_TRUE(home.Exists("QL0001AA.MRG"));
  EXPECT_NE(home.Read("EDIT.DIR").find("Policy letters\r\n 1\r\nLapse noticeQL0001AA.MRG\r\n"),
            std::string::npos);

  EXPECT_FALSE(DocumentAddCommand({home.path(), "My letters", "x", home.Path("none.txt")}, error));
  // The source exists this time; the data mode "x" is what is refused.
  EXPECT_FALSE(
      DocumentAddCommand({home.path(), "My letters", "x", home.Path("my letter.txt"), "x"}, error));
  EXPECT_FALSE(DocumentAddCommand({home.path()}, error));
  EXPECT_TRUE(error.starts_with("usage:"));
}

// Seen: a letter with a mistyped code («Nmae») or a data mode past CLIENT.SUB
// was entered without a word, and would have printed nothing in its place.
TEST(DocumentCompilerTest, DocumentAddRefusesCodesAndDataModesTheHomeDoesNotHave) {
  TempDirectory home;
  home.Write("CLIENT.SUB", "POLICY,POLICY\r\n");
  home.Write("CLIENT.PC", "1,1\r\n\"Name\",4,1\r\n");
  home.Write("POLICY.PCX", "1,1\r\n\"Plan\",1,4\r\n");
  home.Write("typo.txt", "Dear «Name»,\n«Nmae»\n");
  home.Write("plan.txt", "Your «Plan» policy\n");
  std::string error;
  EXPECT_FALSE(DocumentAddCommand({home.path(), "Mine", "Typo", home.Path("typo.txt")}, error));
  EXPECT_TRUE(error.starts_with(home.Path("typo.txt") +
                                ":2: «Nmae» is not a field, special or formatting code"))
      << error;
  EXPECT_FALSE(DocumentAddCommand({home.path(), "Mine", "Plan", home.Path("plan.txt")}, error));
  EXPECT_NE(error.find("«Plan»"), std::string::npos) << error;  // a POLICY field in mode 0
  // CLIENT.SUB has one line, so 1 is the highest data mode.
  EXPECT_FALSE(
      DocumentAddCommand({home.path(), "Mine", "Plan", home.Path("plan.txt"), "2"}, error));
  EXPECT_EQ(error,
            "data mode 2: CLIENT.SUB of " + home.path() + " lists 1 screen systems (1 POLICY)");
  // None of the three refusals may leave a directory behind.
  EXPECT_FALSE(home.Exists("EDIT.DIR"));
  // The letter refused in mode 0 passes in mode 1, where POLICY fields are known.
  EXPECT_TRUE(DocumentAddCommand({home.path(), "Mine", "Plan", home.Path("plan.txt"), "1"}, error))
      << error;
  EXPECT_TRUE(home.Exists("QL0001AA.MRG"));

  // In mode 0 this letter would be refused for «Plan» anyway, so the error text has to show that
  // the missing table was noticed.
  std::filesystem::remove(home.Path("CLIENT.PC"));
  EXPECT_FALSE(DocumentAddCommand({home.path(), "Mine", "Typo", home.Path("plan.txt")}, error));
  EXPECT_NE(error.find("CLIENT.PC"), std::string::npos) << error;
}

}  // namespace
}  // namespace clientdb
