#pragma once

// The program's style and palette: the platform's style, whose icons for the overflow buttons of
// menu and tool bars are read at their first paint rather than when a bar is made, and the teal
// primary colour on top of the platform's light or dark palette.
namespace AppTheme {
void install();
}
