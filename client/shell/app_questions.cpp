// CAtelionApp: the questions the settings code asks the user.
#include "client/shell/atelion_app.h"

void CAtelionApp::AskToSetWorkFolder() {}
