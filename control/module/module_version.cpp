/*
 * Finds a version in an ELF file by reading its bytes, without loading it as a module.
 * ReadFileVersion goes from the file header to the section table, then to the section names, and
 * hands the matching section to parse_notes, which walks the notes in it. GetModuleVersionText
 * turns the result into text. A failure at any stage comes out as no version, and as an empty text
 * at the end.
 */
#include "control/module/module_version.h"

#include <elf.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

namespace control {
namespace {

constexpr std::string_view kNoteSection = ".note.atelion.version";
constexpr std::string_view kNoteOwner = "Atelion";
constexpr uint32_t kNoteType = 1;
// A version record is tiny; a bigger section is not ours.
constexpr uint64_t kMaxNoteSectionBytes = 4096;

// Offsets count from the start of the file. A seek or read that fails, or one that runs past the
// end, shows as too few bytes in gcount and gives false; a count of 0 succeeds.
template <class T>
bool read_at(std::ifstream& in, uint64_t offset, T* out, size_t count = 1) {
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(sizeof(T) * count));
  return static_cast<size_t>(in.gcount()) == sizeof(T) * count;
}

// A note is a 12-byte header, then the name and the descriptor, each padded to 4 bytes. Notes with
// another owner, type or descriptor size are stepped over.
std::optional<FileVersion> parse_notes(const std::vector<char>& bytes) {
  size_t at = 0;
  while (at + sizeof(Elf64_Nhdr) <= bytes.size()) {
    Elf64_Nhdr header;
    // Copied out because the position in the buffer need not be aligned for the header type.
    std::memcpy(&header, bytes.data() + at, sizeof header);
    at += sizeof header;
    // Padded in size_t: a 32-bit sum near 0xFFFFFFFF would wrap and pass the bounds test.
    const size_t name_bytes = (size_t{header.n_namesz} + 3) & ~size_t{3};
    // Adding 3 and clearing the two low bits rounds up to a multiple of 4: 5 becomes 8, and 8
    // stays 8.
    const size_t desc_bytes = (size_t{header.n_descsz} + 3) & ~size_t{3};
    if (at + name_bytes + desc_bytes > bytes.size())
      return std::nullopt;
    // The stored size counts the closing NUL: "Atelion" has size 8 and is compared as 7
    // characters. A size of 0 is kept apart, since subtracting 1 would wrap.
    const std::string_view name(bytes.data() + at, header.n_namesz ? header.n_namesz - 1 : 0);
    const char* desc = bytes.data() + at + name_bytes;
    if (name == kNoteOwner && header.n_type == kNoteType && header.n_descsz == 8) {
      FileVersion version;
      std::memcpy(&version.ms, desc, 4);
      std::memcpy(&version.ls, desc + 4, 4);
      return version;
    }
    at += name_bytes + desc_bytes;
  }
  return std::nullopt;
}

}  // namespace

std::optional<FileVersion> ReadFileVersion(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  Elf64_Ehdr elf;
  // The order matters: the header's fields are looked at only once it was read in full. The entry
  // size must match because the table is read straight into an array, and the index test also
  // turns away a file with no sections (0 >= 0).
  if (!in || !read_at(in, 0, &elf) || std::memcmp(elf.e_ident, ELFMAG, SELFMAG) != 0 ||
      elf.e_ident[EI_CLASS] != ELFCLASS64 || elf.e_shentsize != sizeof(Elf64_Shdr) ||
      elf.e_shstrndx >= elf.e_shnum)
    return std::nullopt;
  std::vector<Elf64_Shdr> sections(elf.e_shnum);
  if (!read_at(in, elf.e_shoff, sections.data(), sections.size()))
    return std::nullopt;
  const Elf64_Shdr& names = sections[elf.e_shstrndx];
  if (names.sh_size > (1u << 20))
    return std::nullopt;
  // The extra NUL ends the last name even when the table itself does not.
  std::vector<char> name_table(names.sh_size + 1, '\0');
  if (!read_at(in, names.sh_offset, name_table.data(), names.sh_size))
    return std::nullopt;
  for (const Elf64_Shdr& section : sections) {
    // A name offset outside the table or an oversized section skips that section only; the search
    // goes on.
    if (section.sh_name >= names.sh_size || section.sh_size > kMaxNoteSectionBytes)
      continue;
    if (std::string_view(name_table.data() + section.sh_name) != kNoteSection)
      continue;
    std::vector<char> bytes(section.sh_size);
    if (!read_at(in, section.sh_offset, bytes.data(), bytes.size()))
      return std::nullopt;
    // The first section with this name decides; a later one is not tried.
    return parse_notes(bytes);
  }
  return std::nullopt;
}

std::string GetModuleVersionText(const std::filesystem::path& file) {
  const std::optional<FileVersion> version = ReadFileVersion(file);
  if (!version)
    return "";
  char text[64];
  if (version->ls != 0) {
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", version->ms >> 16, version->ms & 0xFFFF,
                  version->ls >> 16, version->ls & 0xFFFF);
    return text;
  }
  if (version->ms != 0) {
    std::snprintf(text, sizeof text, "%u.%u", version->ms >> 16, version->ms & 0xFFFF);
    return text;
  }
  return "";
}

}  // namespace control
