// The main frame's resources: the status-bar pictures, the icons and string 109, drawn
// here as the resource compiler would have put them into the program.
// Thread: the main thread, before the frame is made (the client draws them while the
// splash waits).
#pragma once

// Registers them once per process.
void RegisterMainFrameResources();
