#include "client/fileext/copy_refresh.h"

#include "client/app/atelion_app.h"
#include "client/fileext/handler_support.h"
#include "client/transfer/oss_file_info.h"

namespace fileext {

bool CopyNeedsRefresh(CAtelionApp& app, const OSSFileInfo& record) {
  if (!FileExists(record.m_strLocalPath))
    return true;
  if (IsFlaggedModified(app, RelativePathOf(app, record.m_strLocalPath)))
    return false;
  return NeedsDownload(app, record.m_strLocalPath, record.m_strEditTime, record.m_strOwnerUserId);
}

}  // namespace fileext
