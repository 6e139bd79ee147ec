// The command AcorelPlotDriver: the plot-setting editor on every set of the file, in a
// drawing (one is made when none is open), with the plug-in's resources current.
// Thread: the host's UI thread.
#pragma once

class CAcorelModule;

void RunPlotDriver(CAcorelModule& module);
void CmdAcorelPlotDriver();
