// The exporters' view of the editing control and the desktop clipboard, and their form classes.
#pragma once

// Installs the host once: the font and colour of a TybCustomEdit (a window-free model keeps the
// defaults), formats registered on the platform clipboard, blocks put there without a closing NUL.
void InstallEditorExportHost();

// Registers TybHtmlExport, TybRtfExport and TtavGeneralSyn with the form reader (each unless a class of
// that name is registered already).
void RegisterybExportClasses();
