// The command AcorelVantorPlot: opens the batch plot manager on the batch of
// "TmpCmdData.ini", or gives the open manager the focus (the new batch is not read).
// Thread: the host's UI thread.
#pragma once

void CmdAcorelVantorPlot();
