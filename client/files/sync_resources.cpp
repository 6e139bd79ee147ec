/*
 * Adds the sync dialog's texts to the string table, after the progress dialog's resources that it
 * shares.
 */
#include "client/files/sync_resources.h"

#include <utility>

#include "client/files/progress_resources.h"
#include "platform/ui/dialogs/resources.h"

namespace ui = platform::ui;

void RegisterSyncResources() {
  RegisterProgressResources();
  const std::pair<int, const char*> strings[] = {
      {IDS_COLUMN_NAME, "文件名"},
      {IDS_COLUMN_SIZE, "文件大小"},
      {IDS_COLUMN_STATUS, "状态"},
      {IDS_COLUMN_PROGRESS, "进度"},
      {IDS_COLUMN_OPERATION, "上传操作"},
      {IDS_COLUMN_XREF, "参照信息"},
      {IDS_SIZE_GB, "GB"},
      {IDS_SIZE_MB, "MB"},
      {IDS_SIZE_KB, "KB"},
      {IDS_SIZE_BYTES, "字节"},
      {IDS_UPLOAD_NET_FAILED, "上载文件过程中发生网络错误中断."},
  };
  // An id that already has a text keeps it, so calling again changes nothing and an earlier
  // registration wins over this table.
  for (const auto& [id, text] : strings)
    if (!ui::has_string(id))
      ui::register_string(id, text);
}
