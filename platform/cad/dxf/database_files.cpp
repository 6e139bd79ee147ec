// The database's drawing files: a new drawing from the default DXF text, reading a DXF file
// or text into a database, and saving it as DXF.
#include <stdexcept>

#include "platform/cad/base/file_io.h"
#include "platform/cad/db/database.h"
#include "platform/cad/dxf/database_reader.h"
#include "platform/cad/dxf/default_drawing.h"
#include "platform/cad/dxf/tag_reader.h"

namespace platform::cad {

std::unique_ptr<Database> Database::create_default() {
  auto db = std::make_unique<Database>();
  Result<void> read = db->read_dxf_text(default_drawing_dxf());
  if (!read.ok())
    throw std::logic_error("the default drawing does not read: " + read.error().message);
  return db;
}
namespace {

// How much of a file is read before its content is checked: enough for every check of
// dxf::check_text_content that looks at the start.
constexpr size_t kFirstPieceBytes = size_t{64} << 10;

// A file read on by the tag cursor.
class FileSource : public dxf::ByteSource {
 public:
  explicit FileSource(ReadFile& file) : file_(file) {}
  Result<size_t> read(char* into, size_t room) override { return file_.read(into, room); }

 private:
  ReadFile& file_;
};

}  // namespace

Result<void> Database::read_dxf_file(const std::filesystem::path& path, ShareMode) {
  // The file is read piece by piece and closed when the read returns, so no share mode
  // keeps others out for long; a file that others write meanwhile may be read half changed.
  Result<ReadFile> file = ReadFile::open(path);
  if (!file.ok())
    return file.error();
  auto fail = [&](const Error& error) -> Result<void> {
    return Error{error, path.string() + ": " + error.message};
  };
  std::string first(kFirstPieceBytes, '\0');
  Result<size_t> got = file.value().read_full(first.data(), first.size());
  if (!got.ok())
    return got.error();
  first.resize(got.value());
  Result<std::string_view> checked = dxf::check_text_content(first);
  if (!checked.ok())
    return fail(checked.error());
  size_t skipped = static_cast<size_t>(checked.value().data() - first.data());
  clear();
  FileSource more(file.value());
  DxfDatabaseReader reader(*this, std::move(first), skipped, more, file.value().size_when_opened());
  Result<void> read = reader.run();
  if (read.ok())
    read = settle_after_read();
  if (!read.ok()) {
    clear();
    return fail(read.error());
  }
  return Success{};
}

Result<void> Database::read_dxf_text(std::string_view content) {
  Result<std::string_view> text = dxf::check_text_content(content);
  if (!text.ok())
    return text.error();
  clear();
  DxfDatabaseReader reader(*this, text.value());
  Result<void> read = reader.run();
  if (read.ok())
    read = settle_after_read();
  if (!read.ok())
    clear();
  return read;
}

Result<void> Database::save_as(const std::filesystem::path& path) const {
  return write_file_atomically(path, to_dxf_text(), /*keep_backup=*/true);
}

}  // namespace platform::cad
