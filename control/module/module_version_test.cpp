/*
 * Tests the version text on modules from the build and on files that are missing or not ELF, then
 * the note walk on small ELF files made here. Note builds the bytes of one note and
 * WriteElfWithNotes wraps them in just enough ELF for ReadFileVersion to reach them, so a test can
 * state sizes that a real build would not write.
 */
#include "control/module/module_version.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "platform/fs/test_folder.h"

namespace control {
namespace {

TEST(GetModuleVersionTextTest, ReadsTheVersionRecordOfAModule) {
  platform::fs::ScratchFolder folder{"version-text"};
  const std::filesystem::path not_elf = folder.path() / "notes.txt";
  // The literal is split because E is a hex digit and would be taken into the \x7f escape. The
  // file starts with the ELF magic but is shorter than the 64-byte header, so the first read
  // already fails.
  std::ofstream(not_elf) << "\x7f"
                            "ELF but not really";
  struct Case {
    const char* name;
    std::filesystem::path file;
    std::string expected;
  };
  const Case cases[] = {
      {"all four parts", VERSION_6101, "6.1.0.1"},
      {"build and revision 0", VERSION_6100, "6.1"},
      {"no record", VERSION_NONE, ""},
      {"no such file", folder.path() / "missing.ocx", ""},
      {"not an ELF file", not_elf, ""},
      {"the module itself", VISTREL_OCX, "6.1.0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetModuleVersionText(c.file), c.expected);
  }
}

// A 64-bit ELF file whose only sections are the section names and a version note section
// holding `notes` as they stand.
void WriteElfWithNotes(const std::filesystem::path& file, const std::string& notes) {
  // Name offsets used below: ".shstrtab" starts at 1 and, after its 9 characters and a NUL, the
  // note section's name starts at 11. Changing this text means changing both sh_name values.
  static constexpr char kNames[] = "\0.shstrtab\0.note.atelion.version";
  const std::string names(kNames, sizeof kNames);
  Elf64_Ehdr header{};
  std::memcpy(header.e_ident, ELFMAG, SELFMAG);
  header.e_ident[EI_CLASS] = ELFCLASS64;
  header.e_ident[EI_DATA] = ELFDATA2LSB;
  header.e_ident[EI_VERSION] = EV_CURRENT;
  header.e_ehsize = sizeof header;
  header.e_shentsize = sizeof(Elf64_Shdr);
  header.e_shnum = 3;
  header.e_shstrndx = 1;
  const uint64_t names_at = sizeof header;
  const uint64_t notes_at = names_at + names.size();
  // The file is laid out as header, names, notes, section table. With 33 bytes of names and a
  // 28-byte note, the notes start at 97 and the table at 125.
  header.e_shoff = notes_at + notes.size();
  // Entry 0 stays all zero; its name offset 0 points at the empty name, so the reader passes over
  // it.
  Elf64_Shdr sections[3]{};
  sections[1].sh_name = 1;
  sections[1].sh_type = SHT_STRTAB;
  sections[1].sh_offset = names_at;
  sections[1].sh_size = names.size();
  sections[2].sh_name = 11;
  sections[2].sh_type = SHT_NOTE;
  sections[2].sh_offset = notes_at;
  sections[2].sh_size = notes.size();
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&header), sizeof header);
  out << names << notes;
  out.write(reinterpret_cast<const char*>(sections), sizeof sections);
}

// The sizes are written as given and not checked against the bytes in rest, which lets a note
// claim a name it does not hold.
std::string Note(uint32_t name_size, uint32_t desc_size, uint32_t type, const std::string& rest) {
  std::string note(12, '\0');
  std::memcpy(note.data(), &name_size, 4);
  std::memcpy(note.data() + 4, &desc_size, 4);
  std::memcpy(note.data() + 8, &type, 4);
  return note + rest;
}

TEST(ReadFileVersionTest, ANameSizeNearTheTopOfItsRangeEndsTheReading) {
  platform::fs::ScratchFolder folder{"version-notes"};
  // 1.2.0.3, as the build writes it.
  const std::string version_note =
      Note(8, 8, 1, std::string("Atelion\0", 8) + std::string("\x02\0\x01\0\x03\0\0\0", 8));
  const std::filesystem::path sound = folder.path() / "sound.ocx";
  // The explicit lengths of 8 above keep the embedded NULs. The descriptor's first four bytes, 02
  // 00 01 00, read as 0x00010002 on a little-endian machine.
  WriteElfWithNotes(sound, version_note);
  const std::optional<FileVersion> read = ReadFileVersion(sound);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->ms, 0x00010002u);
  EXPECT_EQ(read->ls, 0x00000003u);

  // A name of 0xFFFFFFFD bytes cannot lie in a section of 40: summed in 32 bits its padded
  // size came out 0, and the note's own bytes were read as the next note.
  const std::filesystem::path wrapped = folder.path() / "wrapped.ocx";
  // The bogus header takes 12 bytes and the good note 28. In size_t the padded name is 0x100000000
  // bytes, far past 40, so the walk stops although a valid record follows.
  WriteElfWithNotes(wrapped, Note(0xFFFFFFFDu, 0, 0, "") + version_note);
  EXPECT_FALSE(ReadFileVersion(wrapped).has_value());
}

}  // namespace
}  // namespace control
