// The commands of the title-block attribute editor (group "Acorel", transparent):
// AcorelDwgEdit runs the editor on the current drawing; AcorelFlowDwgEdit first asks for
// an argument ("输入参数：", ended by a blank or Enter) and, only after the person saved,
// types "UploadEditDwgFile <argument>" into the drawing (an argument with a control
// character is refused at once, cadplugin/core/base/command_text.h). The editor's columns come from
// "TLVantorPlotSet.ini" beside the plug-in; its frames are the block references of the
// whole drawing whose block name holds the project's frame block name.
// Thread: the host's UI thread, inside the command.
#pragma once

void CmdAcorelDwgEdit();
void CmdAcorelFlowDwgEdit();
