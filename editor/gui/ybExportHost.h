// The exporters' view of the editing control and the desktop clipboard.
#pragma once

// Installs the host once: the font and colour of a TybCustomEdit (a window-free model keeps the
// defaults), formats registered on the platform clipboard, blocks put there without a closing NUL.
void InstallEditorExportHost();
