// Ending the program right after its main window first painted: how start-up is measured from outside.
#pragma once

// Once the main form has painted for the first time and the picture went to the screen, writes "painted"
// on the standard output and ends the process at once (no windows freed, no settings written), as if it
// were killed at that moment. Call before Application->Run.
void ExitAfterFirstPaint();
