#pragma once

// "Vesk Q84D --version" on the Standalone's command line prints the release number and ends
// the process before any window or audio device opens. Elsewhere this does nothing.
void answerStandaloneVersionRequest();
