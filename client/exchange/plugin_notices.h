// The workers behind the CAD plug-in's notices (WM_PLUGIN_NOTIFY), which the main frame
// calls with no argument: each reads the hand-off file the plug-in left and acts on the
// application object's monitored files or the platform's engine service.
// Thread: the main thread, inside the main frame's handler; the sync dialog of code 41
// is modal and pumps messages, so further notices can be handled meanwhile.
#pragma once

// Code 41: a drawing check or batch plot has results. Uploads the frames' PDFs and has
// the sync dialog post one drawing record per drawing (SynDwgInfo), then reports each
// drawing as checked (UpdateFileCheckStatus) until an answer is not 200, which a box
// tells (kCheckStatusRefusedText and why). 0 with nothing to report (NetType 0) or an
// empty engine address ("访问服务地址错误！"); 1 when the dialog did not complete; else 1
// when every report answered 200, 0 otherwise. The result file is deleted once read, so
// that no later round takes its frames.
int OnPluginCheckDone();

inline constexpr const char* kCheckStatusRefusedText = "图纸检查状态提交失败：";

// Code 43: a platform drawing was saved; its reference list is stored with its monitored
// entry ("[]" without references). Always 1.
int OnPluginXrefSaved();

// Code 44: a drawing was closed; its entry leaves the list unless it is modified (or a
// PDF), and the notice file is deleted.
void OnPluginDwgClosed();

// Code 54506, inside the plug-in's SendMessage: the specialty id of the active drawing's
// entry (-1 when it has none), its name written back as CurrSpealName.
int OnPluginGetSpecialty();
