// The viewer's class for form descriptions, apart from the viewer's header (which brings the whole
// document model with it).
#pragma once

// Registers THtmlView with the form reader (idempotent).
void RegisterHtmlView();
