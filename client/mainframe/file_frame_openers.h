// The creators of the secondary frames: each makes a CFileFrame with its view class,
// places it over the main window, shows it on top and answers its view (null when the
// frame cannot be made or there is no main window).
// Thread: the main (UI) thread.
#pragma once

#include <string>

class CAtelionApp;
class CFrameView;

// A page window (CFileView) placed by CAtelionApp::m_nWindowShowType.
CFrameView* OpenFileViewFrame(CAtelionApp& app);
// The design window (CProjectView) over the main window less its top 40 pixels.
CFrameView* OpenProjectViewFrame(CAtelionApp& app);
// A drawing viewer (CCADView) placed as the design window, in view or mark-up mode.
CFrameView* OpenCadViewFrame(CAtelionApp& app);
CFrameView* OpenCadMarkupFrame(CAtelionApp& app);
